#include "io/stats_file.h"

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

void write_stats(const std::string& path, const nlohmann::ordered_json& stats) {
  AtomicFile file(path);
  // Bytes that are not UTF-8 (a root name or a quoted input line may hold any) become U+FFFD.
  std::string text = stats.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  fwrite(text.data(), 1, text.size(), file.stream());
  file.commit();
}
