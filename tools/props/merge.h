// The properties of many runs as one set: each clause sorted, duplicates merged, and a clause
// that another one subsumes (a subset of its literals, so the other is the stronger property)
// dropped, its targets added to the other's.
#pragma once

#include <string>
#include <vector>

// A clause and the targets it came from.
struct SourcedClause {
  std::vector<int> clause;  // literals +(i+1) / -(i+1); no complementary pair
  std::vector<std::string> from;
};

// The clauses that no other subsumes, each sorted by variable, with the union of the targets
// of the clauses it stands for (in order of first appearance), in order of first appearance.
std::vector<SourcedClause> merge_clauses(const std::vector<SourcedClause>& clauses);
