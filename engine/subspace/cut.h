// A smallest set of quantified variables that separates the targets from the free variables:
// once the cut is assigned, no clause path through unassigned variables leads from a target's
// variable to a free one.
#pragma once

#include <vector>

#include "core/clauses.h"

struct Cut {
  enum class Kind {
    None,       // no cut of at most max_size variables (or a target holds a free variable)
    Separated,  // no path at all: the targets' variables never meet a free variable
    Found       // vars is the cut
  };
  Kind kind = Kind::None;
  std::vector<int> vars;  // ascending
};

// The cut for the targets among clauses (entry v-1 of quant_flags 0 for a free variable v),
// by vertex-disjoint paths (maximum flow with unit capacities on the variables, the clauses
// uncapacitated). Clause indices of targets index clauses; num_vars bounds every variable.
Cut separating_cut(const DNF& clauses, const std::vector<int>& targets, const std::vector<char>& quant_flags,
                   int num_vars, size_t max_size);
// Up to max_cuts cuts for the same targets, from the targets towards the free variables: the
// first is separating_cut's, each next one the cut nearest the targets once the variables of
// the cuts before it count as the targets'. The chain ends early where no further cut of at
// most max_size variables exists (the variables next to the free ones, say).
std::vector<Cut> cut_chain(const DNF& clauses, const std::vector<int>& targets, const std::vector<char>& quant_flags,
                           int num_vars, size_t max_size, size_t max_cuts);
