/*
 * Builds a problem from a design by turning typed arguments into option text, reading the netlist
 * and unrolling it. The resulting Circuit keeps the map from variables to names, which later puts
 * a solution's clauses into the design's terms, and the unrolling that is saved to files.
 */
#include "python/circuit.h"

#include <pybind11/pybind11.h>

#include "python/tool_faults.h"
#include "tools/aig/properties.h"
#include "tools/circuit/front_end.h"
#include "tools/problem/option_value.h"
#include "vorbix/vorbix.hpp"

namespace py = pybind11;

std::string latch_list_text(const LatchList& list) {
  if (const std::string* text = std::get_if<std::string>(&list)) return *text;
  std::string text;
  // Names and indices may be mixed: 3 and "q" become "3,q". An empty list gives an empty text.
  for (const std::variant<int, std::string>& item : std::get<1>(list)) {
    if (!text.empty()) text += ",";
    text += std::holds_alternative<int>(item) ? std::to_string(std::get<int>(item)) : std::get<std::string>(item);
  }
  return text;
}

Circuit circuit(const std::string& design, int frames, const std::optional<std::variant<std::string, int>>& targets,
                const std::optional<LatchList>& latches, const std::optional<LatchList>& free_latches,
                std::optional<unsigned long long> seed, bool free_inputs, bool free_outputs,
                const std::optional<std::string>& top) {
  return as_vorbix_error([&] {
    // vorbix-aig's bound and message for --frames.
    if (frames < 1 || frames > 1000000) throw OptionError("bad frame count '" + std::to_string(frames) + "'");
    // The fields hold text, so numbers are converted; an argument left out keeps the default of
    // CircuitOptions.
    CircuitOptions o;
    o.frames = frames;
    if (targets)
      o.targets = std::holds_alternative<int>(*targets) ? std::to_string(std::get<int>(*targets)) : std::get<std::string>(*targets);
    if (latches) o.latches = latch_list_text(*latches);
    if (free_latches) o.free_latches = latch_list_text(*free_latches);
    if (seed) o.seed = std::to_string(*seed);
    o.free_inputs = free_inputs;
    o.free_outputs = free_outputs;
    // The lock is taken back when the lambda is left, by a return or by a throw.
    py::gil_scoped_release unlocked;
    Netlist net = read_circuit(design, top.value_or(""));
    // The options are worked out against the netlist, so the design has to be read first.
    UnrollOptions opts = unroll_options(net, o);
    Circuit c{design, opts.frames, net.inputs.size(), net.latches.size(), net.outputs.size(), {}};
    c.unrolling = unroll(net, opts);
    return c;
  });
}

std::vector<std::string> explain(const Circuit& c, const ClauseList& solution) {
  VarNames names(c.unrolling.map);
  std::vector<std::string> texts;
  for (const std::vector<int>& clause : solution) texts.push_back(property_text(clause, names));
  return texts;
}

void write_circuit(const Circuit& c, const std::string& root) {
  as_vorbix_error([&] {
    save_unrolling(root, c.unrolling, "vorbix-aig " + c.design + " --frames " + std::to_string(c.frames));
  });
}
