// The statistics files of the tools (--stats=FILE): one JSON object, written when a run ends,
// and the figures of the process that every tool reports in it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// The tool's version (the build's project version) and the MiniSat release it was built with.
const char* vorbix_version();
const char* minisat_version();

// Of the process and its ended child processes (the BDD engines run their kernel in one):
double process_cpu_seconds();  // user and system CPU time so far
double peak_memory_mb();       // the peak resident memory of the process or its largest child, in MiB

// Writes stats to path as a whole, replacing it (see io/atomic_file.h); a fault throws.
void write_stats(const std::string& path, const nlohmann::ordered_json& stats);
