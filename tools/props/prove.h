// Asking ABC's PDR whether state properties hold in every reachable state: the properties
// are split into chunks, each written as an AIGER file of bad-state outputs (as vorbix-aig
// --write-aiger writes them) and handed to one berkeley-abc process of a pool.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "tools/aig/export.h"
#include "tools/circuit/netlist.h"

struct ProveResult {
  std::vector<std::optional<bool>> proved;  // by property: true proved, false refuted, none undecided
  std::string message;                      // why some are undecided beyond their time, "" otherwise
  double cpu_time = 0;                      // ABC's
};

// Decides each property with "pdr -a" at most seconds per property, in at most jobs ABC
// processes at once; dir is a private folder for the files. A chunk whose ABC fails, times
// out or prints what cannot be read leaves its properties undecided and says so in message.
// A stop kills ABC; what is decided by then stays.
ProveResult prove_properties(const Netlist& net, const std::vector<NamedClause>& props, int jobs, double seconds,
                             const std::string& dir, const std::atomic<bool>& stop);

// ABC's verdicts from its output for n outputs: "Output K was asserted" refutes K, "Timing
// out on output K" leaves K undecided, and the closing "Properties: ... Proved = P" line must
// count the rest as proved, else they stay undecided too. False when that line is missing.
bool read_pdr_output(const std::string& text, size_t n, std::vector<std::optional<bool>>& verdicts);
