#include "io/stats_file.h"

#include <sys/resource.h>

#include <algorithm>

#include "io/atomic_file.h"

#ifndef VORBIX_VERSION
#define VORBIX_VERSION "unknown"
#endif
#ifndef VORBIX_MINISAT_VERSION
#define VORBIX_MINISAT_VERSION "unknown"
#endif

const char* vorbix_version() { return VORBIX_VERSION; }
const char* minisat_version() { return VORBIX_MINISAT_VERSION; }

// The process's own figures and those of its ended children (the BDD engine's processes).
double process_cpu_seconds() {
  double secs = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage ru;
    getrusage(who, &ru);
    secs += (double)(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (double)(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  }
  return secs;
}

double peak_memory_mb() {
  rusage self, children;
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  return (double)std::max(self.ru_maxrss, children.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

void write_stats(const std::string& path, const nlohmann::ordered_json& stats) {
  AtomicFile file(path);
  // Bytes that are not UTF-8 (a root name or a quoted input line may hold any) become U+FFFD.
  std::string text = stats.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  fwrite(text.data(), 1, text.size(), file.stream());
  file.commit();
}
