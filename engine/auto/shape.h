// What --engine=auto looks at in a problem before it picks its engines: the targets against the
// free variables, the formula's size and how many of its quantified variables are gates.
#pragma once

#include <cstddef>

class Vorbix;

struct Shape {
  size_t targets = 0;
  size_t free_vars = 0;
  size_t clauses = 0;
  size_t quantified = 0;
  size_t gates = 0;  // quantified variables that clauses define as an AND of literals (Tseitin)
};

// The counts of a set-up record.
Shape shape_of(const Vorbix& vx);
