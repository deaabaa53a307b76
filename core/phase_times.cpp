// The phase clock's figures.
#include "core/phase_times.h"

#include "core/cpu_time.h"

#include <cstdio>

PhaseTicks& phase_ticks() {
  // Built at a thread's first call, which starts its clock in Other; time before that call is not
  // counted.
  static thread_local PhaseTicks ticks;
  return ticks;
}

const char* phase_name(Phase p) {
  switch (p) {
    case Phase::Read: return "read";
    case Phase::Setup: return "setup";
    case Phase::CutSearch: return "cut_search";
    case Phase::LocalSolvers: return "local_solvers";
    case Phase::SolverCalls: return "solver_calls";
    case Phase::NestedRuns: return "nested_runs";
    case Phase::Other: return "other";
    case Phase::Count: break;
  }
  return "?";
}

// The ticks are cumulative and the current phase stays open, so a later call covers the whole run
// again. With ticks of 30, 10 and 60 in three phases and cpu_secs 2, these get 0.6, 0.2 and 1.2 s;
// with no ticks at all, every entry is 0.
void phase_seconds(double cpu_secs, double (&secs)[(int)Phase::Count]) {
  PhaseTicks& t = phase_ticks();
  t.enter(t.current);  // closes the open stretch
  uint64_t total = 0;
  for (uint64_t k : t.ticks) total += k;
  for (int i = 0; i < (int)Phase::Count; i++) secs[i] = total > 0 ? cpu_secs * (double)t.ticks[i] / (double)total : 0;
}

#ifdef VORBIX_PHASE_TIMES
// The four figures before the total add up to it; those in brackets are parts already counted in
// setup or other.
void print_phase_times() {
  double secs[(int)Phase::Count];
  double cpu = self_cpu_seconds();
  phase_seconds(cpu, secs);
  auto at = [&](Phase p) { return secs[(int)p]; };
  // The first figure is everything before the engines' loop, as the benchmarks read it.
  fprintf(stderr,
          "phase times: setup %.3f s, local solvers %.3f s, solver calls %.3f s, other %.3f s, total %.3f s"
          " (CPU time; read %.3f s, cut search %.3f s, nested runs %.3f s)\n",
          at(Phase::Read) + at(Phase::Setup) + at(Phase::CutSearch), at(Phase::LocalSolvers), at(Phase::SolverCalls),
          at(Phase::NestedRuns) + at(Phase::Other), cpu, at(Phase::Read), at(Phase::CutSearch), at(Phase::NestedRuns));
}
#endif
