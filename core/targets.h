// Which stored clauses the numbers of root.clauses select as targets. The tool and its checker
// both take the targets from here, so that they always agree.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct TargetSelection {
  std::vector<int> positions;  // the clause indices selected, ascending, each once
  struct Unmatched {
    int number;       // a number of root.clauses that selects nothing
    const char* why;  // "negative", "too large" (not below the clause count) or "repeated"
  };
  std::vector<Unmatched> unmatched;  // in file order
};

// Selects, from the numbers of root.clauses in file order, the clauses among num_clauses stored
// ones: a number from 0 to num_clauses-1 selects that clause; any other number, and a repeat of
// one already seen, selects nothing and is listed as unmatched.
TargetSelection select_targets(const std::vector<int>& numbers, size_t num_clauses);

// The warning for one unmatched number of the named list file, one line.
std::string unmatched_warning(const char* list_file, const TargetSelection::Unmatched& u, size_t num_clauses);
