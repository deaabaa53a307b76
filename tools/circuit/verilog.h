// Reading a Verilog (.v) or SystemVerilog (.sv) design into an and-inverter netlist through
// yosys, which flattens the design, maps its memories to registers and writes AIGER with a
// map of the register names.
//
//   Netlist net = read_verilog("fifo.v", "fifo");  // count[2], full, ... as latch names
#pragma once

#include <stdexcept>
#include <string>

#include "tools/circuit/netlist.h"

// A design that cannot be read: yosys is missing or rejects it, the top module is not a plain
// identifier, or the design has no registers. The message names the file and, where yosys
// failed, carries yosys's own output.
struct VerilogError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Whether the file name ends in .v or .sv.
bool is_verilog(const std::string& path);

// Whether name can be passed to yosys as a module name: a letter or '_', then letters,
// digits, '_' or '$'.
bool is_module_name(const std::string& name);

// The design of path with top as its top module ("" lets yosys choose it), as a netlist of
// inputs, latches, and- and not-gates. Latches are named by their register and bit,
// "count[2]" (a one-bit register by its name alone); their reset values are the registers'
// initial values, uninitialised without one. Undefined values (x) become free inputs.
// yosys runs in a private temporary folder that is removed afterwards. The file name reaches
// it as a command-line argument, never as script text (yosys scripts can run shell
// commands); top must pass is_module_name. Throws VerilogError.
Netlist read_verilog(const std::string& path, const std::string& top);
