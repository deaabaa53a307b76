// Minato–Morreale's irredundant sum of products (see isop.h).
#include "engine/bdd/isop.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

namespace {

class Isop {
 public:
  explicit Isop(BddKernel& k) : k_(k) {}

  // The cover of [lower, upper] and its cubes (literals unsorted).
  struct Cover {
    bdd lower, upper;  // the key's BDDs, held so that their nodes are never reused for others
    bdd function;
    std::vector<CLAUSE> cubes;
  };
  const Cover& cover(const bdd& lower, const bdd& upper);

 private:
  BddKernel& k_;
  std::map<std::pair<int, int>, Cover> memo_;
  size_t calls_ = 0;
};

// The cofactor of f with the variable of slot set to value, when f's top variable is that one.
bdd cofactor(const bdd& f, int slot, bool value) {
  if (f == bddtrue || f == bddfalse || bdd_var(f) != slot) return f;
  return value ? bdd_high(f) : bdd_low(f);
}

const Isop::Cover& Isop::cover(const bdd& lower, const bdd& upper) {
  std::pair<int, int> key(lower.id(), upper.id());
  auto found = memo_.find(key);
  if (found != memo_.end()) return found->second;
  if (++calls_ % 1024 == 0) k_.poll();
  Cover c{lower, upper, bddfalse, {}};
  if (lower == bddfalse) {
    return memo_.emplace(key, std::move(c)).first->second;
  }
  if (upper == bddtrue) {
    c.function = bddtrue;
    c.cubes.emplace_back();
    return memo_.emplace(key, std::move(c)).first->second;
  }
  // Neither is constant here: lower is not false, and upper, above it, is not true.
  int slot = bdd_var2level(bdd_var(lower)) <= bdd_var2level(bdd_var(upper)) ? bdd_var(lower) : bdd_var(upper);
  bdd l0 = cofactor(lower, slot, false), l1 = cofactor(lower, slot, true);
  bdd u0 = cofactor(upper, slot, false), u1 = cofactor(upper, slot, true);
  // The cubes that need the variable false, those that need it true, then the rest.
  // (The memo's entries stay where they are as it grows, so the references hold.)
  const Cover& c0 = cover(l0 & !u1, u0);
  const Cover& c1 = cover(l1 & !u0, u1);
  const Cover& cs = cover((l0 & !c0.function) | (l1 & !c1.function), u0 & u1);
  int v = k_.var_of(slot);
  c.function = (bdd_nithvar(slot) & c0.function) | (bdd_ithvar(slot) & c1.function) | cs.function;
  c.cubes.reserve(c0.cubes.size() + c1.cubes.size() + cs.cubes.size());
  for (const Cover* part : {&c0, &c1})
    for (const CLAUSE& cube : part->cubes) {
      c.cubes.push_back(cube);
      c.cubes.back().push_back(part == &c0 ? -v : v);
    }
  c.cubes.insert(c.cubes.end(), cs.cubes.begin(), cs.cubes.end());
  return memo_.emplace(key, std::move(c)).first->second;
}

}  // namespace

std::vector<CLAUSE> isop_cubes(BddKernel& k, const bdd& lower, const bdd& upper) {
  bdd_disable_reorder();
  std::vector<CLAUSE> cubes = Isop(k).cover(lower, upper).cubes;
  bdd_enable_reorder();
  for (CLAUSE& cube : cubes) std::sort(cube.begin(), cube.end(), [](int a, int b) { return std::abs(a) < std::abs(b); });
  return cubes;
}
