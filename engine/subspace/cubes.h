// Cubes in which a target clause is redundant, read off a boundary point (and a model of the
// formula) without a solver call; the subspace engines exclude them from a target's proof.
#pragma once

#include <cstdlib>
#include <vector>

#include "engine/record.h"

class RedundancyCubes {
 public:
  explicit RedundancyCubes(const Vorbix& vx) : vx_(vx), mark_(vx.num_vars + 1, 0) {}

  // A cube of the point's literals in which targ is blocked on one of its quantified literals;
  // false when there is none.
  bool blocked(LITS targ, const Model& point, CLAUSE& cube);
  // The point's literals on the boundary of where it differs from model, a model of the
  // formula with the same free part; false when targ has a free variable.
  bool difference(LITS targ, const Model& point, const Model& model, CLAUSE& cube);
  // The point's literals on the boundary of the variables joined to targ's through variables
  // where the point and model (a model of the formula) differ; false when that part holds a
  // free variable or targ has one.
  bool difference_part(LITS targ, const Model& point, const Model& model, CLAUSE& cube);

 private:
  const Vorbix& vx_;
  std::vector<char> mark_;   // by variable: scratch
  std::vector<int> differ_;  // scratch of difference
};
