// The meaning of a small problem (at most 16 variables) by enumerating every assignment:
// an oracle for the tools under test that shares no code with them.
#pragma once

#include <cstdint>
#include <vector>

#include "io/problem.h"

typedef std::vector<std::vector<int>> Clauses;

class Enumerated {
 public:
  explicit Enumerated(const Problem& p);

  bool satisfiable() const { return !models_.empty(); }
  // Every model of F satisfies the clause.
  bool implies(const std::vector<int>& clause) const;
  // The number of assignments y of the free variables on which ∃X[F] and S ∧ ∃X[H] differ
  // (S over free variables only).
  int differences(const Clauses& s) const;
  // y (DIMACS literals of the free variables) satisfies S and leaves H satisfiable, but F not.
  bool is_counterexample(const std::vector<int>& y, const Clauses& s) const;

 private:
  uint32_t free_mask_ = 0;        // bit v-1 set for a free variable v
  std::vector<uint32_t> models_;  // the models of F, bit v-1 set when v is true
  std::vector<char> ex_f_, ex_h_;  // by the free part of an assignment: ∃X[F], ∃X[H]
};
