// The circuit front end of vorbix-gen bench and vorbix-aig: reading a circuit, turning the
// options both tools take into unrolling options, and writing the problem with its map.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/circuit/netlist.h"

// The circuit options as given on a command line; no value: not given.
struct CircuitOptions {
  int frames = 1;
  std::optional<std::string> targets;       // --targets all|N: how many reset clauses are targets
  std::optional<std::string> latches;       // --latches LIST: the latches whose reset clauses are
  std::optional<std::string> free_latches;  // --free-latches LIST: the only latches left free
  std::optional<std::string> seed;          // --seed S: draws the N latches of --targets N
  bool free_inputs = false;                 // --free-inputs
  bool free_outputs = false;                // --free-outputs
  bool keep_all = false;                    // --keep-all: the logic outside the cone of influence too
};

// Whether the file name ends in .aag or .aig, the names of AIGER files.
bool is_aiger(const std::string& path);

// Reads an AIGER file (told by is_aiger), a Verilog design through yosys (told by is_verilog;
// top names its top module, "" lets yosys choose) or else a .bench netlist. Throws the
// reader's error, or OptionError for a top module given with a circuit that is no design.
// Prints a note on standard error when an AIGER file's justice or fairness sections are left
// out.
Netlist read_circuit(const std::string& path, const std::string& top = "");

// Whether the circuit is read as an and-inverter netlist (AIGER or Verilog), which the
// invariant finder and the AIGER writer take.
bool is_and_inverter(const std::string& path);

// The latch indices of a latch list: comma-separated latch names or 0-based indices (a name
// first, so a latch named "3" is that latch), repeats dropped. With need_reset each latch
// must have a reset value. Throws OptionError "--OPTION: ..." for anything else.
std::vector<int> latch_list(const Netlist& net, const std::string& option, const std::string& list,
                            bool need_reset);

// The unrolling the options ask for on net: the targets of --latches, of --targets N (N of
// the latches with a reset value, drawn with the seed, default 1), none for --targets 0, else
// all; the free latches of --free-latches, else all; the cone of influence alone unless
// --keep-all. Throws OptionError for a bad value or for --targets with --latches.
UnrollOptions unroll_options(const Netlist& net, const CircuitOptions& o);

// Writes ROOT.cnf (comment as its first line), ROOT.txt, ROOT.clauses and ROOT.map. Throws
// std::runtime_error naming a file that cannot be written.
void save_unrolling(const std::string& root, const Unrolling& u, const std::string& comment);

// What the cone of influence left out, for a tool's summary line: "cone of influence: 1200
// of 5000 variables and 3000 of 12000 clauses kept; 1 target outside it, redundant, left out",
// or "whole unrolling kept (--keep-all)" when nothing was left out by request.
std::string cone_summary(const Unrolling& u, bool keep_all);
