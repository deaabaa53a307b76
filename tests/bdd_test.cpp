// The BDD kernel and the quantification of a CNF: work that needs more slots than a kernel has,
// and gates substituted whatever the clause order.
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

// Work that needs more slots than the kernel has starts again on a kernel with twice as many,
// and reorderings keep the functions: the same function built again is the same node.
TEST(BddKernel, WorkThatRunsOutOfSlotsStartsAgainWithMore) {
  std::vector<int> slots_tried;
  double count = 0;
  with_kernel(BddLimits{}, [&](BddKernel& k) {
    slots_tried.push_back(bdd_varnum());
    bdd f = paired_or(k);
    std::vector<bdd> built;
    for (int round = 0; round < 3; round++) {
      int lo = 65 + 60 * round, hi = lo + 59;  // past the 64 slots of the first kernel, and the 128 of the second
      built.push_back(random_cnf(k, lo - 30, hi, 40, 7 + round));
      bdd_reorder(BDD_REORDER_SIFT);
      for (int r = 0; r <= round; r++) EXPECT_EQ(random_cnf(k, 65 + 60 * r - 30, 65 + 60 * r + 59, 40, 7 + r), built[r]);
    }
    EXPECT_EQ(paired_or(k), f);
    count = bdd_satcountln(f) - (bdd_varnum() - 64);
  });
  EXPECT_EQ(slots_tried, (std::vector<int>{64, 128, 256}));
  // Assignments of the 64 paired variables with some pair all true: 4^32 - 3^32.
  EXPECT_NEAR(count, std::log2(std::pow(4.0, 32) - std::pow(3.0, 32)), 1e-9);
  // A kernel refuses a variable past its slots.
  BddKernel k(BddLimits{});
  for (int v = 1; v <= 64; v++) k.slot_for(v);
  try {
    k.slot_for(65);
    ADD_FAILURE() << "no BddAbort";
  } catch (const BddAbort& a) {
    EXPECT_EQ(a.cause, BddAbort::Cause::Slots);
  }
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
    with_kernel(BddLimits{}, [&](BddKernel& k) {
      bdd q = exists_cnf(k, lits, is_free);
      // ∃x[g_n ↔ x_1 ∧ ... ∧ x_n] holds for both values of g_n.
      EXPECT_EQ(q, bddtrue);
      // Every gate was substituted: the inputs alone took slots, not one per gate as well.
      EXPECT_LE(bdd_varnum(), 256);
    });
  }
}

// Random 3-CNF: clauses of three distinct variables of 1..n with random signs, from a fixed seed.
std::vector<std::vector<int>> random_3cnf(int n, int clauses, unsigned seed) {
  std::vector<std::vector<int>> cs;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  while ((int)cs.size() < clauses) {
    std::vector<int> c;
    while (c.size() < 3) {
      int v = 1 + (int)((next() >> 8) % (unsigned)n);
      if (std::none_of(c.begin(), c.end(), [v](int l) { return std::abs(l) == v; })) c.push_back(next() >> 16 & 1 ? v : -v);
    }
    cs.push_back(c);
  }
  return cs;
}

// Whether the clauses have a model that agrees with y (over the free variables), by BDDs of the
// clauses that y leaves open.
bool satisfiable_under(BddKernel& k, const std::vector<std::vector<int>>& cs, const std::vector<int>& y) {
  bdd f = bddtrue;
  for (const std::vector<int>& c : cs) {
    std::vector<int> open;
    bool satisfied = false;
    for (int l : c) {
      if (std::find(y.begin(), y.end(), l) != y.end()) satisfied = true;
      if (std::find(y.begin(), y.end(), -l) == y.end()) open.push_back(l);
    }
    if (!satisfied) f &= clause_bdd(k, open);
  }
  return f != bddfalse;
}

// Random 3-CNF of 36 variables and 144 clauses, every other variable free: in the clauses' order
// nearly every variable stays live to the end, and that conjunction passed 20,000 nodes in use
// on each of these seeds (0.1 to 0.25 s each); taking out one variable after another stays
// below. Q is checked at every one of its models (each extends to a model of the clauses) and
// at random assignments of the free variables (Q holds exactly where the clauses have a model).
TEST(ExistsCnf, RandomCnfIsEliminatedOneVariableAfterAnother) {
  const int n = 36;
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::vector<std::vector<int>> cs = random_3cnf(n, 4 * n, seed);
    std::vector<LITS> lits(cs.begin(), cs.end());
    std::vector<char> is_free(n + 1, 0);
    for (int v = 1; v <= n; v += 2) is_free[v] = 1;
    with_kernel(BddLimits{}, [&](BddKernel& k) {
      k.set_soft_limit(20000, nullptr);
      bdd q = exists_cnf(k, lits, is_free);
      k.set_soft_limit(0, nullptr);
      auto in_q = [&](const std::vector<int>& y) {
        bdd point = bddtrue;
        for (int l : y) point &= l > 0 ? bdd_ithvar(k.slot_of(l)) : bdd_nithvar(k.slot_of(-l));
        return (q & point) != bddfalse;
      };
      // Every model of Q (up to 64 of them).
      std::vector<int> free_slots;
      for (int v = 1; v <= n; v += 2) free_slots.push_back(k.slot_for(v));
      bdd free_set = bdd_makeset(free_slots.data(), (int)free_slots.size());
      int models = 0;
      for (bdd rest = q; rest != bddfalse && models < 64; models++) {
        bdd one = bdd_satoneset(rest, free_set, bddfalse);  // a whole assignment of the free variables
        std::vector<int> y;
        for (int v = 1; v <= n; v += 2) y.push_back((one & bdd_ithvar(k.slot_of(v))) != bddfalse ? v : -v);
        EXPECT_TRUE(satisfiable_under(k, cs, y));
        rest &= !one;
      }
      EXPECT_GT(models, 0);
      unsigned r = seed;
      for (int sample = 0; sample < 200; sample++) {
        std::vector<int> y;
        for (int v = 1; v <= n; v += 2) y.push_back((r = r * 1103515245u + 12345u) >> 16 & 1 ? v : -v);
        EXPECT_EQ(in_q(y), satisfiable_under(k, cs, y));
      }
    });
  }
}

}  // namespace
