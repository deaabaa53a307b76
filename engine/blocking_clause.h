// The blocking clause of a boundary point whose free part the formula does not refute, read
// off the global solver's model m of the formula under that free part: the negation of the
// free literals of m that some input clause needs (the retained ones). Every clause holds a
// quantified literal true in m or a retained literal, so m's quantified values satisfy the
// formula under every assignment of the free variables that contains the retained literals:
// in that subspace every target is redundant. Both engines exclude such points with it.
#pragma once

#include <vector>

#include "core/clauses.h"
#include "engine/retained.h"

class Vorbix;

class BlockingClause {
 public:
  explicit BlockingClause(const Vorbix& rec);  // rec set up by init

  // Appends to blk_cls the blocking clause of the global solver's model (which it must have).
  void make(CLAUSE& blk_cls);
  // Retains each free literal true in model that some input clause needs: a clause it
  // satisfies with no true quantified literal and no retained lower-numbered free literal.
  void reduce(RetainedLits& reduced, const Model& model);

 private:
  bool mandatory(const Model& model, int lit, const RetainedLits& reduced, int cls_ind) const;

  const Vorbix& rec_;
  std::vector<int> witness_;  // by literal (2v, 2v+1 for -v): the clause that needed it last; -1 none yet
  RetainedLits retained_;     // the literals of the clause being made
};

// Appends the negation of each retained literal, in ascending order of value.
void form_blocking_clause(CLAUSE& blk_cls, const RetainedLits& reduced);
