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
//   family                                     runs  auto  best  frames  bdd  median CPU auto / best
//   one latch, HWMCC'08, 3 and 5 frames          48    45    45     45     34   0.14 s / 0.13 s
//   one latch, HWMCC'13, 2 and 3 frames (7)      14    14    14     14      9   0.44 s / 0.44 s
//   8 latches, HWMCC'13, 1 frame (13 designs)    13    12    12     12      6   0.62 s / 0.49 s
//   every latch, HWMCC'08, 1 and 2 frames (12)   24    23    23     13     23   0.79 s / 3.42 s
//   random 3-CNF of the end-to-end suite         15    15    15     15     11   0.007 s / 0.006 s
// (runs finished and verified; best: the best single engine per run). At depth the BDD engine
// finished no run that the frames engine did not (rule 2). With every latch, the frames engine
// finished within its head start on the designs where it was quick (eijkS510 at 1 frame 0.08 s,
// eijkS382 0.13 s) and the BDD engine, alone next, on most others within its share (eijkS832 at
// 1 frame: 0.75 s in all, against 3.42 s for --engine=bdd, whose better answer had a third of
// the time left); on random CNF the BDD engine needed up to 5 s where the SAT engines took
// milliseconds, and stopped at the limit on 4 of 15 (rule 3). The auto engine before this
// rule (a BDD attempt with a quarter of the limit, then the points engine) finished 19 and 17
// of the 24 single-latch runs at 3 and 5 frames, where this one finishes 23 and 22.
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
