// A sequential gate-level circuit, as read from a .bench netlist or an AIGER file, and its
// unrolling into a property-generation problem for vorbix.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/circuit/problem_map.h"
#include "io/problem.h"

// Signals are numbered 0..num_signals()-1. Each signal is a primary input, a latch output or
// the output of exactly one gate.
struct Netlist {
  enum class Kind { Input, Latch, Const0, Const1, And, Nand, Or, Nor, Xor, Xnor, Not, Buf };

  struct Signal {
    std::string name;      // the netlist's own name ("" when the file has none)
    Kind kind = Kind::Input;
    std::vector<int> ins;  // gate fan-in signals; for a latch, ins[0] is its next-state signal
    int reset = 0;         // latches only: 0, 1, or -1 for uninitialised
  };

  std::vector<Signal> signals;
  std::vector<int> inputs;                // primary inputs, in file order
  std::vector<int> latches;               // latch outputs, in file order
  std::vector<int> outputs;               // primary outputs, in file order
  std::vector<std::string> output_names;  // parallel to outputs; "" when unnamed
  std::vector<int> constraints;           // signals that are 1 in every frame (AIGER's C section)
  // Liveness sections of an AIGER file, read and left out: property generation needs none.
  uint64_t skipped_justice = 0, skipped_fairness = 0;

  int num_signals() const { return (int)signals.size(); }
};

// The name a latch is shown by: its own, or "lI" (I its index) for one without a name, as an
// AIGER symbol table would name it.
inline std::string latch_label(const Netlist& net, int latch) {
  const std::string& name = net.signals[net.latches[latch]].name;
  return name.empty() ? "l" + std::to_string(latch) : name;
}

// The latch that text names, by its own name or by the label of a latch without one; -1 for
// none. So every name a report shows can be given back as an option.
inline int latch_labelled(const Netlist& net, const std::string& text) {
  for (size_t i = 0; i < net.latches.size(); i++)
    if (net.signals[net.latches[i]].name == text) return (int)i;
  bool label = text.size() >= 2 && text.size() <= 10 && text[0] == 'l' &&
               text.find_first_not_of("0123456789", 1) == std::string::npos && (text[1] != '0' || text.size() == 2);
  if (!label) return -1;
  size_t i = std::stoul(text.substr(1));
  return i < net.latches.size() && net.signals[net.latches[i]].name.empty() ? (int)i : -1;
}

// The latch whose 0-based index text writes in full, or -1.
inline int latch_numbered(const Netlist& net, const std::string& text) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  size_t i = std::stoul(text);
  return i < net.latches.size() ? (int)i : -1;
}

struct UnrollOptions {
  int frames = 1;
  // Latch indices whose reset clauses are targets; no value: all of them.
  std::optional<std::vector<int>> target_latches;
  // Latch indices that are free after the last frame; no value: all of them.
  std::optional<std::vector<int>> free_latches;
  bool free_last_inputs = false;   // also free the primary inputs of the last frame
  bool free_last_outputs = false;  // also free the primary outputs of the last frame
  bool cone = false;               // leave out what lies outside the cone of influence (cone.h)
};

// A problem built from a circuit and what each of its free variables stands for: map holds
// one entry per free variable, in the order of problem.free_vars.
struct Unrolling {
  Problem problem;
  std::vector<MapEntry> map;
  // The whole unrolling's size, and the target latches whose reset clauses lay outside the
  // cone (left out, as they are redundant); with the whole unrolling kept, the problem's own.
  int all_vars = 0;
  size_t all_clauses = 0;
  std::vector<int> targets_outside;
};

// Unrolls k frames of a netlist: frame 0's latches are constrained by their reset values,
// the gates of every frame are Tseitin-encoded, the constraints hold in every frame, and the
// free variables are the (chosen) latch values after the last frame.
// Variables: signal s of frame f (0-based) is f * num_signals() + s + 1; latch i after the
// last frame is frames * num_signals() + i + 1; the fresh variables of XOR chains follow.
// Clauses: the reset units of the latches that have a reset value, in latch order, then per
// frame the gates' clauses, the constraints' unit clauses and the links of the latches to
// the next frame. With opts.cone only what lies in the cone of influence is written, in the
// same order, its variables numbered from 1 up in that order; the reset clauses of target
// latches outside the cone are no targets then (see Unrolling). Throws std::invalid_argument
// for a netlist that breaks its own rules or an unusable option.
Unrolling unroll(const Netlist& net, const UnrollOptions& opts);
