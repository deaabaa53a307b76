// CPU time spent in the phases of a run, measured in every build: the statistics file shows
// it (main/run.cpp), and a build configured with -DVORBIX_PHASE_TIMES=ON also prints it on
// standard error for the benchmarks.
//
// A phase's scopes are timed by the processor's time-stamp counter (on x86; elsewhere by the
// monotonic clock), which takes nanoseconds to read, where reading a CPU-time clock is a
// system call that can take microseconds (too much around solver calls that themselves take
// microseconds) and, once a CPU limit is set, only advances at scheduler ticks. At the end
// each phase gets the share of the process's CPU time that its ticks are of the ticks of the
// whole run, so that the figures add up to the CPU time; time the process spends waiting for
// a processor is spread over its phases in proportion.
//
// Each thread keeps its own figures. Scopes nest: an inner scope's time counts to its own
// phase only, and the enclosing one goes on once it ends; time outside every scope counts to
// Other. Inside a NestedRuns scope (a run of an engine on a part of the formula) every scope
// counts to NestedRuns, so that a nested run shows as one figure.
#pragma once

#include <chrono>
#include <cstdint>
#include <utility>

#ifdef __x86_64__
#include <x86intrin.h>
#endif

enum class Phase {
  Read,          // reading the input files
  Setup,         // the record's lists and loading the global solver
  CutSearch,     // the search for cuts and their sides
  LocalSolvers,  // building and releasing the local solver of each target
  SolverCalls,   // solve calls, and the clauses added to the solvers while targets are proven
  NestedRuns,    // runs of an engine on a part of the formula, everything in them included
  Other,         // the rest: the engines' own steps between solver calls, the report
  Count
};

// The phase's name in the statistics ("cut_search", say).
const char* phase_name(Phase p);

// The phase clock: counter ticks (or monotonic nanoseconds).
inline uint64_t phase_clock() {
#ifdef __x86_64__
  return __rdtsc();
#else
  return (uint64_t)std::chrono::steady_clock::now().time_since_epoch().count();
#endif
}

// The ticks of the calling thread's phases, and the phase it is in.
struct PhaseTicks {
  uint64_t ticks[(int)Phase::Count] = {};
  Phase current = Phase::Other;
  uint64_t since = phase_clock();  // the start of the current phase's open stretch
  // Ends the open stretch of the current phase and makes p current.
  void enter(Phase p) {
    uint64_t now = phase_clock();
    ticks[(int)current] += now - since;
    since = now;
    current = p;
  }
};
PhaseTicks& phase_ticks();

// Counts the ticks of its lifetime to a phase (see the nesting rules above).
class PhaseScope {
 public:
  explicit PhaseScope(Phase p) : outer_(phase_ticks().current) {
    if (outer_ != Phase::NestedRuns) phase_ticks().enter(p);
  }
  ~PhaseScope() {
    if (outer_ != Phase::NestedRuns) phase_ticks().enter(outer_);
  }
  PhaseScope(const PhaseScope&) = delete;
  PhaseScope& operator=(const PhaseScope&) = delete;

 private:
  Phase outer_;
};

// Leaves the ticks of its lifetime out of every phase: the thread is blocked then (waiting for
// a child process, say) and takes no CPU time, so counted to a phase those ticks would take
// that phase's share of the CPU time from the others. Scopes must not open inside it.
class PhasePause {
 public:
  PhasePause() { phase_ticks().enter(phase_ticks().current); }
  ~PhasePause() { phase_ticks().since = phase_clock(); }
  PhasePause(const PhasePause&) = delete;
  PhasePause& operator=(const PhasePause&) = delete;
};

// The calling thread's phases in seconds, as shares of cpu_secs (the CPU time they add up
// to): entry i for Phase i.
void phase_seconds(double cpu_secs, double (&secs)[(int)Phase::Count]);

#ifdef VORBIX_PHASE_TIMES
// Writes the time of each phase, the rest of the process's CPU time and the total on
// standard error, as one line.
void print_phase_times();
#endif

// Runs f and returns what it returns, counting its time to phase p.
template <typename F>
decltype(auto) timed(Phase p, F&& f) {
  PhaseScope scope(p);
  return std::forward<F>(f)();
}
