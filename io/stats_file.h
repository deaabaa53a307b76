// The statistics files of the tools (--stats=FILE): one JSON object, written when a run ends,
// and the figures of the process that every tool reports in it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// The tool's version (the build's project version) and the MiniSat release it was built with.
const char* vorbix_version();
const char* minisat_version();

double process_cpu_seconds();  // user and system CPU time of the process so far
double peak_memory_mb();       // the process's peak resident memory, in MiB

// Writes stats to path as a whole, replacing it (see io/atomic_file.h); a fault throws.
void write_stats(const std::string& path, const nlohmann::ordered_json& stats);
