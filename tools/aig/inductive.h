// Which properties of a circuit's state are inductive invariants.
#pragma once

#include <vector>

#include "tools/circuit/netlist.h"

// A property of the state: a clause whose literal +(i+1) says latch i (an index into
// Netlist::latches) is 1, and -(i+1) says it is 0.
typedef std::vector<int> StateClause;

enum class Verdict {
  Invariant,     // in the largest inductive subset
  NotInitial,    // fails in some initial state
  NotPreserved,  // holds initially, but a transition from the subset's states can break it
};

// Finds the largest subset of the clauses that holds in every initial state (latches at
// their reset values, uninitialised ones free) and that every transition from a state
// satisfying the whole subset keeps satisfied; both only in steps where the circuit's
// constraints hold. The netlist must be made of inputs, latches, constants, and- and
// not-gates. Returns one verdict per clause.
std::vector<Verdict> largest_inductive(const Netlist& net, const std::vector<StateClause>& clauses);
