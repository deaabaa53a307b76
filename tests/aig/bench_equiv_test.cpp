// A circuit converted from .bench to binary AIGER gives the same problem as the .bench path:
// the converter restructures the gates, so the clauses differ, but the free variables, the
// targets and, with and without the targets, the formula projected onto the free variables
// (the states reachable in K steps, from reset or from anywhere) must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cadical.hpp>

#include "tools/circuit/aiger.h"
#include "tools/circuit/bench.h"
#include "tools/circuit/netlist.h"

namespace {

const std::string kData = AIG_DATA_DIR;
const std::string kBench = BENCH_DIR;  // the .bench netlists that the .aig fixtures come from

// Which assignments of the free variables (bit i: latch i after the last frame, the only
// free variables here) extend to a model of the problem's clauses, the targets left out
// when without_targets is set.
std::vector<bool> projection(const Unrolling& u, bool without_targets) {
  const Problem& p = u.problem;
  CaDiCaL::Solver s;
  std::vector<char> target(p.clauses.size(), 0);
  for (int t : p.targets) target[t] = 1;
  for (size_t i = 0; i < p.clauses.size(); i++) {
    if (without_targets && target[i]) continue;
    for (int l : p.clauses[i]) s.add(l);
    s.add(0);
  }
  std::vector<int> var_of_latch(u.map.size());
  for (const MapEntry& e : u.map) var_of_latch.at(e.index) = e.var;
  std::vector<bool> table(1u << var_of_latch.size());
  for (unsigned m = 0; m < table.size(); m++) {
    for (size_t i = 0; i < var_of_latch.size(); i++)
      s.assume(m >> i & 1 ? var_of_latch[i] : -var_of_latch[i]);
    table[m] = s.solve() == 10;
  }
  return table;
}

struct Conversion {
  const char* what;
  std::string circuit;  // the fixture's name without .bench or .aig
  int frames;
};
void PrintTo(const Conversion& c, std::ostream* os) { *os << c.what; }

class BenchAndAiger : public testing::TestWithParam<Conversion> {};

TEST_P(BenchAndAiger, GiveTheSameProblemUpToTheEncoding) {
  const Conversion& c = GetParam();
  Netlist bench = read_bench(kBench + "/" + c.circuit + ".bench");
  Netlist aig = read_aiger(kData + "/" + c.circuit + ".aig");
  ASSERT_EQ(bench.latches.size(), aig.latches.size());
  for (size_t i = 0; i < bench.latches.size(); i++)
    EXPECT_EQ(bench.signals[bench.latches[i]].name, aig.signals[aig.latches[i]].name) << "latch " << i;
  UnrollOptions opts;
  opts.frames = c.frames;
  Unrolling pb = unroll(bench, opts), pa = unroll(aig, opts);
  EXPECT_EQ(pb.problem.free_vars.size(), pa.problem.free_vars.size());
  EXPECT_EQ(pb.problem.targets.size(), pa.problem.targets.size());
  std::vector<bool> reached = projection(pb, false);
  EXPECT_EQ(reached, projection(pa, false)) << "states reachable from reset in " << c.frames << " steps";
  EXPECT_EQ(projection(pb, true), projection(pa, true)) << "states reachable from anywhere";
  EXPECT_NE(std::count(reached.begin(), reached.end(), true), (long)reached.size())
      << "the reset state must matter";
}

const Conversion kConversions[] = {
    {"s27 one frame", "s27", 1},
    {"s27 three frames", "s27", 3},
    {"s298 one frame", "s298", 1},
    {"s298 two frames", "s298", 2},
};

INSTANTIATE_TEST_SUITE_P(Iscas, BenchAndAiger, testing::ValuesIn(kConversions),
                         [](const testing::TestParamInfo<Conversion>& info) {
                           return info.param.circuit + "_" + std::to_string(info.param.frames) + "_frames";
                         });

}  // namespace
