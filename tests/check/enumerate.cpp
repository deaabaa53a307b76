/*
 * Answers questions about small problems by brute force, with assignments and clauses held as bit
 * masks. The constructor tries each assignment against the non-target clauses, then the targets,
 * and keeps the models plus two tables indexed by the free variables' bits. The queries read only
 * these results, after turning the clauses they are given into masks.
 */
#include "tests/check/enumerate.h"

#include <cstdlib>
#include <stdexcept>

namespace {

// A clause as the masks of its positive and its negative variables.
struct Masks {
  uint32_t pos = 0, neg = 0;
  bool holds(uint32_t a) const { return ((a & pos) | (~a & neg)) != 0; }
};

Masks masks(LITS clause) {
  Masks m;
  for (int l : clause) (l > 0 ? m.pos : m.neg) |= 1u << (std::abs(l) - 1);
  return m;
}

bool all_hold(const std::vector<Masks>& cs, uint32_t a) {
  for (const Masks& m : cs)
    if (!m.holds(a)) return false;
  return true;
}

}  // namespace

Enumerated::Enumerated(const Problem& p) {
  if (p.num_vars > 16) throw std::invalid_argument("too many variables to enumerate");
  for (int v : p.free_vars) free_mask_ |= 1u << (v - 1);
  std::vector<char> is_target(p.clauses.size(), 0);
  for (int t : p.targets) is_target[t] = 1;
  std::vector<Masks> h, g;
  for (size_t i = 0; i < p.clauses.size(); i++) (is_target[i] ? g : h).push_back(masks(p.clauses[i]));
  uint32_t n = 1u << p.num_vars;
  ex_f_.assign(n, 0);
  ex_h_.assign(n, 0);
  for (uint32_t a = 0; a < n; a++) {
    if (!all_hold(h, a)) continue;
    ex_h_[a & free_mask_] = 1;
    if (!all_hold(g, a)) continue;
    ex_f_[a & free_mask_] = 1;
    models_.push_back(a);
  }
}

bool Enumerated::implies(const std::vector<int>& clause) const {
  Masks m = masks(clause);
  for (uint32_t a : models_)
    if (!m.holds(a)) return false;
  return true;
}

int Enumerated::differences(const Clauses& s) const {
  std::vector<Masks> sm;
  for (const std::vector<int>& c : s) sm.push_back(masks(c));
  int diffs = 0;
  // Steps down through the subsets of free_mask_: for 0b101, y is 5, 4, 1, 0. The loop must end at
  // zero from inside, since 0 - 1 wraps around and would start again at the full mask.
  for (uint32_t y = free_mask_;; y = (y - 1) & free_mask_) {
    bool rhs = ex_h_[y] && all_hold(sm, y);
    diffs += rhs != (ex_f_[y] != 0);
    if (y == 0) break;
  }
  return diffs;
}

bool Enumerated::is_counterexample(const std::vector<int>& y_lits, const Clauses& s) const {
  uint32_t y = 0, seen = 0;
  for (int l : y_lits) {
    if (l == 0 || std::abs(l) > 16) return false;
    seen |= 1u << (std::abs(l) - 1);
    if (l > 0) y |= 1u << (l - 1);
  }
  // A free variable left out, or a variable that is not free, makes y no counterexample.
  if (seen != free_mask_) return false;
  std::vector<Masks> sm;
  for (const std::vector<int>& c : s) sm.push_back(masks(c));
  return all_hold(sm, y) && ex_h_[y] && !ex_f_[y];
}
