// The quantified part of a formula eliminated with BDDs: ∃X[clauses] as a BDD over the free
// variables, by conjunction with early quantification on one of two schedules.
//
//   BddKernel k(limits);
//   bdd q = exists_cnf(k, clauses, is_free);   // over the slots of the free variables
//
// First the gates: a quantified variable that the clauses define as an AND of literals (the
// Tseitin clauses of a gate, a unit clause as a constant) is replaced by its function, built
// after those of the gates it reads whatever the clause order, unless that function passes a
// few thousand nodes; its clauses go. The clauses left, as BDDs of those functions, are then
// conjoined on the schedule that holds fewer variables at once, as simulated on their supports:
//   - linear: in the given order (for an unrolled circuit: the reset clauses, then frame by
//     frame), grouped into clusters of consecutive ones, each closed once its BDD passes a few
//     thousand nodes; each cluster is conjoined to the product with one and-exists that takes
//     out every quantified variable that no later cluster mentions;
//   - elimination (weighed only up to a thousand clauses left): one quantified variable after
//     another, the one whose BDDs are smallest, by one and-exists of the BDDs that mention it,
//     which takes out every quantified variable that no other BDD mentions; each new BDD is
//     simplified within the conjunction of the BDDs over free variables only. Clauses in an
//     order without locality (random CNF) keep nearly every variable live on the linear
//     schedule until the end; this one keeps the product local.
// The variables get slots in the order in which the clauses first mention them; sifting
// reorders them as the BDDs grow. The quantified variables' slots go back at the end.
#pragma once

#include <vector>

#include "engine/bdd/kernel.h"
#include "core/clauses.h"

// is_free: by CNF variable (index 0 unused), nonzero for a free one; every variable of the
// clauses is below its size. The free variables keep their slots; may throw BddAbort.
bdd exists_cnf(BddKernel& k, const std::vector<LITS>& clauses, const std::vector<char>& is_free);
