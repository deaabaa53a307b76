// The cut of the subspace engine: a smallest set of quantified variables between the targets'
// variables (the sources) and the free variables, or the reason there is none.
#include <gtest/gtest.h>

#include "engine/subspace_cut.h"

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
  ClauseList clauses;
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

}  // namespace
