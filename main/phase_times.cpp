// The phase clock of a timing build.
#include "main/phase_times.h"

#include <time.h>

#include <cstdio>

namespace {

double phase_secs[(int)Phase::Count];

// The CPU time of the process so far, user and system, in seconds.
double cpu_now() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

}  // namespace

PhaseScope::PhaseScope(Phase p) : phase_(p), start_(cpu_now()) {}

PhaseScope::~PhaseScope() { phase_secs[(int)phase_] += cpu_now() - start_; }

void print_phase_times() {
  double total = cpu_now();
  double other = total;
  for (double s : phase_secs) other -= s;
  fprintf(stderr, "phase times: setup %.3f s, local solvers %.3f s, solves %.3f s, other %.3f s, total %.3f s\n",
          phase_secs[(int)Phase::Setup], phase_secs[(int)Phase::LocalSolvers], phase_secs[(int)Phase::Solves], other,
          total);
}
