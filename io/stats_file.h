// The statistics files of the tools (--stats=FILE): one JSON object, written when a run ends,
// and the figures of the process that every tool reports in it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

// The tool's version (the build's project version) and the MiniSat release it was built with.
const char* vorbix_version();
const char* minisat_version();

// The process's CPU time and peak memory that every tool reports in it.
#include "core/cpu_time.h"

// Writes stats to path as a whole, replacing it (see io/atomic_file.h); a fault throws.
void write_stats(const std::string& path, const nlohmann::ordered_json& stats);
