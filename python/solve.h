// vorbix.solve() behind the bindings: a run of the library's Solver on a problem given as a
// vorbix.Problem or as its three lists, with the interpreter lock released and Ctrl-C stopping
// the run (python/sigint_stops.h). Faults throw vorbix::Error.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <vector>

#include "io/problem.h"

typedef std::vector<std::vector<int>> ClauseList;

// Clauses as lists of DIMACS literals.
ClauseList clause_list(const DNF& clauses);

// The answer of solve(): the solution's clauses and the run's figures, keyed as the command
// line's statistics file keys them.
struct Result {
  ClauseList solution;
  pybind11::dict stats;
};

// The limits and the engine of a solve, as solve()'s keywords give them.
struct SolveSettings {
  std::optional<int> max_clauses;  // positive
  std::optional<double> time_limit;
  std::string engine;
  std::optional<long long> bdd_nodes;
  std::optional<int> engines_at_once;
};

Result solve_lists(const ClauseList& clauses, const std::vector<int>& free_vars, const std::vector<int>& targets,
                   const SolveSettings& s);
Result solve_problem(const Problem& p, const SolveSettings& s);
