// The parts of vorbix-props that need no child process: merging by subsumption, register
// names and states, and reading ABC's verdicts.
#include <gtest/gtest.h>

#include "tools/circuit/aiger.h"
#include "tools/circuit/front_end.h"
#include "tools/problem/option_value.h"
#include "tools/props/merge.h"
#include "tools/props/prove.h"
#include "tools/props/selection.h"

namespace {

// Latches count[0..2] (reset 0), full (reset 0), wide[0..69] (uninitialised).
Netlist design() {
  std::string text = "aag 74 0 74 0 0\n";
  for (int i = 1; i <= 74; i++) text += std::to_string(2 * i) + " " + std::to_string(2 * i) + (i <= 4 ? " 0\n" : " " + std::to_string(2 * i) + "\n");
  for (int i = 0; i < 3; i++) text += "l" + std::to_string(i) + " count[" + std::to_string(i) + "]\n";
  text += "l3 full\n";
  for (int i = 0; i < 70; i++) text += "l" + std::to_string(4 + i) + " wide[" + std::to_string(i) + "]\n";
  return parse_aiger(text, "design.aag");
}

TEST(Merge, DuplicatesAndSubsumedClausesGoTheirTargetsKept) {
  std::vector<SourcedClause> in = {
      {{3, -1, 2}, {"a"}},  // subsumed by {-1, 2}
      {{2, -1}, {"b"}},
      {{-1, 2}, {"c"}},     // a duplicate of the one before, in another order
      {{4}, {"d"}},
      {{4, 5}, {"d"}},      // subsumed by {4}, same target
      {{1, 3}, {"e"}},      // not subsumed: shares a literal only
  };
  std::vector<SourcedClause> out = merge_clauses(in);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].clause, (std::vector<int>{-1, 2}));
  EXPECT_EQ(out[0].from, (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(out[1].clause, (std::vector<int>{4}));
  EXPECT_EQ(out[1].from, (std::vector<std::string>{"d"}));
  EXPECT_EQ(out[2].clause, (std::vector<int>{1, 3}));
}

TEST(Merge, TheEmptyClauseSubsumesEveryOther) {
  std::vector<SourcedClause> out = merge_clauses({{{1}, {"a"}}, {{}, {"b"}}, {{-2, 3}, {"c"}}});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(out[0].clause.empty());
  EXPECT_EQ(out[0].from, (std::vector<std::string>{"b", "a", "c"}));
}

TEST(Selection, RegistersBitsAndIndices) {
  Netlist net = design();
  EXPECT_EQ(select_latches(net, "latches", "count", false), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(select_latches(net, "latches", "full,count[1],3,1", false), (std::vector<int>{3, 1}));
  EXPECT_THROW(select_latches(net, "latches", "wide", true), OptionError);  // no reset values
  EXPECT_THROW(select_latches(net, "latches", "count[3]", false), OptionError);
  EXPECT_THROW(select_latches(net, "latches", "", false), OptionError);
}

TEST(Selection, StateValues) {
  Netlist net = design();
  struct Case {
    const char* text;
    std::vector<std::pair<int, int>> values;  // empty: an error
  };
  const Case cases[] = {
      {"count=4", {{0, 0}, {1, 0}, {2, 1}}},
      {"count=0b011,full=1", {{0, 1}, {1, 1}, {2, 0}, {3, 1}}},
      {"count[2]=1,3=0", {{2, 1}, {3, 0}}},
      {"count=0x7", {{0, 1}, {1, 1}, {2, 1}}},
      {"count=8", {}},
      {"full=2", {}},
      {"count=1,count[0]=0", {}},
      {"count=1,count[0]=1", {{0, 1}, {1, 0}, {2, 0}}},
      {"count", {}},
      {"count=0x", {}},
      {"count=12a", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.values.empty()) {
      EXPECT_THROW(parse_state(net, c.text), OptionError);
    } else {
      EXPECT_EQ(parse_state(net, c.text).values, c.values);
    }
  }
  // A value of 70 bits, past any machine word: bit 69 alone, and one bit too wide.
  PartialState s = parse_state(net, "wide=590295810358705651712");  // 2^69
  EXPECT_EQ(s.values.size(), 70u);
  EXPECT_EQ(s.values.back(), std::make_pair(73, 1));
  EXPECT_EQ(s.values.front(), std::make_pair(4, 0));
  EXPECT_THROW(parse_state(net, "wide=1180591620717411303424"), OptionError);  // 2^70
}

// A latch without a name is shown as "lI", as in an AIGER symbol table, and that label must
// select it again in both tools' latch lists and in a state; a named latch keeps its name only.
TEST(Selection, UnnamedLatchesByTheirLabels) {
  Netlist net = parse_aiger("aag 3 0 3 0 0\n2 2 0\n4 4 0\n6 6 0\nl1 mode\n", "labels.aag");
  EXPECT_EQ(latch_label(net, 0), "l0");
  EXPECT_EQ(latch_label(net, 1), "mode");
  EXPECT_EQ(select_latches(net, "latches", "l2,mode,l0", true), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(latch_list(net, "latches", "l2,1", true), (std::vector<int>{2, 1}));
  EXPECT_EQ(parse_state(net, "l2=1").values, (std::vector<std::pair<int, int>>{{2, 1}}));
  for (const char* wrong : {"l1", "l3", "l02", "l", "L0"}) {
    SCOPED_TRACE(wrong);
    EXPECT_THROW(select_latches(net, "latches", wrong, false), OptionError);
    EXPECT_THROW(latch_list(net, "latches", wrong, false), OptionError);
  }
}

TEST(Selection, ViolatesWhenEveryLiteralIsFalse) {
  Netlist net = design();
  PartialState s = parse_state(net, "count=4");
  EXPECT_TRUE(violates(s, {1, 2, -3}));
  EXPECT_FALSE(violates(s, {1, 2, 3}));
  EXPECT_FALSE(violates(s, {1, 4}));  // full is not given: some state agreeing with s has it 1
}

TEST(Prove, ReadsAbcVerdicts) {
  struct Case {
    const char* text;
    size_t n;
    bool readable;
    std::vector<std::optional<bool>> verdicts;
  };
  const Case cases[] = {
      {"Output 1 was asserted in frame 4\nProperties:  All = 3. Proved = 2. Disproved = 1. Undecided = 0.\n", 3, true,
       {true, false, true}},
      {"Timing out on output 0 in frame 1.\nProperties:  All = 2. Proved = 1. Disproved = 0. Undecided = 1.\n", 2, true,
       {std::nullopt, true}},
      // The counts disagree with the lines: nothing is taken as proved.
      {"Properties:  All = 2. Proved = 1. Disproved = 0. Undecided = 1.\n", 2, true, {std::nullopt, std::nullopt}},
      {"Output 0 was asserted in frame 2\n", 1, false, {false}},                        // no closing line
      {"Properties:  All = 3. Proved = 3. Disproved = 0. Undecided = 0.\n", 2, false, {}},  // another file
      {"Output 5 was asserted in frame 2\nProperties:  All = 2. Proved = 1. Disproved = 1. Undecided = 0.\n", 2, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::optional<bool>> v;
    EXPECT_EQ(read_pdr_output(c.text, c.n, v), c.readable);
    if (c.readable) {
      EXPECT_EQ(v, c.verdicts);
    }
  }
}

}  // namespace
