// Merging clauses by subsumption, with occurrence lists.
#include "tools/props/merge.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

void sort_by_variable(std::vector<int>& c) {
  std::sort(c.begin(), c.end(), [](int a, int b) { return abs(a) != abs(b) ? abs(a) < abs(b) : a < b; });
  c.erase(std::unique(c.begin(), c.end()), c.end());
}

void add_targets(std::vector<std::string>& to, const std::vector<std::string>& from) {
  for (const std::string& t : from)
    if (std::find(to.begin(), to.end(), t) == to.end()) to.push_back(t);
}

}  // namespace

std::vector<SourcedClause> merge_clauses(const std::vector<SourcedClause>& clauses) {
  // Distinct clauses, in order of first appearance.
  std::vector<SourcedClause> distinct;
  std::map<std::vector<int>, size_t> index;
  for (SourcedClause c : clauses) {
    sort_by_variable(c.clause);
    auto [it, fresh] = index.emplace(c.clause, distinct.size());
    if (fresh)
      distinct.push_back(c);
    else
      add_targets(distinct[it->second].from, c.from);
  }
  // Shortest first: a clause can only be subsumed by a shorter one, which is then kept
  // already (or dropped for one shorter still, which subsumes both).
  std::vector<size_t> order(distinct.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return distinct[a].clause.size() < distinct[b].clause.size(); });
  std::map<int, std::vector<size_t>> occurs;  // literal: the kept clauses that hold it
  std::vector<char> kept(distinct.size(), 0);
  std::vector<size_t> seen_at(distinct.size(), (size_t)-1);  // the candidate last counted for
  std::vector<size_t> hits(distinct.size(), 0);
  for (size_t i : order) {
    const std::vector<int>& c = distinct[i].clause;
    // A kept clause all of whose literals are in c subsumes c.
    size_t subsumer = (size_t)-1;
    if (!c.empty() && occurs.count(0)) subsumer = occurs[0][0];  // the empty clause subsumes all
    for (int lit : c) {
      if (subsumer != (size_t)-1) break;
      auto it = occurs.find(lit);
      if (it == occurs.end()) continue;
      for (size_t k : it->second) {
        if (seen_at[k] != i) seen_at[k] = i, hits[k] = 0;
        if (++hits[k] == distinct[k].clause.size()) {
          subsumer = k;
          break;
        }
      }
    }
    if (subsumer != (size_t)-1) {
      add_targets(distinct[subsumer].from, distinct[i].from);
      continue;
    }
    kept[i] = 1;
    if (c.empty()) occurs[0].push_back(i);
    for (int lit : c) occurs[lit].push_back(i);
  }
  std::vector<SourcedClause> out;
  for (size_t i = 0; i < distinct.size(); i++)
    if (kept[i]) out.push_back(distinct[i]);
  return out;
}
