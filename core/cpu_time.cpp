/*
 * Reads CPU times and peak memory from the system's usage counters and the calling thread's clock,
 * as doubles.
 */
#include "core/cpu_time.h"

#include <time.h>

#include <algorithm>

double cpu_seconds(const rusage& ru) {
  return (double)(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (double)(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

static rusage usage(int who) {
  // Zeroed, so that a failed getrusage reads as no usage.
  rusage ru{};
  getrusage(who, &ru);
  return ru;
}

double self_cpu_seconds() { return cpu_seconds(usage(RUSAGE_SELF)); }

// Child processes count only once they have ended and been waited for.
double process_cpu_seconds() { return cpu_seconds(usage(RUSAGE_SELF)) + cpu_seconds(usage(RUSAGE_CHILDREN)); }

void self_cpu_times(double& usr_secs, double& sys_secs) {
  rusage ru = usage(RUSAGE_SELF);
  usr_secs = (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec / 1e6;
  sys_secs = (double)ru.ru_stime.tv_sec + (double)ru.ru_stime.tv_usec / 1e6;
}

// The larger of two peaks, not their sum: for children, the system reports the largest single one.
double peak_memory_mb() {
  // ru_maxrss is in KiB on Linux.
  return (double)std::max(usage(RUSAGE_SELF).ru_maxrss, usage(RUSAGE_CHILDREN).ru_maxrss) / 1024.0;
}

double thread_cpu_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}
