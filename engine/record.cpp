// The engines' shared steps on the record: local solvers, solver calls, the time limit and
// solution clauses.

#include <algorithm>
#include <ctime>

#include "core/phase_times.h"
#include "engine/record.h"

void Vorbix::ReleaseSolver::operator()(Minisat::Solver* s) const {
  timed(Phase::LocalSolvers, [s] { delete s; });
}

Vorbix::LocalSolver Vorbix::local_solver() {
  return LocalSolver(timed(Phase::LocalSolvers, [&] {
    // A stop meanwhile leaves the solver with part of the clauses, which the next solver
    // call's check of the stop and the time limit never lets it solve.
    Minisat::Solver* s = init_sat_solver(num_vars);
    std::function<bool()> go = keep_going_check();
    accept_new_clauses(s, target_clauses, go) && accept_new_clauses(s, other_clauses, go) &&
        accept_new_clauses(s, new_clauses, go);
    return s;
  }));
}

void Vorbix::set_time_limit(float secs, CpuClock clock) {
  time_limit_ = secs;
  clock_ = clock;
  time_check_.armed = false;
}

// The CPU time used since the last reading of it is at most the time elapsed since, so while
// the elapsed time shows that the limit cannot have been reached the (costly) reading is
// skipped: the run stops at the same check as with a reading every time.
bool Vorbix::check_time() {
  if (time_limit_ < 0) return true;
  auto now = std::chrono::steady_clock::now();
  if (time_check_.armed && now < time_check_.until) return true;
  time_check_ = {true, now};
  double used, headroom;
  if (clock_ == CpuClock::Process) {
    // The user time against the limit; user and system time, which both advance, for the margin.
    double usr, sys;
    self_cpu_times(usr, sys);
    used = usr + child_cpu_;
    headroom = (double)time_limit_ - used - sys;
  } else {
    used = thread_cpu_seconds() - clock_start_ + child_cpu_;
    headroom = (double)time_limit_ - used;
  }
  if (others_cpu_) {
    double others = others_cpu_();
    used += others;
    headroom -= others;
  }
  if (!((double)time_limit_ > used)) {
    stopped = Stopped::TimeLimit;
    return false;
  }
  // A margin for the two clocks' rates and the readings' rounding.
  // At most a day, so that a huge limit (t1e30) stays within the clock's integer range.
  // Beside a portfolio's other engines the CPU time advances on their processors too.
  headroom = std::min(headroom * 0.99 / (1 + others_busy_) - 0.001, 86400.0);
  if (headroom > 0)
    time_check_.until = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(headroom));
  return true;
}

bool Vorbix::keep_going() {
  if (stop.requested()) {
    stopped = Stopped::Request;
    return false;
  }
  return check_time();
}

bool Vorbix::solve(Minisat::Solver* slvr, const Minisat::vec<Mlit>& assumps) {
  bool sat = false;
  if (stop.begin_solve(slvr)) {
    solver_calls++;
    sat = timed(Phase::SolverCalls, [&] { return slvr->solve(assumps); });
  }
  stop.end_solve();
  return sat;
}

Minisat::lbool Vorbix::solve_limited(Minisat::Solver* slvr, const Minisat::vec<Mlit>& assumps, int64_t conflicts) {
  Minisat::lbool answer((uint8_t)2);  // undefined
  if (stop.begin_solve(slvr)) {
    solver_calls++;
    slvr->setConfBudget(conflicts);
    answer = timed(Phase::SolverCalls, [&] { return slvr->solveLimited(assumps); });
    slvr->budgetOff();
  }
  stop.end_solve();
  return answer;
}

void Vorbix::gen_impl_cls(CLAUSE& impl_cls, const Minisat::vec<Mlit>& assumps) {
  confl_set_.load(*glob_slvr);
  for (int i = 0; i < assumps.size(); i++) {
    Mlit c = ~assumps[i];
    if (Minisat::var(c) < num_vars && confl_set_.has(c)) impl_cls.push_back(mlit_to_lit(glob_slvr, c));
  }
  confl_set_.clear();
}

bool Vorbix::add_solution_clause(LITS cls, Minisat::Solver* local) {
  timed(Phase::SolverCalls, [&] {
    if (glob_slvr) accept_new_clause(glob_slvr, cls);  // else it gets the solution once loaded
    if (local != glob_slvr) accept_new_clause(local, cls);
  });
  return append_solution_clause(cls);
}

bool Vorbix::append_solution_clause(LITS cls) {
  new_clauses.push_back(cls);
  num_new_clauses++;
  if (max_new_clauses_ > 0 && num_new_clauses >= max_new_clauses_) {
    stopped = Stopped::SolutionSize;
    return false;
  }
  return true;
}

double Vorbix::cpu_used() const {
  double others = others_cpu_ ? others_cpu_() : 0;
  if (clock_ == CpuClock::Thread) return thread_cpu_seconds() - clock_start_ + child_cpu_ + others;
  double usr, sys;
  self_cpu_times(usr, sys);
  return usr + child_cpu_ + others;
}

// The time check's reading ahead assumed that only this process's clock advances.
void Vorbix::add_child_cpu(double secs) {
  child_cpu_.store(child_cpu_.load() + secs);  // one writer: the record's own thread
  running_child_cpu.store(0);
  time_check_.armed = false;
}
