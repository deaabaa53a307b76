// The shape of a problem (see shape.h).
#include "engine/auto/shape.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "engine/record.h"

namespace {

// Clauses longer than this are not looked at as a gate's: an AND of more inputs is rare in a
// circuit's clauses, and each literal costs a look-up per other literal.
const size_t kMaxGateWidth = 16;

uint64_t pair_key(int a, int b) {
  if (a > b) std::swap(a, b);
  return ((uint64_t)(uint32_t)a << 32) | (uint32_t)b;
}

// The variables v with a clause (l ∨ m1 ∨ ... ∨ mk), l a literal of v, such that every
// (¬l ∨ ¬mi) is a clause too: l ≡ ¬m1 ∧ ... ∧ ¬mk, an AND gate's output (or its negation).
size_t count_gates(const Vorbix& vx) {
  std::unordered_set<uint64_t> binary;
  for (LITS c : vx.all_clauses)
    if (c.size() == 2) binary.insert(pair_key(c[0], c[1]));
  std::vector<char> is_gate(vx.num_vars + 1, 0);
  for (LITS c : vx.all_clauses) {
    if (c.size() < 2 || c.size() > kMaxGateWidth) continue;
    for (int l : c) {
      int v = std::abs(l);
      if (is_gate[v] || vx.quant_flags[v - 1] == 0) continue;
      bool all = true;
      for (int m : c)
        if (m != l && !binary.count(pair_key(-l, -m))) {
          all = false;
          break;
        }
      if (all) is_gate[v] = 1;
    }
  }
  return (size_t)std::count(is_gate.begin(), is_gate.end(), 1);
}

}  // namespace

Shape shape_of(const Vorbix& vx) {
  Shape s;
  s.targets = vx.target_positions.size();
  s.free_vars = vx.free_list.size();
  s.clauses = vx.all_clauses.size();
  s.quantified = (size_t)std::max(vx.num_vars, 0) - s.free_vars;
  s.gates = count_gates(vx);
  return s;
}
