// Reading AIGER circuits, ASCII (.aag) and binary (.aig), into a netlist of and-gates.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "tools/circuit/netlist.h"

// A malformed or unreadable AIGER file. The message starts with the file name and, where the
// fault sits, "LINE:" for text or "byte OFFSET:" for the binary and-gate section.
struct AigerError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An AIGER circuit as a netlist: each AIGER input, latch and and-gate is one signal of kind
// Input, Latch or And (in file order, named by the symbol table when it has an entry); a
// negated literal is a Not signal over its variable, literal 0 a Const0 and literal 1 a
// Const1 signal, each made once and only when used. The outputs are the file's outputs
// followed by its bad-state properties (named by the symbol table); the constraints are the
// invariant constraints of AIGER 1.9 (the C section). Justice properties and fairness
// constraints are checked like the rest and then left out; their counts are kept.

// Parses the AIGER text of a file; name is the file name used in messages.
Netlist parse_aiger(const std::string& text, const std::string& name);

// Reads and parses the AIGER file at path.
Netlist read_aiger(const std::string& path);
