#include "tools/check/properties.h"

#include <cassert>
#include <cstdlib>

namespace {

// Literals in DIMACS form, each followed by a space, then "0".
std::string dimacs(Lits lits) {
  std::string s;
  for (int l : lits) s += std::to_string(l) + " ";
  return s + "0";
}

std::string solution_clause(size_t i, Lits c) { return "solution clause " + std::to_string(i + 1) + " (" + dimacs(c) + ")"; }

void add_clause(CaDiCaL::Solver& solver, Lits c) {
  for (int l : c) solver.add(l);
  solver.add(0);
}

// A cube of the free literals of f_solver's model (x2, y) on which x2 keeps F true: each
// clause of F that no true literal of x2 satisfies gets a true free literal, the one that
// the most such clauses share, unless a literal already taken satisfies it. Non-target
// clauses of free variables only are left out, as every assignment that still satisfies H
// satisfies them. So every assignment of the free variables that contains the cube and
// leaves H satisfiable satisfies F.
std::vector<int> covering_cube(const CheckInput& in, CaDiCaL::Solver& f_solver) {
  std::vector<int> count(in.num_vars + 1, 0);  // by variable: clauses left where it is true
  std::vector<size_t> left;
  for (size_t i = 0; i < in.formula.size(); i++) {
    Lits c = in.formula[i];
    bool by_x = false, free_only = true;
    for (int l : c) {
      by_x = by_x || (!in.is_free[std::abs(l)] && f_solver.val(l) > 0);
      free_only = free_only && in.is_free[std::abs(l)];
    }
    if (by_x || (free_only && !in.is_target[i])) continue;
    left.push_back(i);
    for (int l : c)
      if (f_solver.val(l) > 0) count[std::abs(l)]++;
  }
  std::vector<char> taken(in.num_vars + 1, 0);
  std::vector<int> cube;
  for (size_t i : left) {
    int pick = 0;
    bool done = false;
    for (int l : in.formula[i]) {
      if (f_solver.val(l) < 0) continue;
      done = done || taken[std::abs(l)];
      if (pick == 0 || count[std::abs(l)] > count[std::abs(pick)]) pick = l;
    }
    if (done) continue;
    assert(pick != 0);  // the model satisfies the clause
    taken[std::abs(pick)] = 1;
    cube.push_back(pick);
  }
  return cube;
}

void prepare(CaDiCaL::Solver& solver, int num_vars) {
  solver.set("quiet", 1);  // the library's own messages would mix with the verdict
  solver.reserve(num_vars);
}

}  // namespace

void load_formula(CaDiCaL::Solver& solver, const CheckInput& in) {
  prepare(solver, in.num_vars);
  for (Lits c : in.formula) add_clause(solver, c);
}

Failure check_free_only(const CheckInput& in) {
  for (size_t i = 0; i < in.solution.size(); i++)
    for (int l : in.solution[i]) {
      int v = std::abs(l);
      if (v > in.num_vars || !in.is_free[v])
        return "property 1 failed: " + solution_clause(i, in.solution[i]) + " has the variable " + std::to_string(v) +
               ", which is not free";
    }
  return std::nullopt;
}

Failure check_implied(const CheckInput& in, CaDiCaL::Solver& f_solver) {
  for (size_t i = 0; i < in.solution.size(); i++) {
    for (int l : in.solution[i]) f_solver.assume(-l);
    if (f_solver.solve() != 20) return "property 2 failed: " + solution_clause(i, in.solution[i]) + " is not implied by the formula";
  }
  return std::nullopt;
}

// Solver a holds H and S. While it has a model (x1, y), F is solved under y: no model makes
// y a counterexample; a model (x2, y) gives a cube of y on which x2 satisfies F, and its
// negation excludes from a every assignment of the free variables that contains the cube.
Failure check_equivalence(const CheckInput& in, CaDiCaL::Solver& f_solver) {
  CaDiCaL::Solver a;
  prepare(a, in.num_vars);
  for (size_t i = 0; i < in.formula.size(); i++)
    if (!in.is_target[i]) add_clause(a, in.formula[i]);
  for (Lits c : in.solution) add_clause(a, c);
  std::vector<int> y;
  while (a.solve() == 10) {
    y.clear();
    for (int v : in.free_vars) y.push_back(a.val(v) > 0 ? v : -v);
    for (int l : y) f_solver.assume(l);
    if (f_solver.solve() == 20) {
      std::vector<int> core;
      for (int l : y)
        if (f_solver.failed(l)) core.push_back(l);
      return "property 3 failed: the free-variable assignment " + dimacs(y) +
             " satisfies the solution and leaves the non-target clauses satisfiable but not the formula, which has no model " +
             (core.empty() ? std::string("at all") : "with " + dimacs(core));
    }
    for (int l : covering_cube(in, f_solver)) a.add(-l);
    a.add(0);
  }
  return std::nullopt;
}

Failure check_solution(const CheckInput& in, bool partial) {
  if (Failure f = check_free_only(in)) return f;
  CaDiCaL::Solver f_solver;
  load_formula(f_solver, in);
  if (Failure f = check_implied(in, f_solver)) return f;
  // With no target H = F, and property 3 follows from the first two: F implies S.
  if (partial || in.num_targets == 0) return std::nullopt;
  return check_equivalence(in, f_solver);
}
