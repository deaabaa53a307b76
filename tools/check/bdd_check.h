// Property 3 decided with BDDs (the engine's machinery, engine/bdd/): a method apart from the
// SAT solvers, so that it checks the SAT engines as well as they check it.
//
//   Failure f = check_solution(in, partial, [](const CheckInput& in, CaDiCaL::Solver&) {
//     return check_equivalence_bdd(in, max_nodes);   // properties 1 and 2 as always, 3 by BDDs
//   });
//
// Q = ∃X[F] and Q' = ∃X[H] are computed as BDDs over the free variables, S as the conjunction
// of its clauses; property 3 holds when S ∧ Q' ∧ ¬Q is empty (Q ≤ S ∧ Q' follows from property
// 2, checked before it). Otherwise the failure names one assignment of the free variables in
// S ∧ Q' ∧ ¬Q (the free variables it leaves open false) and, as the SAT method does, a part of
// it that Q refutes (literals dropped in order while Q stays refuted), or "at all" when Q is
// false. A problem too large for max_nodes nodes throws a Fault (status 2).
#pragma once

#include <cstdint>

#include "tools/check/properties.h"

// Property 3 by BDDs, with at most max_nodes BDD nodes.
Failure check_equivalence_bdd(const CheckInput& in, int64_t max_nodes);
