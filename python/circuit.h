// vorbix.circuit() behind the bindings: vorbix-aig's first form (tools/circuit/front_end.h),
// with the same options (checked as their text on vorbix-aig's command line, by the same code),
// the same unrolling and the same names; and the solution read back in those names
// (tools/aig/properties.h). The circuit code's faults throw vorbix::Error with vorbix-aig's
// message.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "python/solve.h"
#include "tools/circuit/netlist.h"

// A problem built from a circuit, with what each of its free variables stands for.
struct Circuit {
  std::string design;
  int frames = 0;
  size_t inputs = 0, latches = 0, outputs = 0;  // the design's
  Unrolling unrolling;
};

// A latch list as Python gives it: one string of comma-separated names or indices, or a list
// of names and indices.
typedef std::variant<std::string, std::vector<std::variant<int, std::string>>> LatchList;

// The list as vorbix-aig's command line writes it.
std::string latch_list_text(const LatchList& list);

// targets: "all" or a number N (drawn with seed); frames 1 to 1000000.
Circuit circuit(const std::string& design, int frames, const std::optional<std::variant<std::string, int>>& targets,
                const std::optional<LatchList>& latches, const std::optional<LatchList>& free_latches,
                std::optional<unsigned long long> seed, bool free_inputs, bool free_outputs,
                const std::optional<std::string>& top);

// The clauses in the circuit's names, as vorbix-aig --explain prints them.
std::vector<std::string> explain(const Circuit& c, const ClauseList& solution);

// ROOT.cnf, ROOT.txt, ROOT.clauses and ROOT.map, as vorbix-aig writes them.
void write_circuit(const Circuit& c, const std::string& root);
