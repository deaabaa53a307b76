#include "engine/subspace/steps.h"

#include <algorithm>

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

namespace {
// A try to leave a literal out of a solution clause gets this many conflicts: a free part
// that the formula does not refute may take a long search to show so.
const int64_t kShrinkConflicts = 100;
}  // namespace

// Leaves out of cls (implied by the formula: its negation refuted) each literal, last first,
// whose negation the rest's refutation does not need, as a solve within a small budget of
// conflicts shows; each refutation's final conflict becomes the clause. A shorter clause
// excludes more free assignments at once and says more as a property. False when a limit or
// a stop request came (cls is still implied then).
bool FreePartStep::shrink(CLAUSE& cls) {
  tried_ = cls;
  for (size_t i = tried_.size(); i-- > 0 && cls.size() > 1;) {
    if (std::find(cls.begin(), cls.end(), tried_[i]) == cls.end()) continue;  // a refutation left it out already
    rest_.clear();
    for (int l : cls)
      if (l != tried_[i]) rest_.push_back(l);
    assumps_.clear();
    vx_.global_view(assumps_);
    add_negated_assumps(assumps_, rest_);
    if (!vx_.check_time()) return false;
    Minisat::lbool a = vx_.solve_limited(vx_.glob_slvr, assumps_, kShrinkConflicts);
    if (vx_.stop.requested()) {
      vx_.stopped = Vorbix::Stopped::Request;
      return false;
    }
    if (a == Minisat::lbool(false)) {
      cls.clear();
      vx_.gen_impl_cls(cls, assumps_);
    }
  }
  return true;
}

FreePartStep::Outcome FreePartStep::take(const Model& point, Minisat::Solver* local,
                                         const std::function<void(CLAUSE&)>& add_local) {
  assumps_.clear();
  vx_.global_view(assumps_);
  free_part_.clear();
  for (int v : vx_.free_list) free_part_.push_back(is_true(point[v - 1]) ? v : -v);
  add_assumps(assumps_, free_part_);
  Answer a = checked_solve(vx_, vx_.glob_slvr, assumps_);
  if (a == Answer::Stopped) return Outcome::Stopped;
  clause_.clear();
  if (a == Answer::Unsat) {
    vx_.num_rem_pnts++;
    vx_.gen_impl_cls(clause_, assumps_);
    // A stop while shrinking still leaves an implied clause, which joins the solution.
    bool shrunk = !shrink_ || shrink(clause_);
    if (!vx_.add_solution_clause(clause_, local) || !shrunk) return Outcome::Stopped;
    return clause_.empty() ? Outcome::Redundant : Outcome::SolutionClause;
  }
  // Every assignment that contains the retained free literals extends the global solver's
  // model to a model of the input clauses.
  vx_.num_unrem_pnts++;
  blocking_.make(clause_);
  if (clause_.empty()) return Outcome::Redundant;
  if (add_local)
    add_local(clause_);
  else
    timed(Phase::SolverCalls, [&] { accept_new_clause(local, clause_); });
  return Outcome::Blocked;
}
