// An irredundant sum of products between two BDDs (Minato–Morreale): cubes whose disjunction C
// satisfies lower ≤ C ≤ upper, none of which can be dropped or shortened by a literal without
// leaving the interval.
//
//   std::vector<CLAUSE> cubes = isop_cubes(k, q_rest & !q, !q);
//
// Each cube lies within upper, as every cube is built in a cofactor of upper. The cubes are
// lists of CNF literals (the kernel's slots mapped back), each sorted by variable, in the order
// of the recursion: the cubes with the top variable false, those with it true, then those
// without it. Reordering is off while it runs; it may throw BddAbort.
#pragma once

#include <vector>

#include "engine/bdd/kernel.h"
#include "core/clauses.h"

// lower ≤ upper (lower implies upper).
std::vector<CLAUSE> isop_cubes(BddKernel& k, const bdd& lower, const bdd& upper);
