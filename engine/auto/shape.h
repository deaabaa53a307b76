// What --engine=auto looks at in a problem before it picks its engines: the targets against the
// free variables, the formula's size, how many of its quantified variables are gates, and
// whether a small cut separates the targets from the free variables.
#pragma once

#include <cstddef>

#include "engine/subspace/cut.h"

class Vorbix;

struct Shape {
  size_t targets = 0;
  size_t free_vars = 0;
  size_t clauses = 0;
  size_t quantified = 0;
  size_t gates = 0;  // quantified variables that clauses define as an AND of literals (Tseitin)
  Cut::Kind cut = Cut::Kind::None;  // only looked for when asked (it costs a maximum flow)
};

// The counts of a set-up record; the cut too when find_cut holds (at most free_vars variables).
Shape shape_of(const Vorbix& vx, bool find_cut);
