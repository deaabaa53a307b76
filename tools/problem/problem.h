// A vorbix problem as the problem tools build it (a formula, its free variables and its
// targets), and writing it as the three input files.
#pragma once

#include <string>
#include <vector>

struct Problem {
  int num_vars = 0;
  std::vector<std::vector<int>> clauses;  // DIMACS literals, no variable twice in a clause
  std::vector<int> free_vars;             // ascending
  std::vector<int> targets;               // ascending 0-based clause indices
};

// Writes root.cnf (with comment as its first line when not empty), root.txt and
// root.clauses. Throws std::runtime_error naming the file that cannot be written.
void save_problem(const std::string& root, const Problem& p, const std::string& comment = "");
