// The AIGER reader: what a well-formed file becomes, and the message for each malformed one.
#include "tools/circuit/aiger.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/aig/case_name.h"

namespace {

using Kind = Netlist::Kind;

// The signal that drives the fan-in or output s, seen through a Not: its index and whether
// the Not was there.
std::pair<int, bool> through_not(const Netlist& net, int s) {
  // Peels off one Not, no more. A Not without a fan-in makes at() throw, which fails the test
  // instead of reading past the end.
  if (net.signals[s].kind == Kind::Not) return {net.signals[s].ins.at(0), true};
  return {s, false};
}

// The header gives M=7, one input, two latches, one output and four and-gates. Literal 2*v is
// variable v and 2*v+1 its negation, so "4 9 0" is the latch of variable 2 with next state !8 and
// reset 0. The last line would be a bad symbol, as there is no input 9, but it comes after the "c"
// line and so must be ignored.
TEST(AigerRead, TextFileGivesOneSignalPerVariableAndSharedNots) {
  const std::string text =
      "aag 7 1 2 1 4\n"
      "2\n"
      "4 9 0\n"
      "6 14 6\n"
      "8\n"
      "8 4 6\n"
      "10 5 3\n"
      "12 4 2\n"
      "14 11 13\n"
      "i0 en\n"
      "l0 c0\n"
      "l1 c1\n"
      "o0 both\n"
      "c\n"
      "anything goes here\n"
      "i9 not a symbol\n";
  Netlist c = parse_aiger(text, "t.aag");
  const Netlist& n = c;
  // The sizes are asserted, not just expected, because the lines below index into these lists.
  ASSERT_EQ(n.inputs.size(), 1u);
  ASSERT_EQ(n.latches.size(), 2u);
  ASSERT_EQ(n.outputs.size(), 1u);
  EXPECT_EQ(n.signals[n.inputs[0]].name, "en");
  EXPECT_EQ(n.signals[n.latches[0]].name, "c0");
  EXPECT_EQ(n.signals[n.latches[1]].name, "c1");
  EXPECT_EQ(n.signals[n.latches[0]].reset, 0);
  EXPECT_EQ(n.signals[n.latches[1]].reset, -1);  // reset equal to its own literal
  EXPECT_EQ(c.output_names, std::vector<std::string>{"both"});
  // 1 input, 2 latches, 4 and-gates, and Nots over c0 (literal 9 = !gate 8 too), en, gate 10,
  // gate 12: the Not over each variable is made once.
  int ands = 0, nots = 0;
  for (const Netlist::Signal& s : n.signals) {
    ands += s.kind == Kind::And;
    nots += s.kind == Kind::Not;
    if (s.kind == Kind::And) {
      EXPECT_EQ(s.ins.size(), 2u);
    }
  }
  EXPECT_EQ(ands, 4);
  EXPECT_EQ(nots, 5);  // !8 (next of c0), !c0, !en, !10, !12
  // c0's next state is the negation of the output gate.
  auto [g, neg] = through_not(n, n.signals[n.latches[0]].ins.at(0));
  EXPECT_TRUE(neg);
  EXPECT_EQ(g, n.outputs[0]);
  EXPECT_EQ(n.signals[g].kind, Kind::And);
  // The fan-ins keep the file's order: "8 4 6" gives c0, then c1.
  EXPECT_EQ(n.signals[g].ins, (std::vector<int>{n.latches[0], n.latches[1]}));
  // c1's next state is gate 14, whose fan-ins are the Nots of gates 10 and 12.
  int g14 = n.signals[n.latches[1]].ins.at(0);
  // "14 11 13" has two odd literals, so both fan-ins must be Nots, each over an and-gate.
  for (int in : n.signals[g14].ins) {
    auto [inner, neg_in] = through_not(n, in);
    EXPECT_TRUE(neg_in);
    EXPECT_EQ(n.signals[inner].kind, Kind::And);
  }
}

TEST(AigerRead, OldHeaderLatchesResetToZeroAndConstantsBecomeSignals) {
  // "2 3" is a latch line without a reset value, and the three outputs are the literals 0, 1 and
  // 3. Literal 3 is also the latch's next state, so one Not has to serve both uses.
  Netlist c = parse_aiger("aag 1 0 1 3 0\n2 3\n0\n1\n3\n", "t.aag");
  const Netlist& n = c;
  EXPECT_EQ(n.signals[n.latches[0]].reset, 0);
  ASSERT_EQ(n.outputs.size(), 3u);
  EXPECT_EQ(n.signals[n.outputs[0]].kind, Kind::Const0);
  EXPECT_EQ(n.signals[n.outputs[1]].kind, Kind::Const1);
  EXPECT_EQ(n.outputs[2], n.signals[n.latches[0]].ins.at(0));  // one Not over the latch
  // Without a symbol table there is still one name per output, an empty one, so that output_names
  // stays in step with outputs.
  EXPECT_EQ(c.output_names, (std::vector<std::string>{"", "", ""}));
}

TEST(AigerRead, BadStatePropertiesFollowTheOutputs) {
  // The sixth count is the number of bad-state properties, here 1. Output literal 2 and bad-state
  // literal 3 land in one list, while their symbols count separately: o0 names entry 0 and b0
  // names entry 1.
  Netlist c = parse_aiger("aag 1 1 0 1 0 1\n2\n2\n3\no0 x\nb0 never x\n", "t.aag");
  ASSERT_EQ(c.outputs.size(), 2u);
  EXPECT_EQ(c.output_names, (std::vector<std::string>{"x", "never x"}));
  EXPECT_EQ(c.signals[c.outputs[1]].kind, Kind::Not);
}

// Invariant constraints (AIGER 1.9) follow the bad-state properties, in text and binary
// files alike; "c0 NAME" names one, a lone "c" still starts the comments.
TEST(AigerRead, InvariantConstraintsFollowTheBadStateProperties) {
  // The counts give one input, one latch, one bad-state property and two constraints. After the
  // latch line "4 2" come the property 5 (!latch) and then the constraints 3 (!input) and 4 (the
  // latch).
  Netlist t = parse_aiger("aag 2 1 1 0 0 1 2\n2\n4 2\n5\n3\n4\nc0 nonzero\nc\nfree text\n", "t.aag");
  // A binary file has no input lines and leaves out the latch's own literal, which follows from
  // its position: with one input, the first latch is 2*(1+1) = 4.
  Netlist b = parse_aiger("aig 2 1 1 0 0 1 2\n2\n5\n3\n4\nc0 nonzero\nc\n", "t.aig");  // latch 4, next 2
  for (const Netlist* n : {&t, &b}) {
    ASSERT_EQ(n->outputs.size(), 1u);  // the bad-state property !l
    ASSERT_EQ(n->constraints.size(), 2u);
    EXPECT_EQ(n->signals[n->constraints[0]].kind, Kind::Not);
    EXPECT_EQ(n->signals[n->constraints[0]].ins, std::vector<int>{n->inputs[0]});
    EXPECT_EQ(n->constraints[1], n->latches[0]);
    EXPECT_EQ(n->signals[n->outputs[0]].ins, std::vector<int>{n->latches[0]});
    EXPECT_EQ(n->signals[n->latches[0]].ins, std::vector<int>{n->inputs[0]});
  }
}

// Justice properties (a size line each, then their literals) and fairness constraints come
// after the invariant constraints; they are read, checked and left out, in text and binary
// files alike, and the and-gates after them are read as usual.
TEST(AigerRead, JusticeAndFairnessSectionsAreReadAndLeftOut) {
  // After the constraint 5 come both justice sizes, 2 and 1, before any justice literal; then 4
  // and 7 belong to property 0, 3 to property 1, and the 2 after them is the fairness constraint.
  // Miscounting here would make the gate line "6 4 2" be read as something else.
  Netlist t = parse_aiger("aag 3 1 1 0 1 0 1 2 1\n2\n4 6\n5\n2\n1\n4\n7\n3\n2\n6 4 2\nj0 p\nf0 q\n", "t.aag");
  // The two delta bytes follow the fairness line directly: gate 6 has fan-ins 6-2 = 4 and 4-2 = 2.
  Netlist b = parse_aiger("aig 3 1 1 0 1 0 1 2 1\n6\n5\n2\n1\n4\n7\n3\n2\n\x02\x02j1 p2\n", "t.aig");
  for (const Netlist* n : {&t, &b}) {
    EXPECT_EQ(n->skipped_justice, 2u);
    EXPECT_EQ(n->skipped_fairness, 1u);
    ASSERT_EQ(n->constraints.size(), 1u);
    EXPECT_EQ(n->signals[n->constraints[0]].ins, std::vector<int>{n->latches[0]});
    // Justice and fairness literals must not turn up among the outputs; only the skipped counts
    // tell of them.
    EXPECT_TRUE(n->outputs.empty());
    int next = n->signals[n->latches[0]].ins.at(0);
    EXPECT_EQ(n->signals[next].kind, Kind::And);
    EXPECT_EQ(n->signals[next].ins, (std::vector<int>{n->latches[0], n->inputs[0]}));
  }
}

// The same circuit, text and binary: 2 inputs, a latch with reset 1, and-gates
// 8 = !2 & 4... in binary order: gate 8 = 6 & 2 (deltas 2, 4), gate 10 = 9 & 5 (deltas 1, 4).
TEST(AigerRead, BinaryFileDecodesTheSameCircuitAsItsTextForm) {
  // The inputs take literals 2 and 4 and the latch 6, so the binary form drops the two input lines
  // and shortens "6 11 1" to "11 1". Its gates are deltas: 8-2 = 6 and 6-4 = 2, then 10-1 = 9 and
  // 9-4 = 5.
  const std::string text = "aag 5 2 1 1 2\n2\n4\n6 11 1\n10\n8 6 2\n10 9 5\nl0 q\n";
  const std::string binary = std::string("aig 5 2 1 1 2\n11 1\n10\n") + "\x02\x04\x01\x04" + "l0 q\n";
  Netlist t = parse_aiger(text, "t.aag"), b = parse_aiger(binary, "t.aig");
  // Asserted because the loop uses one index for both netlists. Comparing by index also demands
  // that both forms number their signals alike, Nots included, since ins holds such indices.
  ASSERT_EQ(t.num_signals(), b.num_signals());
  for (int i = 0; i < t.num_signals(); i++) {
    EXPECT_EQ(t.signals[i].kind, b.signals[i].kind) << i;
    EXPECT_EQ(t.signals[i].ins, b.signals[i].ins) << i;
    EXPECT_EQ(t.signals[i].name, b.signals[i].name) << i;
  }
  EXPECT_EQ(b.signals[b.latches[0]].reset, 1);
  EXPECT_EQ(t.outputs, b.outputs);
}

TEST(AigerRead, LongDeltasSpanSeveralBytes) {
  // 200 inputs, one gate 402 = 401 & 2: deltas 1 and 399 = 0x18f -> bytes 0x8f 0x03.
  std::string binary = std::string("aig 201 200 0 1 1\n402\n") + "\x01\x8f\x03";
  const Netlist& n = parse_aiger(binary, "t.aig");
  const Netlist::Signal& g = n.signals[n.outputs[0]];
  ASSERT_EQ(g.kind, Kind::And);
  auto [a, neg] = through_not(n, g.ins[0]);
  EXPECT_TRUE(neg);
  // Literal 401 is the negation of variable 200, the last input, at index 199; literal 2 is
  // variable 1, at index 0.
  EXPECT_EQ(a, n.inputs[199]);
  EXPECT_EQ(g.ins[1], n.inputs[0]);
}

// One row of the table below: a file's text and the exact error that reading it must give.
struct Malformed {
  const char* what;
  std::string text;
  std::string message;  // the whole message, from the file name on
};
// GoogleTest finds this overload by argument lookup and prints the row's short description in its
// reports instead of the raw bytes of the struct.
void PrintTo(const Malformed& c, std::ostream* os) { *os << c.what; }

class AigerMalformed : public testing::TestWithParam<Malformed> {};

TEST_P(AigerMalformed, GivesItsMessage) {
  const Malformed& m = GetParam();
  // rfind with position 0 matches at the start alone, so it works as a "starts with" test. Texts
  // that do not begin with "aig", among them the empty one and "aog", are read as f.aag, and the
  // expected messages begin with the name chosen here.
  const std::string name = m.text.rfind("aig", 0) == 0 ? "f.aig" : "f.aag";
  try {
    parse_aiger(m.text, name);
    // Reached when the parser accepts the text. An exception of another type is not caught here,
    // and GoogleTest reports it as a failure.
    FAIL() << "no error for " << m.what;
  } catch (const AigerError& e) {
    // The whole message is compared, so a change in wording or in a reported line or byte position
    // fails the row.
    EXPECT_EQ(std::string(e.what()), m.message) << m.what;
  }
}

// Text errors give a line counted from 1; a file that ends early is reported on the line after its
// last. Errors in the binary gates give a byte offset counted from 0: "aig 2 1 0 0 1" and its
// newline take 14 bytes, so the first delta is at byte 14. A delta out of range is reported at the
// start of its gate, even when the second one is wrong. The row with zero bytes passes the length
// 16 explicitly, as a plain C string would end at the first zero.
const Malformed kMalformed[] = {
    {"empty file", "", "f.aag:1: bad header: the file is empty"},
    {"wrong magic", "aog 1 1 0 0 0\n",
     "f.aag:1: bad header 'aog 1 1 0 0 0': expected \"aag\" or \"aig\" and the counts M I L O A [B C J F]"},
    {"too few counts", "aag 1 1 0\n",
     "f.aag:1: bad header: expected \"aag\" or \"aig\" and the counts M I L O A [B C J F], got 3 number(s)"},
    {"count not a number", "aag 1 x 0 0 0\n",
     "f.aag:1: bad header: 'x' is not an unsigned number (expected \"aag\" or \"aig\" and the counts M I L O "
     "A [B C J F])"},
    {"M below I + L + A", "aag 1 1 0 0 1\n2\n4 2 2\n",
     "f.aag:1: bad header: I + L + A = 2 exceeds the maximum variable index M=1"},
    {"binary M other than I + L + A", "aig 5 1 0 0 1\n",
     "f.aig:1: bad header: a binary file needs M = I + L + A, here M=5 and I + L + A = 2"},
    {"justice size missing", "aag 1 1 0 0 0 0 0 1 0\n2\n",
     "f.aag:3: unexpected end of file: expected justice property 0 of 1"},
    {"justice literal missing", "aag 1 1 0 0 0 0 0 1 0\n2\n2\n3\n",
     "f.aag:5: unexpected end of file: expected literal 1 of justice property 0"},
    {"justice literal out of range", "aag 1 1 0 0 0 0 0 1 0\n2\n1\n4\n",
     "f.aag:4: literal 4 out of range: the maximum literal is 2*M+1 = 3"},
    {"fairness over nothing", "aag 2 1 0 0 0 0 0 0 1\n2\n4\n",
     "f.aag:3: literal 4 uses variable 2, which nothing defines"},
    {"justice symbol past the end", "aag 1 1 0 0 0 0 0 1 0\n2\n1\n2\nj1 p\n",
     "f.aag:5: symbol for justice property 1, but the file has 1"},
    {"constraint missing", "aag 1 1 0 0 0 0 1\n2\n",
     "f.aag:3: unexpected end of file: expected invariant constraint 0 of 1"},
    {"constraint out of range", "aag 1 1 0 0 0 0 1\n2\n5\n",
     "f.aag:3: literal 5 out of range: the maximum literal is 2*M+1 = 3"},
    {"constraint over nothing", "aag 2 1 0 0 0 0 1\n2\n4\n",
     "f.aag:3: literal 4 uses variable 2, which nothing defines"},
    {"second constraint symbol", "aag 1 1 0 0 0 0 1\n2\n2\nc0 a\nc0 b\n",
     "f.aag:5: second symbol for invariant constraint 0"},
    {"negated input", "aag 1 1 0 0 0\n3\n", "f.aag:2: input literal 3 is negated; it must be even"},
    {"constant input", "aag 1 1 0 0 0\n0\n",
     "f.aag:2: input literal 0 is a constant; it must be an even literal from 2"},
    {"input out of range", "aag 1 1 0 0 0\n4\n",
     "f.aag:2: literal 4 out of range: the maximum literal is 2*M+1 = 3"},
    {"next state out of range", "aag 1 0 1 0 0\n2 4\n",
     "f.aag:2: literal 4 out of range: the maximum literal is 2*M+1 = 3"},
    {"output out of range", "aag 1 1 0 1 0\n2\n9\n",
     "f.aag:3: literal 9 out of range: the maximum literal is 2*M+1 = 3"},
    {"fan-in out of range", "aag 2 1 0 0 1\n2\n4 2 7\n",
     "f.aag:3: literal 7 out of range: the maximum literal is 2*M+1 = 5"},
    {"and-gate defined twice", "aag 3 1 0 1 2\n2\n6\n6 2 3\n6 3 2\n",
     "f.aag:5: and-gate 6 defined twice (first as an and-gate on line 4)"},
    {"and-gate over an input", "aag 2 1 0 0 1\n2\n2 3 3\n",
     "f.aag:3: and-gate literal 2 defined twice (first as an input on line 2)"},
    {"latch over an input", "aag 2 1 1 0 0\n2\n2 3\n",
     "f.aag:3: latch literal 2 defined twice (first as an input on line 2)"},
    {"undefined fan-in", "aag 3 1 0 1 1\n2\n4\n4 2 6\n",
     "f.aag:4: literal 6 uses variable 3, which nothing defines"},
    {"undefined output", "aag 3 1 0 1 0\n2\n7\n",
     "f.aag:3: literal 7 uses variable 3, which nothing defines"},
    {"cycle through two gates", "aag 3 1 0 1 2\n2\n4\n4 6 2\n6 5 2\n",
     "f.aag:4: cycle in the and-gates: 4 -> 6 -> 4"},
    {"gate feeding itself", "aag 2 1 0 1 1\n2\n4\n4 5 2\n", "f.aag:4: cycle in the and-gates: 4 -> 4"},
    {"bad reset", "aag 2 1 1 0 0\n2\n4 2 2\n",
     "f.aag:3: latch 4: reset value 2 must be 0, 1 or the latch literal 4"},
    {"binary bad reset", "aig 1 0 1 0 0\n2 3\n",
     "f.aig:2: latch 2: reset value 3 must be 0, 1 or the latch literal 2"},
    {"short latch line", "aag 1 0 1 0 0\n2\n",
     "f.aag:2: latch 0 of 1: expected the latch literal, its next-state literal [and reset], got 1 "
     "number(s)"},
    {"missing and-gate line", "aag 2 1 0 0 1\n2\n",
     "f.aag:3: unexpected end of file: expected and-gate 0 of 1"},
    {"missing latch line", "aig 2 0 2 0 0\n2\n", "f.aig:3: unexpected end of file: expected latch 1 of 2"},
    {"number too large", "aag 1 1 0 0 0\n99999999999999999999999\n",
     "f.aag:2: input 0 of 1: number 99999999999999999999999 is too large"},
    {"binary gate missing", "aig 2 1 0 0 1\n",
     "f.aig: byte 14: truncated binary delta encoding: the file ends inside and-gate 0 of 1 (literal 4)"},
    {"binary second delta missing", "aig 2 1 0 0 1\n\x02",
     "f.aig: byte 15: truncated binary delta encoding: the file ends inside and-gate 0 of 1 (literal 4)"},
    {"binary delta cut inside", "aig 2 1 0 0 1\n\x82",
     "f.aig: byte 14: truncated binary delta encoding: the file ends inside and-gate 0 of 1 (literal 4)"},
    {"binary first delta zero", std::string("aig 2 1 0 0 1\n\x00\x00", 16),
     "f.aig: byte 14: and-gate 4: first delta 0 out of range 1..4"},
    {"binary first delta too large", "aig 2 1 0 0 1\n\x05\x01",
     "f.aig: byte 14: and-gate 4: first delta 5 out of range 1..4"},
    {"binary second delta too large", "aig 2 1 0 0 1\n\x02\x03",
     "f.aig: byte 14: and-gate 4: second delta 3 exceeds the first fan-in 2"},
    {"binary delta over 32 bits", "aig 2 1 0 0 1\n\xff\xff\xff\xff\x7f",
     "f.aig: byte 14: and-gate 4: delta does not fit in 32 bits"},
    {"symbol position out of range", "aag 1 1 0 0 0\n2\ni1 x\n",
     "f.aag:3: symbol for input 1, but the file has 1"},
    {"symbol given twice", "aag 1 0 1 0 0\n2 3\nl0 x\nl0 y\n", "f.aag:4: second symbol for latch 0"},
    {"symbol without name", "aag 1 1 0 0 0\n2\ni0\n",
     "f.aag:3: bad symbol table line 'i0': expected a kind (i, l, o, b, c), a position and a name, or \"c\" to "
     "start the comments"},
    {"junk after the gates", "aag 1 1 0 0 0\n2\n2 2 2\n",
     "f.aag:3: bad symbol table line '2 2 2': expected a kind (i, l, o, b, c), a position and a name, or \"c\" "
     "to start the comments"},
    {"binary junk after the gates", "aig 2 1 0 0 1\n\x02\x02zz\n",
     "f.aig: byte 16: bad symbol table line 'zz': expected a kind (i, l, o, b, c), a position and a name, or "
     "\"c\" to start the comments"},
};

// Makes a separate test of each row, so one wrong message does not hide the others; the last
// argument supplies the tests' names.
INSTANTIATE_TEST_SUITE_P(Table, AigerMalformed, testing::ValuesIn(kMalformed), case_name<Malformed>);

// A chain of gates deeper than any call stack: the cycle check must not recurse per gate.
TEST(AigerRead, DeepGateChainIsAccepted) {
  // The header asks for one input, n gates and one output, so M is n + 1 and the output is literal
  // 2*(n+1) = 600002, the end of the chain.
  const int n = 300000;
  std::string text = "aag " + std::to_string(n + 1) + " 1 0 1 " + std::to_string(n) + "\n2\n" +
                     std::to_string(2 * (n + 1)) + "\n";
  // Gates run from the output back to the input: 600002 = 600000 & 2, and so on down to 4 = 2 & 2.
  // Each gate but the last thus uses one defined on a later line, so the reader must accept
  // forward references.
  for (int v = n + 1; v >= 2; v--) text += std::to_string(2 * v) + " " + std::to_string(2 * v - 2) + " 2\n";
  const Netlist& net = parse_aiger(text, "t.aag");
  // The n gates and the input, nothing more: no literal is odd or constant, so no Not or constant
  // signal is made.
  EXPECT_EQ(net.num_signals(), n + 1);
}

// When the file cannot be opened, the message has the path and the system's error text but no line
// or byte position, as nothing was read.
TEST(AigerRead, MissingFileNamesItself) {
  try {
    read_aiger("/nonexistent/x.aag");
    FAIL();
  } catch (const AigerError& e) {
    EXPECT_EQ(std::string(e.what()), "/nonexistent/x.aag: cannot open: No such file or directory");
  }
}

}  // namespace
