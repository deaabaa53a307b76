/*
 * Keeps the clauses that exclude covered points in the global solver behind a guard literal, and
 * once they are many replays them into a solver of the view's own.
 */
#include "engine/subspace/local_view.h"

#include "core/phase_times.h"

LocalView::LocalView(Vorbix& vx, size_t index, const Minisat::vec<Mlit>& neg_targ) : vx_(vx), neg_targ_(neg_targ) {
  if (!vx.shared()) {
    own_solver();
    return;
  }
  solver_ = vx.glob_slvr;
  // Stored one above the solver's variable, so that 0 can mean no guard.
  guard_ = solver_->newVar() + 1;
  vx.local_guard = guard_ - 1;
  // With three selectors and index 1, selector 0 is assumed false, 1 and 2 true.
  for (size_t j = 0; j < vx.target_selectors.size(); j++) assumps_.push(Minisat::mkLit(vx.target_selectors[j], j < index));
  assumps_.push(Minisat::mkLit(guard_ - 1, true));
  for (int i = 0; i < neg_targ_.size(); i++) assumps_.push(neg_targ_[i]);
}

void LocalView::add(CLAUSE& cls) {
  if (guard_ != 0) {
    // Copied before the guard is appended, because the replay needs the clause without it; the
    // caller's cls keeps the guard.
    excluding_.push_back(cls);
    cls.push_back(guard_);
  }
  timed(Phase::SolverCalls, [&] { accept_new_clause(solver_, cls); });
  const Vorbix::Sharing& at = vx_.sharing;
  if (guard_ != 0 && excluding_.size() > at.own_min &&
      (double)excluding_.size() > at.own_share * (double)vx_.all_clauses.size()) {
    retire_guard();
    own_solver();
    for (LITS c : excluding_) accept_new_clause(solver_, c);
    excluding_ = DNF();
  }
}

void LocalView::exclude(const CLAUSE& cube) {
  negated_.clear();
  for (int l : cube) negated_.push_back(-l);
  add(negated_);
}

void LocalView::own_solver() {
  own_ = vx_.local_solver();
  solver_ = own_.get();
  // Overwrites the shared view's assumptions, so its selectors and guard drop out.
  neg_targ_.copyTo(assumps_);
}

// The guard made true for good: its excluding clauses are satisfied, and the solver drops them.
void LocalView::retire_guard() {
  if (guard_ == 0) return;
  accept_new_clause(vx_.glob_slvr, LITS(&guard_, 1));
  vx_.local_guard = -1;
  guard_ = 0;
}
