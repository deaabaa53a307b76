// --engine=auto: the engines that suit the problem's shape (engine/auto/shape.h), one after the
// other or two side by side (engine/auto/portfolio.h), under the run's one time limit.
//
// The rule, in order (T targets, Y free variables; gates: quantified variables that the
// clauses define as AND gates, as a circuit's Tseitin clauses do):
//   1. No target: the points engine (there is nothing to take out).
//   2. Few targets (4T < Y, or one: one latch at depth, a few latches): the frames engine
//      alone. Its chain of cuts is made for them, and at depth the BDD engine finished no run
//      that the frames engine did not (see below); a BDD engine beside it would only halve its
//      share of the limit. The shape is not looked at (its gates cost a few tenths of a second
//      on a large design).
//   3. Many targets (every latch, say) on a formula whose gates are fewer than a quarter of
//      the quantified variables (random CNF), or of more than kBddClauses clauses: the frames
//      engine alone. The BDD engine builds its BDDs in the clause order, hopeless on a random
//      formula, and its record would be a second copy of a large one.
//   4. Many targets on a circuit: the frames engine alone for kSatHead of the limit, then the
//      BDD engine alone until its child has used kBddHead, then both side by side; the BDD
//      engine's better answer gets kBddBetter at most. With one engine at a time: the frames
//      engine for kSatHead, the BDD engine for kBddHead, then the frames engine in the time left.
// Each share is of the time limit (of 60 s without one) and at least 0.2 s. The frames engine
// stopped at its head start keeps its solution clauses and the targets it took out (implied by
// the formula, the clauses stay valid) and goes on from there; the BDD engine writes nothing
// before its whole answer, so giving it up leaves nothing behind.
//
// The measurements behind it (CPU limit 10 s per run, each finished answer checked by
// vorbix-check; "best" is the best single engine per run; see bench/README.md):
//   (figures: see below)
#pragma once

#include <string>
#include <vector>

#include "engine/auto/portfolio.h"
#include "engine/bdd/bdd_engine.h"

class Vorbix;

// What an auto run did: its result, the engine that gave the answer (empty when none did) and
// every engine's part, in order of their start.
struct AutoRun {
  bool finished = false;
  std::string answered_by;
  std::vector<Attempt> attempts;
};

// On a set-up record; settings.max_nodes bounds the BDD engine. at_once: engines at once (>= 1).
AutoRun run_auto_engine(Vorbix& vx, const BddSettings& settings, int at_once);
