// The BDD engine: takes every target out at once, by computing the two quantified formulas
// as BDDs over the free variables Y.
//
// It computes Q = ∃X[F] and Q' = ∃X[F \ G] (engine/bdd/exists.h) and an irredundant sum of
// products C of the interval [Q' ∧ ¬Q, ¬Q] (engine/bdd/isop.h); the solution is the clauses
// ¬c, one per cube c of C, whose conjunction H is ¬C. Why it is sound:
//   - each clause is implied by F: its cube c lies within ¬Q, so every assignment of Y that
//     falsifies ¬c falsifies Q, and F implies Q;
//   - H ∧ Q' ≡ Q: from C ≤ ¬Q, H ≥ Q, so H ∧ Q' ≥ Q ∧ Q' = Q (F \ G is implied by F, so
//     Q ≤ Q'); from C ≥ Q' ∧ ¬Q, H ∧ Q' ≤ ¬(Q' ∧ ¬Q) ∧ Q' ≤ Q.
// So Q ≡ H ∧ ∃X[F \ G]: the targets are out. Nothing is written until the whole cover is known;
// a run stopped before (time limit, stop request, node limit) ends with no solution clause,
// one stopped by the solution-size limit with the first clauses of the cover, each proven.
//
// The kernel (engine/bdd/kernel.h) works in a child process of the run (engine/bdd/child.h),
// which the run kills when the time limit, its CPU slice or a stop request comes: a single BuDDy
// operation may run for a minute without a point where it could stop. Its CPU time counts
// against the limit (Vorbix::add_child_cpu), and concurrent runs have children of their own.
// Counters: removable points are the cubes of the cover (one per solution clause); no boundary
// point is enumerated, so unremovable points stay 0, and so do the SAT calls.
#pragma once

#include <cstdint>

class Vorbix;

struct BddSettings {
  int64_t max_nodes = 100000000;  // the node table's limit; past it the run stops
  double cpu_slice = -1;          // > 0: the attempt gives up past this many seconds of the CPU time its limit counts
  double better_secs = -1;        // > 0: the better answer gets at most this many CPU seconds after the first
};

// How an attempt ended: finished, stopped for good (time limit, stop request, solution size:
// see vx.stopped), or gave up with nothing written (vx.stopped is then NodeLimit or, for the
// CPU slice, BddBudget).
enum class BddOutcome { Finished, Stopped, GaveUp };

// The CPU seconds that --engine=bdd has without a time limit: a problem out of the BDDs' reach
// (random CNF of 80 variables, say) ends "not finished" then instead of running for hours.
const double kBddBudgetSeconds = 60;

// On a set-up record. Reads the clauses, the free variables, the targets' positions, the
// limits and the stop request; writes the solution, its counters and why it stopped.
BddOutcome attempt_bdd_engine(Vorbix& vx, const BddSettings& settings);

// The engine of --engine=bdd: an attempt, with kBddBudgetSeconds as its CPU slice when the run
// has no time limit (and the settings no slice).
bool run_bdd_engine(Vorbix& vx, const BddSettings& settings);
