// The cone of influence of an unrolling: the signals of each frame that can reach the free
// variables or the constraints, through gates within a frame and latches from frame to frame.
// Everything else changes nothing in ∃X[F] as a function of the free variables: a gate or latch
// outside the cone feeds only others outside it, so its clauses (a Tseitin definition, a link
// to the next frame, a reset unit) hold for any values of the cone once its own variable takes
// the value they define, and it is never free. So the unrolling may leave it out, and a target
// outside the cone (the reset clause of a latch outside it) is redundant at once.
#pragma once

#include <vector>

#include "tools/circuit/netlist.h"

struct Cone {
  std::vector<std::vector<char>> in_frame;  // by frame, by signal: in the cone
  std::vector<char> after_last;             // by latch index: its value after the last frame is
};

// The cone of the unrolling opts asks for (its free latches, the freed inputs and outputs of
// the last frame, the constraints of every frame); the netlist must satisfy unroll's checks.
Cone cone_of_influence(const Netlist& net, const UnrollOptions& opts);
