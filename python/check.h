// vorbix.check() behind the bindings: vorbix-check's properties (tools/check/) decided on a
// problem and a solution in memory, with the interpreter lock released.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "io/problem.h"
#include "python/solve.h"

// The verdict, as vorbix-check prints it and writes it to its statistics file.
struct CheckResult {
  std::string verdict;                 // "verified" or "failed"
  std::optional<int> failed_property;  // 1, 2 or 3 when failed
  std::string message;                 // the line vorbix-check prints
  size_t solution_clauses = 0;
  size_t targets_total = 0;
  std::vector<int> unmatched_targets;
};

// method "sat" or "bdd" (for property 3), as vorbix-check's --method. The solution's clauses
// are kept as vorbix-check keeps those of root.res.cnf (a repeated literal once); a literal 0,
// a clause with complementary literals or another method throws vorbix::Error.
CheckResult check(const Problem& p, const ClauseList& solution, bool partial, const std::string& method);
