// Reading ISCAS'89 .bench netlists.
#pragma once

#include <istream>
#include <string>

#include "tools/circuit/netlist.h"

// Reads the netlist of a .bench file: INPUT(a), OUTPUT(a), "a = DFF(b)" for a latch (reset
// value 0) and "a = GATE(b, c, ...)" for AND, NAND, OR, NOR, XOR, XNOR (one input or more),
// NOT and BUFF/BUF (exactly one); keywords in any case, '#' starts a comment. A signal that
// is used but never defined is a primary input, listed after the declared ones. Throws
// std::runtime_error "FILE:LINE: what is wrong" for a malformed netlist, a signal defined
// twice or a loop of gates.
Netlist read_bench(const std::string& path);
Netlist parse_bench(std::istream& in, const std::string& fname);
