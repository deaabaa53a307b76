#include "fuzz/oracle.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>

#include "bridge/bridge.h"
#include "fuzz/harness.h"
#include "io/io.h"

namespace {

// Free variables of the formula beyond this many are too many to enumerate.
const int kMaxEnumerated = 10;

struct Problem {
  DNF formula;
  int num_vars = 0;
  CLAUSE free_vars;
  CLAUSE target_inds;
};

// Reads a CNF file that the run has read or written; a fault in it fails the check.
void read_cnf(const std::string& path, DNF& clauses, int& num_vars) {
  FILE* fp = fopen(path.c_str(), "r");
  if (fp == nullptr) fail("cannot open " + path);
  try {
    read_dimacs1(fp, path.c_str(), clauses, num_vars);
  } catch (const QuitCalled&) {
    fail(path + " does not read back");
  }
}

std::string cnf_text(const DNF& clauses, int num_vars) {
  std::string text = "p cnf " + std::to_string(num_vars) + " " + std::to_string(clauses.size()) + "\n";
  for (LITS cls : clauses) {
    for (int l : cls) text += std::to_string(l) + " ";
    text += "0\n";
  }
  return text;
}

std::string file_text(const std::string& path) {
  std::string text;
  FILE* fp = fopen(path.c_str(), "rb");
  if (fp == nullptr) fail("cannot open " + path);
  for (int c; (c = getc(fp)) != EOF;) text.push_back((char)c);
  fclose(fp);
  return text;
}

// True when the solver has a model under the given literals.
bool sat_under(Minisat::Solver& slvr, LITS lits) {
  Minisat::vec<Mlit> assumps;
  add_assumps(assumps, lits);
  return slvr.solve(assumps);
}

// Every assignment of the free variables that occur in the formula: the formula (loaded in
// whole) has a model under it exactly when the non-target clauses and the solution have one.
void check_projection(const Problem& p, const DNF& solution, Minisat::Solver& whole) {
  std::set<int> free_set(p.free_vars.begin(), p.free_vars.end());
  std::set<int> occurring;
  for (LITS cls : p.formula)
    for (int l : cls)
      if (free_set.count(std::abs(l))) occurring.insert(std::abs(l));
  if (occurring.size() > (size_t)kMaxEnumerated) return;
  std::set<int> targets;
  for (int i : p.target_inds)
    if (i >= 0 && (size_t)i < p.formula.size()) targets.insert(i);
  DNF rest;
  for (size_t i = 0; i < p.formula.size(); i++)
    if (!targets.count((int)i)) rest.push_back(p.formula[i]);

  std::unique_ptr<Minisat::Solver> reduced(init_sat_solver(p.num_vars));
  accept_new_clauses(reduced.get(), rest);
  accept_new_clauses(reduced.get(), solution);
  CLAUSE vars(occurring.begin(), occurring.end());
  for (unsigned long bits = 0; bits < (1ul << vars.size()); bits++) {
    CLAUSE point;
    for (size_t k = 0; k < vars.size(); k++) point.push_back((bits >> k) & 1 ? vars[k] : -vars[k]);
    if (sat_under(whole, point) != sat_under(*reduced, point))
      fail("the solution changes the free-variable projection of the formula");
  }
}

}  // namespace

void check_solution(const std::string& root, bool finished) {
  Problem p;
  read_cnf(root + ".cnf", p.formula, p.num_vars);
  read_numbers((root + ".txt").c_str(), p.free_vars);
  read_numbers((root + ".clauses").c_str(), p.target_inds);

  DNF solution;
  int sol_vars = 0;
  std::string res = root + ".res.cnf";
  read_cnf(res, solution, sol_vars);
  if (file_text(res) != cnf_text(solution, p.num_vars)) fail(res + " is not the CNF text of its clauses");

  std::unique_ptr<Minisat::Solver> whole(init_sat_solver(p.num_vars));
  accept_new_clauses(whole.get(), p.formula);
  for (LITS cls : solution) {
    for (int l : cls)
      if (std::find(p.free_vars.begin(), p.free_vars.end(), std::abs(l)) == p.free_vars.end())
        fail("solution literal " + std::to_string(l) + " is not over a free variable");
    CLAUSE negated;
    for (int l : cls) negated.push_back(-l);
    if (sat_under(*whole, negated)) fail("a solution clause is not implied by the formula");
  }
  if (finished) check_projection(p, solution, *whole);
}
