// The phase clock of a timing build.
#include "core/phase_times.h"

#include "core/cpu_time.h"

#include <cstdio>

uint64_t phase_ticks[(int)Phase::Count];

namespace {

using Clock = std::chrono::steady_clock;

// The start of the process, near enough: static objects are set up before main.
const Clock::time_point process_start = Clock::now();
const uint64_t process_start_ticks = phase_clock();

}  // namespace

void print_phase_times() {
  double cpu = self_cpu_seconds();
  double elapsed = std::chrono::duration<double>(Clock::now() - process_start).count();
  uint64_t ticks = phase_clock() - process_start_ticks;
  double scale = ticks > 0 && elapsed > 0 ? cpu / (double)ticks : 0;  // CPU seconds per tick
  double part[(int)Phase::Count];
  double other = cpu;
  for (int i = 0; i < (int)Phase::Count; i++) other -= part[i] = (double)phase_ticks[i] * scale;
  fprintf(stderr,
          "phase times: setup %.3f s, local solvers %.3f s, solver calls %.3f s, other %.3f s, total %.3f s"
          " (CPU time; elapsed %.3f s)\n",
          part[(int)Phase::Setup], part[(int)Phase::LocalSolvers], part[(int)Phase::SolverCalls], other, cpu, elapsed);
}
