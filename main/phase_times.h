// CPU time spent in the phases of a run, for the benchmarks. It is measured only in a build
// configured with -DVORBIX_PHASE_TIMES=ON; in every other build timed() is a plain call and
// no timing code is left in the program.
#pragma once

#include <utility>

enum class Phase {
  Setup,         // reading the input files and setting up the record and the global solver
  LocalSolvers,  // building and releasing the local solver of each target
  Solves,        // the solver's solve calls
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
  double start_;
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
