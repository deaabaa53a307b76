// A SAT engine and the BDD engine side by side (see portfolio.h).
#include "engine/auto/portfolio.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>

#include "engine/record.h"

namespace {

// The cause of the stop that one engine of the pair sends the other when it finished first.
const int kOtherFinished = -2;  // not a signal, nor the time limit alarm's -1 (api/signals.h)
const auto kWaitStep = std::chrono::milliseconds(5);

// A thread's CPU clock as other threads read it while it runs, and its last figure once it
// ended (a clock of a thread that has gone reads nothing).
class ThreadClock {
 public:
  // On the thread itself; seconds() counts from here.
  void start() {
    if (pthread_getcpuclockid(pthread_self(), &id_) != 0) id_ = -1;
    base_ = thread_cpu_seconds();
  }
  // On the thread itself, at its end.
  void end() {
    last_.store(thread_cpu_seconds() - base_);
    ended_.store(true);
  }
  double seconds() const {
    timespec ts{0, 0};
    if (ended_.load() || id_ == -1 || clock_gettime(id_, &ts) != 0) return last_.load();
    double now = (double)ts.tv_sec + (double)ts.tv_nsec / 1e9 - base_;
    return std::max(now, 0.0);
  }

 private:
  clockid_t id_ = -1;
  double base_ = 0;
  std::atomic<double> last_{0};
  std::atomic<bool> ended_{false};
};

// The CPU seconds of a record's running child, which reads -1 until its first reading.
double running(const Vorbix& vx) { return std::max(vx.running_child_cpu.load(), 0.0); }

// The BDD engine's record: the problem of vx, which it only reads, under the same limit.
void copy_problem(const Vorbix& vx, Vorbix& shadow) {
  shadow.num_vars = vx.num_vars;
  shadow.all_clauses = vx.all_clauses;
  shadow.quant_flags = vx.quant_flags;
  shadow.free_list = vx.free_list;
  shadow.target_positions = vx.target_positions;
  shadow.other_clauses = DnfExcept(shadow.all_clauses, shadow.target_positions);
  shadow.targets_total = (int)shadow.target_positions.size();
  shadow.set_time_limit(vx.time_limit(), vx.clock());
  shadow.progress.silence();
  shadow.running_child_cpu.store(-1);  // no child yet
}

const char* outcome_name(BddOutcome o) {
  return o == BddOutcome::Finished ? "finished" : o == BddOutcome::GaveUp ? "gave up" : "stopped";
}

// The BDD engine's cover as vx's solution, in place of the SAT engine's clauses so far.
bool take_cover(Vorbix& vx, const Vorbix& shadow) {
  vx.new_clauses = DNF();
  vx.num_new_clauses = 0;
  vx.num_rem_pnts += shadow.num_rem_pnts;
  vx.stopped = Vorbix::Stopped::No;
  for (LITS cls : shadow.new_clauses)
    if (!vx.append_solution_clause(cls)) return false;
  vx.targets_done = vx.targets_total;
  vx.target_clauses = DNF();
  return true;
}

}  // namespace

void restore_targets(Vorbix& vx) {
  size_t left = vx.target_positions.size() - (size_t)vx.targets_done;
  vx.target_clauses = DNF();
  for (size_t i = 0; i < left; i++) vx.target_clauses.push_back(vx.all_clauses[vx.target_positions[i]]);
  vx.stopped = Vorbix::Stopped::No;
}

bool run_pair(Vorbix& vx, const PairPlan& plan, std::vector<Attempt>& attempts, std::string& answered_by) {
  const float limit = vx.time_limit();
  double sat_cpu = 0;  // the SAT engine's thread time so far
  auto run_sat = [&] {
    double start = thread_cpu_seconds();
    bool done = plan.sat(vx);
    sat_cpu += thread_cpu_seconds() - start;
    return done;
  };
  auto limit_reached = [&] { return limit >= 0 && !(limit > vx.cpu_used()); };

  // The SAT engine's head start: its own run under a time limit at the head start's end.
  if (plan.sat_head > 0) {
    double end = vx.cpu_used() + plan.sat_head;
    vx.progress.set_engine(plan.sat_name);
    vx.set_time_limit(limit >= 0 && limit < end ? limit : (float)end, vx.clock());
    bool done = run_sat();
    vx.set_time_limit(limit, vx.clock());
    if (done || vx.stopped != Vorbix::Stopped::TimeLimit || limit_reached()) {
      attempts.push_back({plan.sat_name, sat_cpu, done ? "finished" : "stopped"});
      if (done) answered_by = plan.sat_name;
      return done;
    }
    restore_targets(vx);
  }

  // The BDD engine in a thread of its own, on its own record; the two see each other's time.
  Vorbix shadow;
  copy_problem(vx, shadow);
  ThreadClock main_clock, helper_clock;
  main_clock.start();
  bool by_thread = vx.clock() == Vorbix::CpuClock::Thread;
  double main_before = vx.cpu_used() - vx.child_cpu();  // the caller's thread time so far (Thread clock)
  shadow.share_time_limit(
      [&] {
        double children = vx.child_cpu() + running(vx);
        return by_thread ? main_before + main_clock.seconds() + children : children;
      },
      1);
  vx.share_time_limit(  // the helper thread polls; its child computes
      [&] {
        double children = shadow.child_cpu() + running(shadow);
        return by_thread ? helper_clock.seconds() + children : children;
      },
      2);
  std::atomic<bool> helper_done{false}, sat_done{false};
  BddOutcome bdd_outcome = BddOutcome::Stopped;
  std::exception_ptr bdd_error;
  std::thread helper([&] {
    helper_clock.start();
    try {
      bdd_outcome = attempt_bdd_engine(shadow, plan.bdd);
    } catch (...) {
      bdd_error = std::current_exception();
    }
    helper_clock.end();
    if (bdd_outcome == BddOutcome::Finished && !sat_done.load()) vx.stop.request(kOtherFinished);
    helper_done.store(true);
  });

  // No thread but the helper runs until its child is forked and has used its head start; a stop
  // request for the run goes on to the helper meanwhile.
  while (!helper_done.load() && shadow.running_child_cpu.load() < plan.bdd_head) {
    if (vx.stop.requested()) shadow.stop.request(vx.stop.cause());
    std::this_thread::sleep_for(kWaitStep);
  }
  bool sat_ran = !helper_done.load() || bdd_outcome == BddOutcome::GaveUp || bdd_error;
  bool sat_finished = false;
  auto stop_helper = [&] {
    sat_done.store(true);
    shadow.stop.request(kOtherFinished);
    helper.join();
  };
  try {
    if (sat_ran && !bdd_error && !vx.stop.requested() && !limit_reached()) {
      vx.progress.set_engine(std::string(plan.sat_name) + " and bdd");
      sat_finished = run_sat();
      vx.progress.set_engine(plan.sat_name);
    }
  } catch (...) {
    stop_helper();  // the helper reads the record
    vx.share_time_limit(nullptr, 0);
    throw;
  }
  stop_helper();
  vx.share_time_limit(nullptr, 0);
  // The helper's time joins the record's as a child's would: its child processes' time, and
  // under the Thread clock its thread's time (the process's clock counts every thread).
  vx.add_child_cpu(shadow.child_cpu() + (by_thread ? helper_clock.seconds() : 0));
  if (bdd_error) std::rethrow_exception(bdd_error);

  bool bdd_won = bdd_outcome == BddOutcome::Finished && !sat_finished;
  // The engines in order of their start; an engine that ran alone first is listed first.
  Attempt sat{plan.sat_name, sat_cpu, sat_finished ? "finished" : bdd_won ? "beaten" : "stopped"};
  Attempt bdd{"bdd", helper_clock.seconds() + shadow.child_cpu(),
              bdd_won ? "finished" : sat_finished && bdd_outcome != BddOutcome::GaveUp ? "beaten" : outcome_name(bdd_outcome)};
  if (plan.sat_head > 0) attempts.push_back(sat);
  attempts.push_back(bdd);
  if (plan.sat_head <= 0 && sat_ran) attempts.push_back(sat);
  if (sat_finished) {
    answered_by = plan.sat_name;
    return true;
  }
  if (bdd_won) {
    answered_by = "bdd";
    return take_cover(vx, shadow);
  }
  // Neither finished: the SAT engine's clauses stand, and its reason (the BDD engine's, when
  // the SAT engine never ran).
  if (vx.stopped == Vorbix::Stopped::No || (vx.stopped == Vorbix::Stopped::Request && vx.stop.cause() == kOtherFinished))
    vx.stopped = shadow.stopped != Vorbix::Stopped::No ? shadow.stopped : Vorbix::Stopped::TimeLimit;
  return false;
}
