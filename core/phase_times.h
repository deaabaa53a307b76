// CPU time spent in the phases of a run, for the benchmarks. It is measured only in a build
// configured with -DVORBIX_PHASE_TIMES=ON; in every other build timed() is a plain call and
// no timing code is left in the program.
//
// A phase's scopes are timed by the processor's time-stamp counter (on x86; elsewhere by the
// monotonic clock), which takes nanoseconds to read, where reading a CPU-time clock is a
// system call that can take microseconds (too much around solver calls that themselves take
// microseconds) and, once a CPU limit is set, only advances at scheduler ticks. At the end
// each phase gets the share of the process's CPU time that its ticks are of the ticks of the
// whole run, so that the figures add up to the CPU time; time the process spends waiting for
// a processor is spread over its phases in proportion.
#pragma once

#include <chrono>
#include <cstdint>
#include <utility>

#if defined(VORBIX_PHASE_TIMES) && defined(__x86_64__)
#include <x86intrin.h>
#endif

enum class Phase {
  Setup,         // reading the input files and setting up the record and the global solver
  LocalSolvers,  // building and releasing the local solver of each target
  SolverCalls,   // solve calls, and the clauses added to the solvers while targets are proven
  Count
};

#ifdef VORBIX_PHASE_TIMES
// The phase clock: counter ticks (or monotonic nanoseconds), and the ticks of each phase.
inline uint64_t phase_clock() {
#ifdef __x86_64__
  return __rdtsc();
#else
  return (uint64_t)std::chrono::steady_clock::now().time_since_epoch().count();
#endif
}
extern uint64_t phase_ticks[(int)Phase::Count];

// Adds the ticks of its lifetime to a phase. Scopes of one phase must not nest.
class PhaseScope {
 public:
  explicit PhaseScope(Phase p) : phase_(p), start_(phase_clock()) {}
  ~PhaseScope() { phase_ticks[(int)phase_] += phase_clock() - start_; }
  PhaseScope(const PhaseScope&) = delete;
  PhaseScope& operator=(const PhaseScope&) = delete;

 private:
  Phase phase_;
  uint64_t start_;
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
