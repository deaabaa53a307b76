// Reading a solution and printing its clauses in the circuit's names.
#include "tools/aig/properties.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "io/io.h"

// Loads a solved problem's clauses and renders them as text through a table from CNF variable to
// map entry. The table holds pointers into the caller's entries, so that vector must outlive it
// and must not be reallocated meanwhile.
std::vector<std::vector<int>> read_solution(const std::string& root) {
  std::string path = root + ".res.cnf";
  FILE* fp = fopen(path.c_str(), "r");
  if (fp == nullptr) throw std::runtime_error("cannot open " + path + " (run vorbix " + root + " first)");
  DNF clauses;
  int num_vars = 0;
  read_dimacs1(fp, path.c_str(), clauses, num_vars);
  std::vector<std::vector<int>> out;
  for (LITS c : clauses) out.emplace_back(c.begin(), c.end());
  return out;
}

VarNames::VarNames(const std::vector<MapEntry>& entries) {
  // The table grows to the largest variable seen, and gaps stay null. If two entries share a
  // variable, the later one wins.
  for (const MapEntry& e : entries) {
    if ((size_t)e.var >= by_var_.size()) by_var_.resize(e.var + 1, nullptr);
    by_var_[e.var] = &e;
  }
}

const MapEntry* VarNames::find(int var) const {
  // Variables outside the table and gaps inside it both give nullptr, which property_text turns
  // into a name such as "v17".
  return var > 0 && (size_t)var < by_var_.size() ? by_var_[var] : nullptr;
}

std::string property_text(const std::vector<int>& clause, const VarNames& names) {
  if (clause.empty()) return "false";
  std::string text;
  for (int lit : clause) {
    if (!text.empty()) text += " | ";
    if (lit < 0) text += "!";
    const MapEntry* e = names.find(abs(lit));
    if (e)
      text += label(*e);
    else
      text += "v", text += std::to_string(abs(lit));
  }
  return text;
}
