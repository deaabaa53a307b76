// Random k-CNF problems.
#pragma once

#include <cstdint>

#include "io/problem.h"

struct RandomSpec {
  int vars = 0;
  int clauses = 0;
  int min_width = 3;  // every clause has between min_width and max_width distinct variables
  int max_width = 3;
  double free_fraction = 0.5;   // this share of the variables (rounded) is free
  int targets = 0;              // this many distinct clauses are targets
  bool implied_targets = false;  // each target is a non-target clause plus one more literal
  uint64_t seed = 1;
  bool negative_literal = false;  // every clause holds a negative literal: all-false satisfies it
};

// The problem a shape and its seed describe; the same shape always gives the same problem.
// Throws std::invalid_argument for a shape that no problem can meet.
Problem random_problem(const RandomSpec& shape);
