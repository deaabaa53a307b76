// A netlist of any gates (as a .bench netlist reads) rewritten with and- and not-gates only,
// which the invariant finder and the AIGER writer take.
#pragma once

#include "tools/circuit/netlist.h"

// The same circuit with the same inputs, latches (names, reset values, order), outputs and
// constraints, its other gates made of And and Not signals (Or as a negated And of negations,
// Xor as an Or of two Ands, gates of more inputs as chains, Buf as the signal itself).
// Throws std::invalid_argument for a loop of gates.
Netlist to_and_inverter(const Netlist& net);
