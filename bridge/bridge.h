// The solver bridge: building solvers, converting literals, loading clauses and assumptions.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/clauses.h"

// A new solver with solver variables 0 to n-1 (none for n <= 0); the caller owns it.
Minisat::Solver* init_sat_solver(int n);

// Append the solver literal of each literal of the clause, in order.
void conv_to_mclause(Minisat::vec<Mlit>& mcls, LITS cls);

// Add one clause, or every clause of a set in order, to the solver; the library's answer is
// not looked at (an inconsistent solver answers every later solve with false). keep_going,
// when given, is asked every few thousand clauses: once it returns false the loading ends
// there and returns false (the solver then holds only part of the clauses).
void accept_new_clause(Minisat::Solver* slvr, LITS cls);
template <typename Clauses>  // a DNF or a view of one
bool accept_new_clauses(Minisat::Solver* slvr, const Clauses& clauses, const std::function<bool()>& keep_going = {}) {
  // One scratch list reused for every clause: addClause copies it, so the solver receives
  // exactly what a fresh list per clause would give it.
  Minisat::vec<Mlit> mcls;
  size_t count = 0;
  for (LITS cls : clauses) {
    if (keep_going && ++count % 8192 == 0 && !keep_going()) return false;
    mcls.clear();
    conv_to_mclause(mcls, cls);
    slvr->addClause(mcls);
  }
  return true;
}

// Append the solver literal of each literal (add_assumps) or of its negation
// (add_negated_assumps), in order.
void add_assumps(Minisat::vec<Mlit>& assumps, LITS lits);
void add_negated_assumps(Minisat::vec<Mlit>& assumps, LITS lits);

// Sets the soft CPU-time limit of the process to max_cpu_time seconds (0: no change). When
// the system refuses, a warning goes to standard output and the run goes on without it.
void limitTime(uint32_t max_cpu_time);

// Membership test over a solver's final conflict: one pass to load, O(1) per query.
class ConflictSet {
 public:
  void load(const Minisat::Solver& slvr);
  bool has(Mlit l) const {
    size_t i = (size_t)Minisat::toInt(l);
    return i < marks_.size() && marks_[i];
  }
  void clear();

 private:
  std::vector<char> marks_;   // indexed by toInt(lit)
  std::vector<int> loaded_;   // the marked indices, to clear them in one pass
};
