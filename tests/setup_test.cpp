// Loading and set-up of the problem record.
#include <gtest/gtest.h>

#include "engine/record.h"
#include "tests/test_util.h"

namespace {


TEST(Setup, TargetsInFileOrderRepeatsOnce) {
  Vorbix vx;
  load_problem(vx, "p cnf 3 3\n1 0\n2 0\n3 0\n", "", "2 0 2");
  // Indices count clauses from 0, so 2 and 0 pick [3] and [1]; the result follows the order of the
  // formula, not of the index list.
  EXPECT_EQ(dnf_text(vx.target_clauses), "[1][3]");
  EXPECT_EQ(dnf_text(vx.other_clauses), "[2]");
}

TEST(Setup, IndicesOutsideTheClausesSelectNothing) {
  Vorbix vx;
  // With three clauses the valid indices are 0 to 2, so 3 is just past the end.
  load_problem(vx, "p cnf 3 3\n1 0\n2 0\n3 0\n", "", "3 -1");
  EXPECT_EQ(dnf_text(vx.target_clauses), "");
  EXPECT_EQ(dnf_text(vx.other_clauses), "[1][2][3]");
}

TEST(Setup, IndexCountsStoredClausesOnly) {
  Vorbix vx;
  testing::internal::CaptureStderr();
  // The middle clause holds both 1 and -1 and is dropped on loading, so index 1 means [-2].
  load_problem(vx, "p cnf 3 3\n1 2 0\n1 -1 3 0\n-2 0\n", "", "1");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(dnf_text(vx.target_clauses), "[-2]");
  EXPECT_EQ(dnf_text(vx.other_clauses), "[1 2]");
}

TEST(Setup, QuantFlags) {
  Vorbix vx;
  load_problem(vx, "p cnf 4 1\n1 0\n", "4 2 4", "");
  // Entry v - 1 belongs to variable v: the free variables 2 and 4 get 0, and listing 4 twice
  // changes nothing.
  EXPECT_EQ(vx.quant_flags, (std::vector<char>{1, 0, 1, 0}));
  Vorbix all_quantified;
  load_problem(all_quantified, "p cnf 3 1\n1 0\n", "", "");
  EXPECT_EQ(all_quantified.quant_flags, (std::vector<char>{1, 1, 1}));
}

TEST(Setup, OccurrenceLists) {
  Vorbix vx;
  load_problem(vx, "p cnf 3 2\n1 -2 0\n2 3 0\n", "", "");
  EXPECT_EQ(dnf_text(vx.pos_occs), "[0][1][1]");
  EXPECT_EQ(dnf_text(vx.neg_occs), "[][0][]");
  EXPECT_EQ(vx.num_rem_pnts + vx.num_unrem_pnts + vx.num_new_clauses, 0);
}

TEST(Setup, OccurrenceListsAscendingAcrossManyClauses) {
  Vorbix vx;
  load_problem(vx, "p cnf 2 4\n-1 2 0\n1 0\n-2 -1 0\n1 2 0\n", "", "");
  EXPECT_EQ(dnf_text(vx.pos_occs), "[1 3][0 3]");
  EXPECT_EQ(dnf_text(vx.neg_occs), "[0 2][2]");
}

// The lists equal those of a plain per-literal append, for a formula of many variables, with
// repeated variables inside clauses too.
TEST(Setup, OccurrenceListsAsPerLiteralAppend) {
  const int nv = 10000;
  uint64_t state = 12345;
  auto next = [&state](uint64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The high bits are taken because the low bits of a generator modulo 2^64 repeat after short
    // periods.
    return (state >> 33) % n;
  };
  DNF clauses;
  for (int i = 0; i < 30000; i++) {
    CLAUSE c;
    for (int k = (int)next(5); k >= 0; k--) {
      int v = 1 + (int)next(nv);
      c.push_back(next(2) ? v : -v);
    }
    clauses.push_back(c);
  }
  // A literal that occurs twice in a clause adds its index twice here, so the lists under test
  // must repeat it too.
  std::vector<std::vector<int>> neg(nv), pos(nv);
  for (size_t i = 0; i < clauses.size(); i++)
    for (int l : clauses[i]) (l < 0 ? neg[-l - 1] : pos[l - 1]).push_back((int)i);
  DNF neg_occs(std::vector<int>(), std::vector<size_t>(nv + 1, 0));
  DNF pos_occs(std::vector<int>(), std::vector<size_t>(nv + 1, 0));
  initialize_cube_vects(clauses, neg_occs, pos_occs);
  // The sizes are asserted first, since the loop below indexes both results up to nv - 1.
  ASSERT_EQ(neg_occs.size(), (size_t)nv);
  ASSERT_EQ(pos_occs.size(), (size_t)nv);
  for (int v = 0; v < nv; v++) {
    ASSERT_EQ(CLAUSE(neg_occs[v].begin(), neg_occs[v].end()), neg[v]) << -(v + 1);
    ASSERT_EQ(CLAUSE(pos_occs[v].begin(), pos_occs[v].end()), pos[v]) << v + 1;
  }
}

TEST(Setup, NoVariables) {
  Vorbix vx;
  load_problem(vx, "p cnf 0 0\n", "", "");
  EXPECT_TRUE(vx.quant_flags.empty());
  EXPECT_TRUE(vx.neg_occs.empty());
  EXPECT_TRUE(vx.pos_occs.empty());
  EXPECT_EQ(vx.glob_slvr->nVars(), 0);
}

TEST(Setup, GlobalSolverHoldsWholeFormula) {
  Vorbix vx;
  load_problem(vx, "p cnf 2 2\n1 2 0\n-1 0\n", "", "0");
  EXPECT_EQ(vx.glob_slvr->nVars(), 2);
  Minisat::vec<Mlit> assumps;
  assumps.push(Minisat::mkLit(1, true));  // 2 false: the target clause (1 2) is falsified
  // Without (1 2), setting both variables false would satisfy the rest, so this shows that target
  // clauses are in the solver too.
  EXPECT_FALSE(vx.glob_slvr->solve(assumps));
  EXPECT_TRUE(vx.glob_slvr->solve());
}

TEST(Setup, EmptyClauseMakesGlobalSolverUnsat) {
  Vorbix vx;
  // The lone 0 is the empty clause; (1 2) by itself is satisfiable, so the unsatisfiable answer
  // must come from it.
  load_problem(vx, "p cnf 2 2\n1 2 0\n0\n", "", "");
  EXPECT_FALSE(vx.glob_slvr->solve());
}

}  // namespace
