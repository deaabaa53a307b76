#include "engine/progress.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

Progress::Progress() : enabled_(isatty(STDERR_FILENO) == 1) {
  // The first line waits a moment: a run that ends at once draws nothing.
  next_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
}

void Progress::draw(int targets_done, int targets_total, int num_rem, int num_unrem, int sol_size) {
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  double cpu = (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec / 1000000;
  fprintf(stderr, "\r\033[Ktargets %d/%d  removable %d  unremovable %d  solution %d  cpu %.1f s",
          targets_done, targets_total, num_rem, num_unrem, sol_size, cpu);
  fflush(stderr);
  shown_ = true;
}

void Progress::erase() {
  if (!shown_) return;
  fprintf(stderr, "\r\033[K");
  fflush(stderr);
  shown_ = false;
}
