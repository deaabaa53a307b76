// CPU time spent in the phases of a run, for the benchmarks. It is measured only in a build
// configured with -DVORBIX_PHASE_TIMES=ON; in every other build timed() is a plain call and
// no timing code is left in the program.
//
// A phase's scopes are timed by the monotonic clock, whose reading costs tens of nanoseconds,
// where reading a CPU-time clock is a system call that can cost microseconds (too much around
// solver calls that themselves take microseconds), and which, once a CPU limit is set, only
// advances at scheduler ticks. At the end the elapsed times are scaled by the process's CPU
// time over its elapsed time, so the figures add up to the CPU time; time the process spends
// waiting for a processor is spread over its phases in proportion.
#pragma once

#include <chrono>
#include <utility>

enum class Phase {
  Setup,         // reading the input files and setting up the record and the global solver
  LocalSolvers,  // building and releasing the local solver of each target
  SolverCalls,   // solve calls, and the clauses added to the solvers while targets are proven
  Count
};

#ifdef VORBIX_PHASE_TIMES
// Adds the CPU time of its lifetime to a phase. Scopes of one phase must not nest.
class PhaseScope {
 public:
  explicit PhaseScope(Phase p);
  ~PhaseScope();
  PhaseScope(const PhaseScope&) = delete;
  PhaseScope& operator=(const PhaseScope&) = delete;

 private:
  Phase phase_;
  std::chrono::steady_clock::time_point start_;
};

// Writes the time of each phase, the rest of the process's CPU time and the total on
// standard error, as one line.
void print_phase_times();
#endif

// Runs f and returns what it returns, counting its CPU time to phase p in a timing build.
template <typename F>
decltype(auto) timed([[maybe_unused]] Phase p, F&& f) {
#ifdef VORBIX_PHASE_TIMES
  PhaseScope scope(p);
#endif
  return std::forward<F>(f)();
}
