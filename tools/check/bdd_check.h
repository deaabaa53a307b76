// Property 3 decided with BDDs (the engine's machinery, engine/bdd/): a method apart from the
// SAT solvers, so that it checks the SAT engines as well as they check it.
//
//   Failure f = check_solution(in, partial, [](const CheckInput& in, CaDiCaL::Solver&) {
//     return check_equivalence_bdd(in, max_nodes);   // properties 1 and 2 as always, 3 by BDDs
//   });
//
// Q = ∃X[F] is computed as a BDD over the free variables, S as the conjunction of its clauses;
// property 3 holds when S ∧ Q' ∧ ¬Q is empty, for Q' = ∃X[H] (Q ≤ S ∧ Q' follows from property
// 2, checked before it). Q' may cost far more than Q, so it is computed only when S ∧ ¬Q is not
// empty already (a solution that is a CNF of Q never needs it). Otherwise the failure names one assignment of the free variables in
// S ∧ Q' ∧ ¬Q (the free variables it leaves open false) and, as the SAT method does, a part of
// it that Q refutes (literals dropped in order while Q stays refuted), or "at all" when Q is
// false. A problem too large for max_nodes nodes, or whose BDDs are not done within
// cpu_seconds of CPU time (polled at the kernel's collections, in reorderings and between
// steps: random CNF of 80 variables is out of reach), throws a Fault (status 2) that says so.
#pragma once

#include <cstdint>

#include "tools/check/properties.h"

// The CPU seconds the BDD method has by default, where no time limit bounds the check.
const double kBddCheckSeconds = 120;

// Property 3 by BDDs, with at most max_nodes BDD nodes and cpu_seconds of CPU time (0: no
// budget). A stop request (the check's time limit, a signal) throws Undecided; the budget or
// the node limit running out throws a Fault that says so.
Failure check_equivalence_bdd(const CheckInput& in, int64_t max_nodes, double cpu_seconds = kBddCheckSeconds);

// The properties as check_solution decides them, property 3 by BDDs with the kernel's default
// node limit and cpu_seconds of CPU time (vorbix-check --method=bdd; 0 where --time-limit
// bounds the check instead).
Failure check_solution_bdd(const CheckInput& in, bool partial, double cpu_seconds = kBddCheckSeconds);
