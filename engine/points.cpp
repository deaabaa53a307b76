// The target loop, the redundancy proof, removable points and blocking clauses.
#include <sys/resource.h>

#include <memory>

#include "core/phase_times.h"
#include "engine/record.h"

bool Record::vorbix() {
  targets_total = (int)target_clauses.size();
  bool finished = true;
  while (!target_clauses.empty()) {
    // A request between two proofs stops before the next local solver is built.
    if (stop.requested()) {
      stopped = Stopped::Request;
      finished = false;
      break;
    }
    Clause targ(target_clauses.back().begin(), target_clauses.back().end());
    target_clauses.pop_back();
    if (!prove_red(targ)) {
      finished = false;
      break;
    }
    targets_done++;
  }
  progress.erase();
  return finished;
}

void Record::ReleaseSolver::operator()(Minisat::Solver* s) const {
  timed(Phase::LocalSolvers, [s] { delete s; });
}

// The remaining targets, the other clauses and the solution so far, in that order.
Record::LocalSolver Record::local_solver() {
  return LocalSolver(timed(Phase::LocalSolvers, [&] {
    Minisat::Solver* s = init_sat_solver(num_vars);
    accept_new_clauses(s, target_clauses);
    accept_new_clauses(s, other_clauses);
    accept_new_clauses(s, new_clauses);
    return s;
  }));
}

// The CPU time used since the last reading of it is at most the time elapsed since, so while
// the elapsed time shows that the limit cannot have been reached the (costly) reading is
// skipped: the run stops at the same check as with a reading every time.
bool Record::check_time() {
  if (time_limit < 0) return true;
  auto now = std::chrono::steady_clock::now();
  if (time_limit == time_check.limit && now < time_check.until) return true;
  time_check = {time_limit, now};
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  double usr = (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec / 1000000;
  double sys = (double)ru.ru_stime.tv_sec + (double)ru.ru_stime.tv_usec / 1000000;
  if (!((double)time_limit > usr)) return false;
  // A margin for the two clocks' rates and the readings' rounding.
  double headroom = ((double)time_limit - usr - sys) * 0.99 - 0.001;
  if (headroom > 0)
    time_check.until = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                 std::chrono::duration<double>(headroom));
  return true;
}

// Solves slvr under assumps, unless a stop was requested; a request meanwhile interrupts the
// solve. The answer means nothing once stop.requested() is true, which the caller asks first.
bool Record::solve(Minisat::Solver* slvr, const Minisat::vec<Mlit>& assumps) {
  bool sat = false;
  if (stop.begin_solve(slvr)) {
    solver_calls++;
    sat = timed(Phase::SolverCalls, [&] { return slvr->solve(assumps); });
  }
  stop.end_solve();
  return sat;
}

// Proves the target clause redundant by eliminating its boundary points one by one with a
// local solver; false when a limit or a stop request stopped the proof (see stopped).
bool Record::prove_red(Lits targ) {
  LocalSolver lslvr = local_solver();
  int targets_done = targets_total - (int)target_clauses.size() - 1;
  // The same assumptions for every solve of the local solver; the lists are reused.
  Minisat::vec<Mlit> neg_targ, assumps;
  add_negated_assumps(neg_targ, targ);
  Clause new_cls;
  for (;;) {
    progress.tick(targets_done, targets_total, num_rem_pnts, num_unrem_pnts, num_new_clauses);
    if (!check_time()) {
      stopped = Stopped::TimeLimit;
      return false;
    }
    bool point = solve(lslvr.get(), neg_targ);
    if (stop.requested()) {
      stopped = Stopped::Request;
      return false;
    }
    if (!point) return true;

    assumps.clear();
    new_cls.clear();
    bool removable = removable_bnd_pnt(assumps, lslvr.get());
    if (stop.requested()) {
      stopped = Stopped::Request;
      return false;
    }
    if (removable) {
      num_rem_pnts++;
      gen_impl_cls(new_cls, assumps);
      timed(Phase::SolverCalls, [&] {
        accept_new_clause(glob_slvr, new_cls);
        accept_new_clause(lslvr.get(), new_cls);
      });
      new_clauses.push_back(new_cls);
      num_new_clauses++;
      if (max_new_clauses > 0 && num_new_clauses >= max_new_clauses) {
        stopped = Stopped::SolutionSize;
        return false;
      }
      if (new_cls.empty()) return true;
    } else {
      num_unrem_pnts++;
      blocking_clause(new_cls);
      if (new_cls.empty()) return true;
      add_sat_xlit(new_cls, targ);
      timed(Phase::SolverCalls, [&] { accept_new_clause(lslvr.get(), new_cls); });
    }
  }
}

// Solves glob_slvr under the free part of the local solver's model (in ascending variable
// order); true when no model of the formula extends it. The answer means nothing once a stop
// was requested.
bool Record::removable_bnd_pnt(Minisat::vec<Mlit>& assumps, Minisat::Solver* lslvr) {
  free_part.clear();
  for (int v : free_list) free_part.push_back(is_true(lslvr->model[v - 1]) ? v : -v);
  add_assumps(assumps, free_part);
  return !solve(glob_slvr, assumps);
}

void Record::form_sat_assgn(Clause& assgn, Minisat::Solver* slvr) {
  for (int v = 1; v <= num_vars; v++) assgn.push_back(is_true(slvr->model[v - 1]) ? v : -v);
}

// True when no literal of clause cls_ind other than lit makes it true under the model through
// a quantified variable or through a free literal already retained. (lit, true and free and
// not retained, is no such literal itself, and a clause holds no variable twice.) Inlined
// into its one caller's loop.
[[gnu::always_inline]] inline bool Record::mandatory(const Model& model, int lit, const RetainedLits& reduced,
                                                     int cls_ind) {
  assert(!reduced.covers(std::abs(lit)));
  (void)lit;
  for (int m : all_clauses[cls_ind]) {
    int w = m < 0 ? -m : m;
    if (is_true(model[w - 1]) == (m > 0) && reduced.covers(w)) return false;
  }
  return true;
}

// Retains each free literal true in the model that some input clause needs: a clause it
// satisfies with no true quantified literal and no retained lower-numbered free literal.
// Whether such a clause exists does not depend on the order in which the clauses are tried,
// so the one found last time for the literal (its witness) is tried first: successive models
// tend to keep it.
void Record::reduce_y_assgns(RetainedLits& reduced, const Model& model) {
  if (witness.empty()) witness.assign(2 * ((size_t)num_vars + 1), -1);
  for (int v : free_list) {
    int l = is_true(model[v - 1]) ? v : -v;
    int& wit = witness[2 * (size_t)v + (l < 0)];
    bool needed = wit >= 0 && mandatory(model, l, reduced, wit);
    if (!needed)
      for (int k : (l < 0 ? neg_occs : pos_occs)[v - 1])
        if (k != wit && mandatory(model, l, reduced, k)) {
          needed = true;
          wit = k;
          break;
        }
    if (needed) reduced.insert(l);
  }
}

void Record::form_blocking_clause(Clause& blk_cls, const RetainedLits& reduced) {
  reduced.in_value_order([&blk_cls](int l) { blk_cls.push_back(-l); });
}

void Record::blocking_clause(Clause& blk_cls) {
  assert(glob_slvr->model.size() == (num_vars > 0 ? num_vars : 0));
  retained.clear();
  reduce_y_assgns(retained, glob_slvr->model);
  form_blocking_clause(blk_cls, retained);
}
