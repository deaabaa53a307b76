// The cut of the subspace engine: a smallest set of quantified variables between the targets'
// variables (the sources) and the free variables, or the reason there is none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "engine/subspace/cut.h"

namespace {

struct CutCase {
  const char* name;
  std::vector<std::vector<int>> clauses;
  std::vector<int> sources;
  std::vector<int> free_vars;
  size_t max_size;
  Cut::Kind kind;
  std::vector<int> vars;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class Cuts : public testing::TestWithParam<CutCase> {};

TEST_P(Cuts, Found) {
  const CutCase& c = GetParam();
  DNF clauses;
  int num_vars = 0;
  for (const std::vector<int>& cl : c.clauses) {
    clauses.push_back(cl);
    for (int l : cl) num_vars = std::max(num_vars, std::abs(l));
  }
  // Each source is the variable of a unit target clause, which joins no variables.
  std::vector<int> targets;
  for (int v : c.sources) {
    targets.push_back((int)clauses.size());
    clauses.push_back(std::vector<int>{-v});
  }
  std::vector<char> quant(num_vars, 1);
  for (int v : c.free_vars) quant[v - 1] = 0;
  Cut cut = separating_cut(clauses, targets, quant, num_vars, c.max_size);
  EXPECT_EQ(cut.kind, c.kind);
  EXPECT_EQ(cut.vars, c.vars);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Cuts,
    testing::Values(
        // 1 - 2 - 3 - 4 with 2 - 5 - 4 beside: every path passes 2, the cut nearest the source.
        CutCase{"chain", {{1, -2}, {2, 3}, {-3, 4}, {2, -5}, {5, -4}}, {1}, {4}, 10, Cut::Kind::Found, {2}},
        // Two disjoint paths 1-2-4 and 1-3-4 need both middle variables.
        CutCase{"two_paths", {{1, 2}, {-2, 4}, {-1, 3}, {3, -4}}, {1}, {4}, 10, Cut::Kind::Found, {2, 3}},
        CutCase{"two_paths_over_limit", {{1, 2}, {-2, 4}, {-1, 3}, {3, -4}}, {1}, {4}, 1, Cut::Kind::None, {}},
        // A wide clause joins all its variables: the cut is its one quantified non-source.
        CutCase{"wide_clause", {{1, 2, 3}, {-3, 4}}, {1, 2}, {4}, 10, Cut::Kind::Found, {3}},
        CutCase{"source_next_to_free", {{1, 4}, {1, 2}}, {1}, {4}, 10, Cut::Kind::None, {}},
        CutCase{"source_free", {{1, 2}}, {1}, {1}, 10, Cut::Kind::None, {}},
        CutCase{"separated", {{1, 2}, {3, 4}}, {1}, {4}, 10, Cut::Kind::Separated, {}}),
    [](const testing::TestParamInfo<CutCase>& i) { return std::string(i.param.name); });

// The chain of cuts from the source outwards, each past the one before.
TEST(CutChain, LayersFromTheTargetOut) {
  struct Row {
    const char* name;
    std::vector<std::vector<int>> clauses;
    size_t max_size, max_cuts;
    std::vector<std::vector<int>> chain;
  };
  // Source 1, free 6: 1 - 2 - 3 - 4 - 6, with 3 - 5 - 6 beside past 3.
  const std::vector<std::vector<int>> ladder{{1, 2}, {-2, 3}, {3, -4}, {4, 6}, {-3, 5}, {5, -6}};
  for (const Row& row : {Row{"all", ladder, 10, 10, {{2}, {3}, {4, 5}}}, Row{"max_cuts", ladder, 10, 2, {{2}, {3}}},
                         Row{"max_size", ladder, 1, 10, {{2}, {3}}}}) {
    DNF clauses;
    for (const std::vector<int>& cl : row.clauses) clauses.push_back(cl);
    clauses.push_back(std::vector<int>{-1});  // the target, clause 6
    std::vector<char> quant(6, 1);
    quant[5] = 0;
    std::vector<std::vector<int>> got;
    for (const Cut& c : cut_chain(clauses, {6}, quant, 6, row.max_size, row.max_cuts)) {
      EXPECT_EQ(c.kind, Cut::Kind::Found) << row.name;
      got.push_back(c.vars);
    }
    EXPECT_EQ(got, row.chain) << row.name;
  }
}

// The variables reached from the sources through the clauses without entering blocked ones;
// true when a free variable is among them.
bool reaches_free(const DNF& clauses, const std::vector<int>& sources, const std::vector<char>& quant,
                  const std::vector<char>& blocked, std::vector<int>& reached) {
  std::vector<char> seen(quant.size() + 1, 0);
  reached = sources;
  for (int v : sources) seen[v] = 1;
  for (size_t i = 0; i < reached.size(); i++) {
    int u = reached[i];
    if (quant[u - 1] == 0) return true;
    for (LITS cls : clauses) {
      if (std::none_of(cls.begin(), cls.end(), [u](int l) { return std::abs(l) == u; })) continue;
      for (int l : cls) {
        int w = std::abs(l);
        if (!seen[w] && !blocked[w]) seen[w] = 1, reached.push_back(w);
      }
    }
  }
  return false;
}

// On random small formulas (every ball holds the whole formula, so one maximum flow decides),
// the cut is the smallest set of quantified variables, sources excluded, that keeps the free
// ones out of reach, and of those the one with the fewest variables before it: the nearest
// the sources. Every subset is tried.
TEST(CutSearch, SmallestAndNearestOnRandomFormulas) {
  std::mt19937 rng(7);
  const int n = 11;
  for (int round = 0; round < 400; round++) {
    DNF clauses;
    int num_clauses = 8 + (int)(rng() % 14);
    for (int c = 0; c < num_clauses; c++) {
      std::vector<int> cl;
      for (int k = 0, size = 2 + (int)(rng() % 2); k < size; k++) {
        int v = 3 + (int)(rng() % (n - 2));  // 1 and 2 are the sources, met through clauses
        if (std::find(cl.begin(), cl.end(), v) == cl.end() && std::find(cl.begin(), cl.end(), -v) == cl.end())
          cl.push_back(rng() % 2 ? v : -v);
      }
      if (c < 3) cl.push_back(c == 1 ? -2 : 1);
      clauses.push_back(cl);
    }
    std::vector<int> sources{1, 2}, targets;
    for (int v : sources) {
      targets.push_back((int)clauses.size());
      clauses.push_back(std::vector<int>{-v});
    }
    std::vector<char> quant(n, 1);
    quant[n - 1] = quant[n - 2] = 0;  // 10 and 11 free
    size_t max_size = 1 + rng() % 4;
    Cut cut = separating_cut(clauses, targets, quant, n, max_size);

    std::vector<char> none(n + 1, 0);
    std::vector<int> reached;
    if (!reaches_free(clauses, sources, quant, none, reached)) {
      EXPECT_EQ(cut.kind, Cut::Kind::Separated) << round;
      continue;
    }
    // The candidates: quantified variables other than the sources.
    std::vector<int> cand;
    for (int v = 3; v <= n; v++)
      if (quant[v - 1]) cand.push_back(v);
    std::vector<int> best;
    size_t best_size = SIZE_MAX, best_reach = SIZE_MAX;
    for (uint32_t mask = 0; mask < (1u << cand.size()); mask++) {
      std::vector<int> set;
      std::vector<char> blocked(n + 1, 0);
      for (size_t i = 0; i < cand.size(); i++)
        if (mask >> i & 1) set.push_back(cand[i]), blocked[cand[i]] = 1;
      if (set.size() > best_size || reaches_free(clauses, sources, quant, blocked, reached)) continue;
      if (set.size() < best_size || reached.size() < best_reach) best = set, best_size = set.size(), best_reach = reached.size();
    }
    if (best_size == SIZE_MAX || best_size > max_size) {
      EXPECT_EQ(cut.kind, Cut::Kind::None) << round;
    } else {
      EXPECT_EQ(cut.kind, Cut::Kind::Found) << round;
      EXPECT_EQ(cut.vars, best) << round;
    }
  }
}

}  // namespace

// The cut search asks keep_going as it goes, and ends with Stopped once it says stop, before
// the search is done: on a long ladder (width 3, the source at one end, the one free variable
// at the other, so that every ball's flow exceeds max_size 1 until it holds the whole ladder).
TEST(CutSearch, StopsWhenAsked) {
  const int width = 3, length = 5000;
  auto var = [](int i, int j) { return i * width + j + 1; };
  DNF clauses;
  for (int i = 0; i + 1 < length; i++)
    for (int j = 0; j < width; j++)
      for (int k : {j, (j + 1) % width}) clauses.push_back(std::vector<int>{-var(i, j), var(i + 1, k)});
  int target = (int)clauses.size();
  clauses.push_back(std::vector<int>{var(0, 0)});
  int num_vars = width * length;
  std::vector<char> quant(num_vars, 1);
  quant[var(length - 1, 0) - 1] = 0;
  for (int calls_allowed : {0, 3}) {
    int calls = 0;
    CutOptions options;
    options.keep_going = [&] { return calls++ < calls_allowed; };
    Cut cut = separating_cut(clauses, {target}, quant, num_vars, 1, options);
    EXPECT_EQ(cut.kind, Cut::Kind::Stopped) << calls_allowed;
    EXPECT_EQ(calls, calls_allowed + 1);
    std::vector<Cut> chain = cut_chain(clauses, {target}, quant, num_vars, 1, 10, options);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain.back().kind, Cut::Kind::Stopped);
  }
  // Unstopped, the same search ends: every cut has two variables or more, the nearest the
  // source two on the first step.
  CutOptions go;
  go.keep_going = [] { return true; };
  EXPECT_EQ(separating_cut(clauses, {target}, quant, num_vars, 1, go).kind, Cut::Kind::None);
  EXPECT_EQ(separating_cut(clauses, {target}, quant, num_vars, 2, go).vars,
            (std::vector<int>{var(1, 0), var(1, 1)}));
}
