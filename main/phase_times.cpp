// The phase clock of a timing build.
#include "main/phase_times.h"

#include <sys/resource.h>

#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// The start of the process, near enough: static objects are set up before main.
const Clock::time_point process_start = Clock::now();

double phase_secs[(int)Phase::Count];  // elapsed seconds in each phase

double secs(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The CPU time of the process so far, user and system, in seconds.
double cpu_secs() {
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return (double)(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (double)(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
}

}  // namespace

PhaseScope::PhaseScope(Phase p) : phase_(p), start_(Clock::now()) {}

PhaseScope::~PhaseScope() { phase_secs[(int)phase_] += secs(Clock::now() - start_); }

void print_phase_times() {
  double cpu = cpu_secs();
  double elapsed = secs(Clock::now() - process_start);
  double scale = elapsed > 0 ? cpu / elapsed : 0;
  double part[(int)Phase::Count];
  double other = cpu;
  for (int i = 0; i < (int)Phase::Count; i++) other -= part[i] = phase_secs[i] * scale;
  fprintf(stderr,
          "phase times: setup %.3f s, local solvers %.3f s, solver calls %.3f s, other %.3f s, total %.3f s"
          " (CPU time; elapsed %.3f s)\n",
          part[(int)Phase::Setup], part[(int)Phase::LocalSolvers], part[(int)Phase::SolverCalls], other, cpu, elapsed);
}
