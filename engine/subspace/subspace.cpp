// The subspace engine (see subspace.h for what it proves and why it is sound).
#include "engine/subspace/subspace.h"
#include "engine/subspace/cubes.h"
#include "engine/subspace/cut.h"
#include "engine/subspace/local_view.h"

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
  explicit SubspaceEngine(Vorbix& vx) : vx_(vx), cubes_(vx), free_part_(vx, vx.shared()) {}

  // The target loop: targets from the back of target_clauses, as the points engine takes them.
  bool run();

 private:
  bool prove(LITS targ);

  Vorbix& vx_;
  RedundancyCubes cubes_;   // blocked and difference cubes
  Cut cut_;                 // separates every target from the free variables
  FreePartStep free_part_;  // the points engine's two cases on a point's free part
  Model point_;             // the boundary point being covered (a shared solver's next model replaces its own)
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

// The global solver is loaded after the cut search, whose lists are gone by then; on a shared
// record the local view is the same solver (LocalView).
bool SubspaceEngine::prove(LITS targ) {
  Vorbix& vx = vx_;
  if (!vx.load_global_solver()) return false;
  Minisat::vec<Mlit> neg_targ, assumps;
  add_negated_assumps(neg_targ, targ);
  // prove_each_target took the target off the back of target_clauses: its index is their number.
  LocalView local(vx, vx.target_clauses.size(), neg_targ);
  CLAUSE cube, new_cls;

  if (cut_.kind == Cut::Kind::Separated) {
    // The target's part of the formula holds no free variable: if the formula has a model,
    // that part has one whatever the free variables are, and the target is redundant.
    vx.global_view(assumps);
    Answer a = checked_solve(vx_, vx.glob_slvr, assumps);
    if (a == Answer::Stopped) return false;
    if (a == Answer::Sat) return true;
  }
  for (;;) {
    vx.progress.tick(vx.targets_done, vx.targets_total, vx.num_rem_pnts, vx.num_unrem_pnts, vx.num_new_clauses);
    Answer a = local.solve();
    if (a == Answer::Stopped) return false;
    if (a == Answer::Unsat) return true;  // every boundary point lies in a covered subspace
    local.solver()->model.copyTo(point_);
    const Model& point = point_;

    bool covered = cubes_.blocked(targ, point, cube);
    if (!covered && cut_.kind == Cut::Kind::Found) {
      cube.clear();
      for (int v : cut_.vars) cube.push_back(model_true(point, v) ? v : -v);
      assumps.clear();
      vx.global_view(assumps);
      add_assumps(assumps, cube);
      a = checked_solve(vx_, vx.glob_slvr, assumps);
      if (a == Answer::Stopped) return false;
      covered = a == Answer::Sat;
    }
    if (!covered) {
      FreePartStep::Outcome o = free_part_.take(point, local.solver(), [&](CLAUSE& cls) { local.add(cls); });
      if (o == FreePartStep::Outcome::Stopped) return false;
      if (o == FreePartStep::Outcome::Redundant) return true;
      if (o == FreePartStep::Outcome::SolutionClause) continue;
      if (cubes_.difference(targ, point, vx.glob_slvr->model, cube)) local.exclude(cube);
      // The global solver's model also names a subspace of the cut in which the formula has
      // a model: the points there are covered without a call of their own.
      if (cut_.kind == Cut::Kind::Found) {
        new_cls.clear();
        for (int v : cut_.vars) new_cls.push_back(model_true(vx.glob_slvr->model, v) ? -v : v);
        local.add(new_cls);
      }
      continue;
    }
    vx.num_unrem_pnts++;
    if (cube.empty()) return true;
    local.exclude(cube);
  }
}

}  // namespace

bool run_subspace_engine(Vorbix& vx) { return SubspaceEngine(vx).run(); }
