// A sequential gate-level circuit, as read from a .bench netlist or an AIGER file, and its
// unrolling into a property-generation problem for vorbix.
#pragma once

#include <string>
#include <vector>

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
  std::vector<int> inputs;   // primary inputs, in file order
  std::vector<int> latches;  // latch outputs, in file order
  std::vector<int> outputs;  // primary outputs, in file order

  int num_signals() const { return (int)signals.size(); }
};

// The problem built from k frames of a netlist: frame 0's latches are constrained by their
// reset values, the gates of every frame are Tseitin-encoded, and the free variables are the
// latch values after the last frame.
struct UnrolledProblem {
  int num_vars = 0;
  std::vector<std::vector<int>> clauses;  // DIMACS literals
  std::vector<int> free_vars;             // ascending
  std::vector<int> targets;               // indices into clauses: the reset unit clauses chosen
  // One entry per free variable, in free_vars order: the CNF variable and the latch it holds
  // (an index into Netlist::latches; -1 for a freed input or output of the last frame).
  struct FreeVar { int var; int latch; };
  std::vector<FreeVar> free_map;
};

struct UnrollOptions {
  int frames = 1;
  std::vector<int> target_latches;  // latch indices whose reset clauses are targets; empty: all
  bool free_last_inputs = false;    // also free the primary inputs of the last frame
  bool free_last_outputs = false;   // also free the primary outputs of the last frame
};

// Variables: signal s of frame f (0-based) is f * num_signals() + s + 1; latch i after the
// last frame is frames * num_signals() + i + 1; the fresh variables of XOR chains follow.
// Clauses: the reset units of the latches that have a reset value, in latch order, then per
// frame the gates' clauses and the links of the latches to the next frame. Throws
// std::invalid_argument for a netlist that breaks its own rules or an unusable option.
UnrolledProblem unroll(const Netlist& net, const UnrollOptions& opts);
