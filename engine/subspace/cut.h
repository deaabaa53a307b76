// A smallest set of quantified variables that separates the targets from the free variables:
// once the cut is assigned, no clause path through unassigned variables leads from a target's
// variable to a free one.
//
// The search grows outward from the targets: it looks for the cut in the variables within
// some distance of them (the ones at that distance standing in for the rest of the formula,
// as if they were free) and doubles the distance only while the cut it finds lies on that
// edge or is too large. A cut found so separates the targets from the free variables in the
// whole formula; it is the whole formula's smallest one whenever that lies inside the region
// searched, and the cuts nearest the targets need only the first frames of an unrolled
// circuit, so the search's cost follows the region it needs, not the formula. A search (a
// whole chain) also ends, as if no further cut existed, once it has taken a few steps per
// literal of the formula: the far cuts of a large formula would cost many readings of it.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/clauses.h"

struct Cut {
  enum class Kind {
    None,       // no cut of at most max_size variables (or a target holds a free variable)
    Separated,  // no path at all: the targets' variables never meet a free variable
    Found,      // vars is the cut
    Stopped     // keep_going returned false before the search ended
  };
  Kind kind = Kind::None;
  std::vector<int> vars;  // ascending
};

// What a cut search may use beyond the clauses: the clauses of each literal (the record's
// occurrence lists, entry v-1 of each; built by the search when absent), and a check asked
// every few thousand steps that ends the search with Kind::Stopped once it returns false.
struct CutOptions {
  const DNF* neg_occs = nullptr;
  const DNF* pos_occs = nullptr;
  std::function<bool()> keep_going;
};

// The cut for the targets among clauses (entry v-1 of quant_flags 0 for a free variable v),
// by vertex-disjoint paths (maximum flow with unit capacities on the variables, the clauses
// uncapacitated). Clause indices of targets index clauses; num_vars bounds every variable.
Cut separating_cut(const DNF& clauses, const std::vector<int>& targets, const std::vector<char>& quant_flags,
                   int num_vars, size_t max_size, const CutOptions& options = {});
// Up to max_cuts cuts for the same targets, from the targets towards the free variables: the
// first is separating_cut's, each next one the cut nearest the targets once the variables of
// the cuts before it count as the targets'. The chain ends early where no further cut of at
// most max_size variables exists (the variables next to the free ones, say). Every entry but
// the last is Found; a last one that is not says why the chain ended: Stopped, or, as the
// only entry, None or Separated (separating_cut's answer).
std::vector<Cut> cut_chain(const DNF& clauses, const std::vector<int>& targets, const std::vector<char>& quant_flags,
                           int num_vars, size_t max_size, size_t max_cuts, const CutOptions& options = {});

// cut_chain's cuts one at a time, for a caller that may need only the first few: next() gives
// the chain's entries in order, and after its last one (an entry that is not Found, or the
// max_cuts-th) an entry of kind None. The clauses, targets, flags and occurrence lists must
// outlive it; it keeps a copy of the options.
class CutChain {
 public:
  virtual ~CutChain() = default;
  virtual Cut next() = 0;
};
std::unique_ptr<CutChain> start_cut_chain(const DNF& clauses, const std::vector<int>& targets,
                                          const std::vector<char>& quant_flags, int num_vars, size_t max_size,
                                          size_t max_cuts, const CutOptions& options = {});
