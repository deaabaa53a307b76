#include "tools/gen/random_cnf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tools/gen/rng.h"

namespace {

void require(bool ok, const std::string& what) {
  if (!ok) throw std::invalid_argument(what);
}

void validate(const RandomSpec& s) {
  require(s.vars >= 0, "the number of variables is negative");
  require(s.clauses >= 0, "the number of clauses is negative");
  require(s.min_width >= 1 && s.min_width <= s.max_width, "the clause width range is empty or below 1");
  require(s.clauses == 0 || s.max_width <= s.vars,
          "clauses of width " + std::to_string(s.max_width) + " need at least as many variables");
  require(s.free_fraction >= 0 && s.free_fraction <= 1, "the free fraction is outside 0 to 1");
  require(s.targets >= 0 && s.targets <= s.clauses, "the number of targets is outside 0 to the number of clauses");
  require(!s.implied_targets || s.targets == 0 || s.targets < s.clauses,
          "implied targets need at least one non-target clause");
}

// A clause of width distinct variables with random signs; with negative, one random literal
// of a clause that came out all positive is negated.
std::vector<int> random_clause(Rng& rng, int vars, int width, bool negative) {
  std::vector<int> c = rng.sample(vars, width);
  for (int& l : c) l = rng.coin() ? l + 1 : -(l + 1);
  if (negative && std::all_of(c.begin(), c.end(), [](int l) { return l > 0; })) c[rng.below(c.size())] *= -1;
  return c;
}

// Replaces every target by a copy of a random non-target clause widened by one literal of
// a variable it lacks (when it has them all, the copy stays as it is), so that the other
// clauses imply it.
void imply_targets(Rng& rng, int num_vars, const CLAUSE& targets, std::vector<CLAUSE>& clauses) {
  std::vector<char> is_target(clauses.size(), 0);
  for (int t : targets) is_target[t] = 1;
  std::vector<int> others;
  for (size_t i = 0; i < clauses.size(); i++)
    if (!is_target[i]) others.push_back((int)i);
  for (int t : targets) {
    CLAUSE c = clauses[others[rng.below(others.size())]];
    if ((int)c.size() < num_vars) {
      int v;
      do v = rng.between(1, num_vars);
      while (std::any_of(c.begin(), c.end(), [v](int l) { return std::abs(l) == v; }));
      c.push_back(rng.coin() ? v : -v);
    }
    clauses[t] = c;
  }
}

}  // namespace

Problem random_problem(const RandomSpec& s) {
  validate(s);
  Rng rng(s.seed);
  Problem p;
  p.num_vars = s.vars;
  int num_free = (int)std::lround(s.free_fraction * s.vars);
  for (int v : rng.sample(s.vars, num_free)) p.free_vars.push_back(v + 1);
  std::sort(p.free_vars.begin(), p.free_vars.end());
  // Built as separate lists first, since implied targets replace clauses in place.
  std::vector<CLAUSE> clauses;
  for (int i = 0; i < s.clauses; i++) clauses.push_back(random_clause(rng, s.vars, rng.between(s.min_width, s.max_width), s.negative_literal));
  p.targets = rng.sample(s.clauses, s.targets);
  std::sort(p.targets.begin(), p.targets.end());
  if (s.implied_targets) imply_targets(rng, p.num_vars, p.targets, clauses);
  for (const CLAUSE& c : clauses) p.clauses.push_back(c);
  return p;
}
