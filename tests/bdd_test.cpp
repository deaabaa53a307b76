// The BDD kernel and the quantification of a CNF: slots added after a reordering, and gates
// substituted whatever the clause order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/bdd/exists.h"
#include "engine/bdd/kernel.h"

namespace {

// OR over i < 32 of (x_i ∧ x_{i+32}) over the kernel's slots for CNF variables 1 to 64: pairs far
// apart in the first order, which sifting brings together.
bdd paired_or(BddKernel& k) {
  bdd f = bddfalse;
  for (int i = 1; i <= 32; i++) f |= bdd_ithvar(k.slot_for(i)) & bdd_ithvar(k.slot_for(i + 32));
  return f;
}

// The conjunction of random 3-clauses over CNF variables lo..hi, from a fixed seed.
bdd random_cnf(BddKernel& k, int lo, int hi, int clauses, unsigned seed) {
  bdd f = bddtrue;
  for (int c = 0; c < clauses; c++) {
    bdd clause = bddfalse;
    for (int j = 0; j < 3; j++) {
      seed = seed * 1103515245u + 12345u;
      int v = lo + (int)((seed >> 8) % (unsigned)(hi - lo + 1));
      clause |= (seed >> 4) & 1 ? bdd_ithvar(k.slot_for(v)) : bdd_nithvar(k.slot_for(v));
    }
    f &= clause;
  }
  return f;
}

// Slots added after reorderings, again and again: every BDD keeps its function and the node
// table stays canonical (the same function built again is the same node).
TEST(BddKernel, SlotsAddedAfterReorderingsKeepTheFunctions) {
  BddKernel k(BddLimits{});
  bdd f = paired_or(k);
  std::vector<bdd> built;
  for (int round = 0; round < 4; round++) {
    int lo = 65 + 60 * round, hi = lo + 59;  // past the slots there are: the kernel adds some
    built.push_back(random_cnf(k, lo - 30, hi, 40, 7 + round));
    bdd_reorder(BDD_REORDER_SIFT);
    for (int r = 0; r <= round; r++) EXPECT_EQ(random_cnf(k, 65 + 60 * r - 30, 65 + 60 * r + 59, 40, 7 + r), built[r]);
  }
  EXPECT_EQ(paired_or(k), f);
  // Assignments of the 64 paired variables with some pair all true: 4^32 - 3^32.
  double expected = std::pow(4.0, 32) - std::pow(3.0, 32);
  EXPECT_NEAR(bdd_satcountln(f) - (bdd_varnum() - 64), std::log2(expected), 1e-9);
}

// The Tseitin clauses of a chain of AND gates g_i = g_{i-1} ∧ x_i over inputs x_1..x_n, with the
// output g_n free: clauses of a gate before or after those of the gates it reads.
std::vector<std::vector<int>> chain_clauses(int n, bool reads_before_definitions) {
  // Variables: x_i = i, g_1 = x_1 needs no gate, g_i = n + i for i >= 2; g_1 is x_1.
  auto g = [n](int i) { return i == 1 ? 1 : n + i; };
  std::vector<std::vector<std::vector<int>>> gates;
  for (int i = 2; i <= n; i++)
    gates.push_back({{-g(i), g(i - 1)}, {-g(i), i}, {g(i), -g(i - 1), -i}});
  if (reads_before_definitions) std::reverse(gates.begin(), gates.end());
  std::vector<std::vector<int>> cs;
  for (const auto& gate : gates)
    for (const auto& c : gate) cs.push_back(c);
  return cs;
}

TEST(ExistsCnf, GatesReadBeforeTheirDefinitionAreSubstituted) {
  const int n = 200;
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "gates read before their definitions" : "gates defined first");
    std::vector<std::vector<int>> cs = chain_clauses(n, reversed);
    std::vector<LITS> lits(cs.begin(), cs.end());
    std::vector<char> is_free(2 * n + 1, 0);
    is_free[2 * n] = 1;  // g_n
    BddKernel k(BddLimits{});
    bdd q = exists_cnf(k, lits, is_free);
    // ∃x[g_n ↔ x_1 ∧ ... ∧ x_n] holds for both values of g_n.
    EXPECT_EQ(q, bddtrue);
    // Every gate was substituted: the inputs alone took slots, not one per gate as well.
    EXPECT_LE(bdd_varnum(), 256);
  }
}

}  // namespace
