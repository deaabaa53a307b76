// The points engine's target loop and the proof of one target (see engine/points/points.h).
#include "engine/points/points.h"

#include "core/phase_times.h"
#include "engine/record.h"

// Runs the target loop with a temporary engine that keeps its results in the caller's record. Each
// round takes a model from the local solver, tests its free part on the global solver and adds a
// clause that this model falsifies, so no point comes back.
bool run_points_engine(Vorbix& rec) { return PointsEngine(rec).run(); }

PointsEngine::PointsEngine(Vorbix& rec) : rec_(rec), blocking_(rec) {}

bool PointsEngine::run() {
  return rec_.prove_each_target([this](LITS targ) { return prove_red(targ); });
}

bool PointsEngine::prove_red(LITS targ) {
  Vorbix& rec = rec_;
  Vorbix::LocalSolver lslvr = rec.local_solver();
  // The same assumptions for every solve of the local solver; the lists are reused.
  Minisat::vec<Mlit> neg_targ, assumps;
  add_negated_assumps(neg_targ, targ);
  CLAUSE new_cls;
  for (;;) {
    rec.progress.tick(rec.targets_done, rec.targets_total, rec.num_rem_pnts, rec.num_unrem_pnts, rec.num_new_clauses);
    if (!rec.check_time()) return false;
    bool point = rec.solve(lslvr.get(), neg_targ);
    // Asked before point is read: a stopped solve also yields false, which would pass for a
    // finished proof.
    if (rec.stop.requested()) {
      rec.stopped = Vorbix::Stopped::Request;
      return false;
    }
    if (!point) return true;

    assumps.clear();
    new_cls.clear();
    bool removable = removable_bnd_pnt(assumps, lslvr.get());
    if (rec.stop.requested()) {
      rec.stopped = Vorbix::Stopped::Request;
      return false;
    }
    if (removable) {
      rec.num_rem_pnts++;
      rec.gen_impl_cls(new_cls, assumps);
      // The clause is already stored when the size limit returns false here.
      if (!rec.add_solution_clause(new_cls, lslvr.get())) return false;
      if (new_cls.empty()) return true;
    } else {
      rec.num_unrem_pnts++;
      blocking_.make(new_cls);
      // Tested before add_sat_xlit, which would make the clause non-empty.
      if (new_cls.empty()) return true;
      add_sat_xlit(new_cls, targ);
      timed(Phase::SolverCalls, [&] { accept_new_clause(lslvr.get(), new_cls); });
    }
  }
}

bool PointsEngine::removable_bnd_pnt(Minisat::vec<Mlit>& assumps, Minisat::Solver* lslvr) {
  free_part_.clear();
  // Variables count from 1, the model from 0: variable 3, false in model[2], gives -3.
  for (int v : rec_.free_list) free_part_.push_back(is_true(lslvr->model[v - 1]) ? v : -v);
  add_assumps(assumps, free_part_);
  return !rec_.solve(rec_.glob_slvr, assumps);
}
