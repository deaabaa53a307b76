// The largest inductive subset on the hand-written circuits, whose invariants are known.
#include "tools/aig/inductive.h"

#include <gtest/gtest.h>

#include "tests/aig/case_name.h"
#include "tools/circuit/aiger.h"

namespace {

using V = Verdict;

// The path is built by appends: g++ 12 warns falsely (-Warray-bounds) on the inlined
// concatenation of a literal and a string here.
Netlist circuit(const std::string& name) {
  std::string path = AIG_DATA_DIR;
  path += '/';
  path += name;
  return read_aiger(path);
}

// Latch literals by latch index: on(i) says latch i is 1, off(i) that it is 0.
int on(int i) { return i + 1; }
int off(int i) { return -i - 1; }

struct Case {
  const char* what;
  const char* file;
  std::vector<StateClause> clauses;
  std::vector<V> expected;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class Inductive : public testing::TestWithParam<Case> {};

TEST_P(Inductive, SeparatesInvariantsFromTheRest) {
  const Case& c = GetParam();
  EXPECT_EQ(largest_inductive(circuit(c.file), c.clauses), c.expected) << c.what;
}

// counter: latches c0 = 0, c1 = 1. shift: r0 = 0 (reset 0), r1 = 1 (reset 1), r2 = 2
// (uninitialised). fifo: v0 = 0, v1 = 1, ovf = 2.
const Case kCases[] = {
    {"the counter never reaches 11", "counter.aag", {{off(0), off(1)}}, {V::Invariant}},
    {"c1 stays 0 only for a while", "counter.aag", {{off(1)}}, {V::NotPreserved}},
    {"an invariant stays when another clause falls",
     "counter.aag",
     {{off(0), off(1)}, {off(1)}},
     {V::Invariant, V::NotPreserved}},
    {"r1 resets to 1", "shift.aag", {{off(1)}, {on(1)}}, {V::NotInitial, V::NotPreserved}},
    {"an uninitialised latch satisfies nothing initially",
     "shift.aag",
     {{on(2)}, {off(2)}},
     {V::NotInitial, V::NotInitial}},
    {"a tautology holds everywhere", "shift.aag", {{on(2), off(2)}}, {V::Invariant}},
    {"the fifo's wrong claim and its true invariant",
     "fifo.aag",
     {{off(2)}, {on(0), off(1)}},
     {V::NotPreserved, V::Invariant}},
    // "never overflow" is preserved while v1 stays 0; once "v1 stays 0" falls, so does it.
    {"a clause loses the support of a dropped one",
     "fifo.aag",
     {{off(2)}, {off(1)}},
     {V::NotPreserved, V::NotPreserved}},
    {"no clauses", "fifo.aag", {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Circuits, Inductive, testing::ValuesIn(kCases), case_name<Case>);

}  // namespace
