// The files of a solved problem, read as vorbix reads them.
#pragma once

#include <string>
#include <vector>

#include "core/clauses.h"
#include "core/targets.h"
#include "io/problem.h"

struct CheckInput {
  int num_vars = 0;
  DNF formula;                  // F: the clauses of root.cnf the reader stored
  std::vector<char> is_free;    // by variable, index 0 unused
  std::vector<int> free_vars;   // ascending, no repeats
  std::vector<char> is_target;  // by clause index of formula
  size_t num_targets = 0;       // clauses selected as targets
  std::vector<TargetSelection::Unmatched> unmatched_targets;  // numbers of root.clauses that select none
  DNF solution;                 // S: the clauses of root.res.cnf
};

// The input of a check of solution against p, whose targets select clauses as vorbix selects
// them.
CheckInput check_input(Problem p, DNF solution);

// Reads root.cnf, root.txt and root.clauses as vorbix reads them (io/problem.h: so clause indices
// and the treatment of odd input agree with the run being checked), then root.res.cnf with
// the same formula reader. Faults throw a Fault with the reader's message.
CheckInput read_check_input(const std::string& root);
