/*
 * Sorts listed numbers into selected clause indices and rejects with a reason, then words a
 * warning from that reason. The reason's text links the two functions, so a change to it must be
 * made in both.
 */
#include "core/targets.h"

#include <algorithm>

#include "core/fault.h"

TargetSelection select_targets(const std::vector<int>& numbers, size_t num_clauses) {
  TargetSelection sel;
  std::vector<char> seen(num_clauses, 0);
  for (int i : numbers) {
    // Tested before the cast to size_t, which would turn -1 into a huge value and report it as too
    // large.
    if (i < 0)
      sel.unmatched.push_back({i, "negative"});
    else if ((size_t)i >= num_clauses)
      sel.unmatched.push_back({i, "too large"});
    else if (seen[i])
      sel.unmatched.push_back({i, "repeated"});
    else {
      seen[i] = 1;
      sel.positions.push_back(i);
    }
  }
  std::sort(sel.positions.begin(), sel.positions.end());
  return sel;
}

std::string unmatched_warning(const char* list_file, const TargetSelection::Unmatched& u, size_t num_clauses) {
  std::string why = u.why;
  if (why == "negative") return strprintf("%s: target %d is negative and matches no clause\n", list_file, u.number);
  if (why == "too large")
    return strprintf("%s: target %d matches no clause (the formula has %zu stored clauses, numbered from 0)\n", list_file,
                     u.number, num_clauses);
  return strprintf("%s: target %d is repeated; it counts once\n", list_file, u.number);
}
