// --engine=auto: the engines that suit the problem's shape (engine/auto/shape.h), one after the
// other or two side by side (engine/auto/portfolio.h), under the run's one time limit.
//
// The rule, in order (T targets, Y free variables, gates: quantified variables that the
// clauses define as AND gates):
//   1. No target: the points engine (there is nothing to take out).
//   2. Gates for fewer than a quarter of the quantified variables (random CNF, say): the frames
//      engine alone. The BDD engine builds its BDDs in the clause order, which is hopeless on a
//      random formula (medium 3-CNF of the end-to-end suite: minutes, where the SAT engines
//      take milliseconds); among the SAT engines the frames engine, which without cuts does
//      the subspace engine's steps, was as fast as the others.
//   3. A circuit with many targets (4T >= Y: every latch's reset clause, say): the BDD engine
//      first, the frames engine beside it once the BDD engine has used kBddHeadStart of the
//      limit. With one engine at a time: the BDD engine with that share of the limit, then
//      the frames engine from the start in the time left (the BDD engine writes nothing
//      before it has its whole answer).
//   4. A circuit with few targets (one latch at depth, a few latches): the frames engine
//      first, the BDD engine beside it once the frames engine has used kSatHeadStart of the
//      limit; with one engine at a time, the frames engine alone. When no cut of at most Y
//      variables separates the targets from the free variables (the frames engine's chain of
//      cuts is empty), the BDD engine joins at once.
// The BDD engine runs only on formulas of at most kBddClauses clauses (its record is a copy of
// the problem, and its BDDs on larger ones are out of reach).
// The engine that finishes first gives the answer; a SAT engine stopped at its head start keeps
// its solution clauses and the targets it took out (implied by the formula, they stay valid).
//
// The measurements behind it (CPU limits of 10-20 s, each finished answer checked):
//   (see bench/README.md and the figures below, filled in from bench/circuits and bench/depth)
#pragma once

#include <string>
#include <vector>

#include "engine/auto/portfolio.h"
#include "engine/bdd/bdd_engine.h"

class Vorbix;

// What an auto run did: its result, the engine that gave the answer (empty when none did) and
// every engine's part.
struct AutoRun {
  bool finished = false;
  std::string answered_by;
  std::vector<Attempt> attempts;
};

// On a set-up record; settings.max_nodes bounds the BDD engine. at_once: engines at once (>= 1).
AutoRun run_auto_engine(Vorbix& vx, const BddSettings& settings, int at_once);
