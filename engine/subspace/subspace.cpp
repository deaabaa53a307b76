// The subspace engine (see subspace.h for what it proves and why it is sound).
#include "engine/subspace/subspace.h"
#include "engine/subspace/cubes.h"
#include "engine/subspace/cut.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/phase_times.h"
#include "engine/record.h"
#include "engine/subspace/steps.h"

namespace {

// The state of the engine for one run: the record, the cut, and scratch lists sized once.
class SubspaceEngine {
 public:
  explicit SubspaceEngine(Vorbix& vx) : vx_(vx), cubes_(vx), free_part_(vx) {}

  // The target loop: targets from the back of target_clauses, as the points engine takes them.
  bool run();

 private:
  bool prove(LITS targ);

  Vorbix& vx_;
  RedundancyCubes cubes_;   // blocked and difference cubes
  Cut cut_;                 // separates every target from the free variables
  FreePartStep free_part_;  // the points engine's two cases on a point's free part
};

bool SubspaceEngine::run() {
  // A cut larger than the free variables covers no more than their assignments do.
  cut_ = timed(Phase::CutSearch, [&] {
    return separating_cut(vx_.all_clauses, vx_.target_positions, vx_.quant_flags, vx_.num_vars, vx_.free_list.size(),
                          cut_options(vx_));
  });
  if (cut_.kind == Cut::Kind::Stopped) return false;
  return vx_.prove_each_target([this](LITS targ) { return prove(targ); });
}

bool SubspaceEngine::prove(LITS targ) {
  Vorbix& vx = vx_;
  Vorbix::LocalSolver lslvr = vx.local_solver();
  Minisat::vec<Mlit> neg_targ, assumps;
  add_negated_assumps(neg_targ, targ);
  CLAUSE cube, new_cls;

  if (cut_.kind == Cut::Kind::Separated) {
    // The target's part of the formula holds no free variable: if the formula has a model,
    // that part has one whatever the free variables are, and the target is redundant.
    assumps.clear();
    Answer a = checked_solve(vx_, vx.glob_slvr, assumps);
    if (a == Answer::Stopped) return false;
    if (a == Answer::Sat) return true;
  }
  for (;;) {
    vx.progress.tick(vx.targets_done, vx.targets_total, vx.num_rem_pnts, vx.num_unrem_pnts, vx.num_new_clauses);
    Answer a = checked_solve(vx_, lslvr.get(), neg_targ);
    if (a == Answer::Stopped) return false;
    if (a == Answer::Unsat) return true;  // every boundary point lies in a covered subspace
    const Minisat::vec<Minisat::lbool>& point = lslvr->model;

    bool covered = cubes_.blocked(targ, point, cube);
    if (!covered && cut_.kind == Cut::Kind::Found) {
      cube.clear();
      for (int v : cut_.vars) cube.push_back(model_true(point, v) ? v : -v);
      assumps.clear();
      add_assumps(assumps, cube);
      a = checked_solve(vx_, vx.glob_slvr, assumps);
      if (a == Answer::Stopped) return false;
      covered = a == Answer::Sat;
    }
    if (!covered) {
      FreePartStep::Outcome o = free_part_.take(point, lslvr.get());
      if (o == FreePartStep::Outcome::Stopped) return false;
      if (o == FreePartStep::Outcome::Redundant) return true;
      if (o == FreePartStep::Outcome::SolutionClause) continue;
      if (cubes_.difference(targ, point, vx.glob_slvr->model, cube)) {
        new_cls.clear();
        for (int l : cube) new_cls.push_back(-l);
        timed(Phase::SolverCalls, [&] { accept_new_clause(lslvr.get(), new_cls); });
      }
      // The global solver's model also names a subspace of the cut in which the formula has
      // a model: the points there are covered without a call of their own.
      if (cut_.kind == Cut::Kind::Found) {
        new_cls.clear();
        for (int v : cut_.vars) new_cls.push_back(model_true(vx.glob_slvr->model, v) ? -v : v);
        timed(Phase::SolverCalls, [&] { accept_new_clause(lslvr.get(), new_cls); });
      }
      continue;
    }
    vx.num_unrem_pnts++;
    if (cube.empty()) return true;
    new_cls.clear();
    for (int l : cube) new_cls.push_back(-l);
    timed(Phase::SolverCalls, [&] { accept_new_clause(lslvr.get(), new_cls); });
  }
}

}  // namespace

bool run_subspace_engine(Vorbix& vx) { return SubspaceEngine(vx).run(); }
