// The steps that the subspace and frames engines share around a boundary point: every solver
// call through one place that checks the limits, and the points engine's two cases on a point's
// free part where no cheaper subspace covers the point.
#pragma once

#include <functional>

#include "engine/blocking_clause.h"
#include "engine/record.h"
#include "engine/subspace/cut.h"

enum class Answer { Sat, Unsat, Stopped };

// The cut search's options on the record: its occurrence lists, and its stop request and
// time limit (which set vx.stopped when they end the search).
CutOptions cut_options(Vorbix& vx);

// Solves slvr under assumps once the time limit allows it; Stopped (with vx.stopped set) when
// the limit is reached or a stop request came, in which case the solve's answer is not used.
Answer checked_solve(Vorbix& vx, Minisat::Solver* slvr, const Minisat::vec<Mlit>& assumps);

class FreePartStep {
 public:
  // shrink: each solution clause is made irredundant (see shrink) before it is added.
  explicit FreePartStep(Vorbix& vx, bool shrink = false) : vx_(vx), blocking_(vx), shrink_(shrink) {}

  enum class Outcome {
    Stopped,         // a limit or a stop request: the proof ends unfinished
    Redundant,       // an empty clause came out: the target is redundant outright
    SolutionClause,  // the formula refutes the free part: a new solution clause
    Blocked          // glob_slvr has a model with the free part: its blocking clause is in local
  };
  // Solves glob_slvr under point's free part (in its global view). Refuted: the implied clause
  // joins the solution (and local). Otherwise the blocking clause of glob_slvr's model goes to
  // local, and the model stays there for the caller's further subspaces. local may be the
  // shared global solver; add_local, when given, then takes the blocking clause instead.
  Outcome take(const Model& point, Minisat::Solver* local, const std::function<void(CLAUSE&)>& add_local = {});

 private:
  bool shrink(CLAUSE& cls);

  Vorbix& vx_;
  BlockingClause blocking_;
  bool shrink_;
  CLAUSE free_part_;
  CLAUSE clause_;
  Minisat::vec<Mlit> assumps_;
  CLAUSE tried_, rest_;          // scratch of shrink
};
