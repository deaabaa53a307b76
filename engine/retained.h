// The free literals that a blocking clause retains, at most one per variable, and with them
// the variables that cover a clause: those whose true literal keeps the clause from needing
// another free literal, that is the quantified variables and the retained ones.
#pragma once

#include <cstdlib>
#include <vector>

#include "core/clauses.h"

class RetainedLits {
 public:
  // Empty, over variables 1 to quant_flags.size(); entry v-1 nonzero marks v quantified.
  void reset(const std::vector<char>& quant_flags) {
    covers_.assign(quant_flags.size() + 1, 0);
    for (size_t v = 1; v < covers_.size(); v++) covers_[v] = quant_flags[v - 1] != 0;
    lits_.clear();
  }
  // True when v is quantified or retained.
  bool covers(int v) const { return covers_[v] != 0; }
  // Adds l, of a free variable that is not in the set yet and is above the variables of the
  // literals already in.
  void insert(int l) {
    int v = std::abs(l);
    assert(!covers(v));
    assert(lits_.empty() || std::abs(lits_.back()) < v);
    covers_[v] = 1;
    lits_.push_back(l);
  }
  bool empty() const { return lits_.empty(); }
  // Removes the retained literals.
  void clear() {
    for (int l : lits_) covers_[std::abs(l)] = 0;
    lits_.clear();
  }
  // Calls f on each literal in ascending order of value (negative ones first), as an ordered
  // set of ints would list them: the negative ones in reverse order of insertion, then the
  // positive ones in order of insertion.
  template <typename F>
  void in_value_order(F f) const {
    for (size_t i = lits_.size(); i-- > 0;)
      if (lits_[i] < 0) f(lits_[i]);
    for (int l : lits_)
      if (l > 0) f(l);
  }
  CLAUSE sorted() const {
    CLAUSE s;
    in_value_order([&s](int l) { s.push_back(l); });
    return s;
  }

 private:
  std::vector<char> covers_;  // by variable: quantified or retained
  CLAUSE lits_;               // in order of insertion
};
