// Writing a circuit with state properties as AIGER 1.9 bad-state properties, for a model
// checker to prove or refute:
//
//   std::string text = aiger_with_properties(net, {{{-1, 2}, "!v0 | v1"}}, false, {});
//   // "aag ..." with one B line, true exactly in the states where v0 = 1 and v1 = 0, and
//   // the symbol "b0 violates !v0 | v1"
#pragma once

#include <string>
#include <vector>

#include "tools/aig/inductive.h"
#include "tools/circuit/netlist.h"

// A state clause and how it is written ("!count[2] | full").
struct NamedClause {
  StateClause clause;
  std::string text;
};

// The circuit as AIGER 1.9 (binary "aig" when binary, else "aag"): its inputs and latches
// (with their reset values and names), its and-gates in an order where every gate follows
// its fan-ins, its invariant constraints, and one bad-state property per clause, true exactly
// when the state violates the clause ("false", the empty clause, gives constant true). The
// circuit's outputs are left out, since model checkers take every output as a property too
// (ABC reads the constraints as outputs as well; its command fold makes them constraints).
// Uninitialised latches are written as latches reset to 0 that read a free input in the
// first step (an input "first value of NAME" each and one latch "initialised"), so that
// model checkers that take uninitialised latches as 0 still check every initial state.
// The symbol table names each property "b<K> violates TEXT" (a name of its own: ABC refuses
// an output named like a latch); comments follow the "c" line.
// The netlist must be made of inputs, latches, constants, and- and not-gates, without
// cycles through gates. Throws std::invalid_argument otherwise.
std::string aiger_with_properties(const Netlist& net, const std::vector<NamedClause>& props, bool binary,
                                  const std::vector<std::string>& comments);
