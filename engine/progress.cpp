#include "engine/progress.h"

#include <unistd.h>

#include <cstdio>

#include "io/stats_file.h"

Progress::Progress() : enabled_(isatty(STDERR_FILENO) == 1) {
  // The first line waits a moment: a run that ends at once draws nothing.
  next_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
}

void Progress::log_every(double cpu_secs) {
  enabled_ = true;
  log_secs_ = cpu_secs;
  next_cpu_ = process_cpu_seconds() + cpu_secs;
  next_ = std::chrono::steady_clock::now();
}

void Progress::due(std::chrono::steady_clock::time_point now, int targets_done, int targets_total, int num_rem,
                   int num_unrem, int sol_size) {
  if (log_secs_ > 0) {
    // One thread's CPU time grows no faster than the wall clock, so the CPU time (a system
    // call) need not be read again before the wall clock has gone the CPU time still to go.
    double cpu = process_cpu_seconds();
    if (cpu < next_cpu_) {
      next_ = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(next_cpu_ - cpu));
      return;
    }
    print_line(targets_done, targets_total, num_rem, num_unrem, sol_size, cpu);
    fputc('\n', stderr);
    fflush(stderr);
    next_cpu_ += log_secs_;
    if (next_cpu_ <= cpu) next_cpu_ = cpu + log_secs_;  // a long solve let the time run on
    return;
  }
  next_ = now + std::chrono::milliseconds(250);
  fputs("\r\033[K", stderr);
  print_line(targets_done, targets_total, num_rem, num_unrem, sol_size, process_cpu_seconds());
  fflush(stderr);
  shown_ = true;
}

void Progress::print_line(int targets_done, int targets_total, int num_rem, int num_unrem, int sol_size, double cpu) {
  fprintf(stderr, "targets %d/%d  removable %d  unremovable %d  solution %d  cpu %.1f s", targets_done, targets_total,
          num_rem, num_unrem, sol_size, cpu);
  if (!engine_.empty()) fprintf(stderr, "  engine %s", engine_.c_str());
}

void Progress::erase() {
  if (!shown_) return;
  fprintf(stderr, "\r\033[K");
  fflush(stderr);
  shown_ = false;
}
