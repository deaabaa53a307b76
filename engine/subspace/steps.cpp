#include "engine/subspace/steps.h"

#include "core/phase_times.h"

CutOptions cut_options(Vorbix& vx) { return CutOptions{&vx.neg_occs, &vx.pos_occs, vx.keep_going_check()}; }

Answer checked_solve(Vorbix& vx, Minisat::Solver* slvr, const Minisat::vec<Mlit>& assumps) {
  if (!vx.check_time()) return Answer::Stopped;
  bool sat = vx.solve(slvr, assumps);
  if (vx.stop.requested()) {
    vx.stopped = Vorbix::Stopped::Request;
    return Answer::Stopped;
  }
  return sat ? Answer::Sat : Answer::Unsat;
}

FreePartStep::Outcome FreePartStep::take(const Model& point, Minisat::Solver* local) {
  assumps_.clear();
  free_part_.clear();
  for (int v : vx_.free_list) free_part_.push_back(is_true(point[v - 1]) ? v : -v);
  add_assumps(assumps_, free_part_);
  Answer a = checked_solve(vx_, vx_.glob_slvr, assumps_);
  if (a == Answer::Stopped) return Outcome::Stopped;
  clause_.clear();
  if (a == Answer::Unsat) {
    vx_.num_rem_pnts++;
    vx_.gen_impl_cls(clause_, assumps_);
    if (!vx_.add_solution_clause(clause_, local)) return Outcome::Stopped;
    return clause_.empty() ? Outcome::Redundant : Outcome::SolutionClause;
  }
  // Every assignment that contains the retained free literals extends the global solver's
  // model to a model of the input clauses.
  vx_.num_unrem_pnts++;
  blocking_.make(clause_);
  if (clause_.empty()) return Outcome::Redundant;
  timed(Phase::SolverCalls, [&] { accept_new_clause(local, clause_); });
  return Outcome::Blocked;
}
