// The .bench reader and the unrolling of netlists into problems.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "tools/circuit/bench.h"
#include "tools/gen/rng.h"

namespace {

using Kind = Netlist::Kind;

Netlist parse(const std::string& text) {
  std::istringstream in(text);
  return parse_bench(in, "f.bench");
}

std::vector<std::string> names(const Netlist& net, const std::vector<int>& sigs) {
  std::vector<std::string> out;
  for (int s : sigs) out.push_back(net.signals[s].name);
  return out;
}

int find(const Netlist& net, const std::string& name) {
  for (int s = 0; s < net.num_signals(); s++)
    if (net.signals[s].name == name) return s;
  throw std::logic_error("no signal " + name);
}

TEST(Bench, ReadsS27) {
  Netlist net = read_bench(CIRCUIT_DIR "/s27.bench");
  EXPECT_EQ(net.num_signals(), 17);
  EXPECT_EQ(names(net, net.inputs), (std::vector<std::string>{"G0", "G1", "G2", "G3"}));
  EXPECT_EQ(names(net, net.outputs), (std::vector<std::string>{"G17"}));
  EXPECT_EQ(names(net, net.latches), (std::vector<std::string>{"G5", "G6", "G7"}));
  for (int l : net.latches) EXPECT_EQ(net.signals[l].reset, 0);
  EXPECT_EQ(names(net, net.signals[find(net, "G7")].ins), (std::vector<std::string>{"G13"}));
  const Netlist::Signal& g9 = net.signals[find(net, "G9")];
  EXPECT_EQ(g9.kind, Kind::Nand);
  EXPECT_EQ(names(net, g9.ins), (std::vector<std::string>{"G16", "G15"}));
  EXPECT_EQ(net.signals[find(net, "G14")].kind, Kind::Not);
  EXPECT_EQ(net.signals[find(net, "G12")].kind, Kind::Nor);
}

TEST(Bench, AcceptsCommentsAnyCaseAndUndefinedSignals) {
  Netlist net = parse(
      "# a header\n"
      "input(a)\n"
      "  INPUT( b )   # a comment after a statement\n"
      "\n"
      "OUTPUT(z)\n"
      "z = buff(y)\n"
      "y = Xnor(a,b , u)\n"
      "w = BUF(a)\n"
      "q = dff(z)\n");
  EXPECT_EQ(names(net, net.inputs), (std::vector<std::string>{"a", "b", "u"}));  // u is never defined
  EXPECT_EQ(names(net, net.latches), (std::vector<std::string>{"q"}));
  EXPECT_EQ(net.signals[find(net, "z")].kind, Kind::Buf);
  EXPECT_EQ(net.signals[find(net, "w")].kind, Kind::Buf);
  EXPECT_EQ(net.signals[find(net, "y")].kind, Kind::Xnor);
  EXPECT_EQ(names(net, net.signals[find(net, "y")].ins), (std::vector<std::string>{"a", "b", "u"}));
  EXPECT_EQ(net.signals[find(net, "u")].kind, Kind::Input);
}

TEST(Bench, LoopsThroughLatchesAreFine) {
  Netlist net = parse("q = DFF(n)\nn = NOT(q)\n");
  EXPECT_EQ(net.latches.size(), 1u);
  EXPECT_TRUE(net.inputs.empty());
}

struct Malformed {
  const char* text;
  const char* message;
};

void PrintTo(const Malformed& m, std::ostream* os) { *os << m.text; }

class BenchError : public testing::TestWithParam<Malformed> {};

TEST_P(BenchError, NamesFileLineAndFault) {
  try {
    parse(GetParam().text);
    FAIL() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BenchError,
    testing::Values(
        Malformed{"INPUT(a)\nb = FOO(a)\n", "f.bench:2: unknown gate type 'FOO'"},
        Malformed{"INPUT a\n", "f.bench:1: expected '(' after 'INPUT'"},
        Malformed{"INPUT(a\n", "f.bench:1: ')' is missing"},
        Malformed{"INPUT(a, b)\n", "f.bench:1: INPUT takes one signal, not 2"},
        Malformed{"b = AND(a b)\n", "f.bench:1: expected ',' or ')' after 'a', found 'b'"},
        Malformed{"b = AND(a,)\n", "f.bench:1: expected a signal name, found ')'"},
        Malformed{"b = \n", "f.bench:1: a signal name is missing at the end of the line"},
        Malformed{"b = NOT(a, c)\n", "f.bench:1: NOT takes one input, not 2"},
        Malformed{"\nb = dff()\n", "f.bench:2: DFF takes one input, not 0"},
        Malformed{"b = AND()\n", "f.bench:1: AND needs at least one input"},
        Malformed{"b = NOT(a) c\n", "f.bench:1: unexpected 'c' after ')'"},
        Malformed{"hello world\n", "f.bench:1: expected INPUT(...), OUTPUT(...) or NAME = GATE(...), found 'hello'"},
        Malformed{"INPUT(a)\n# x\nINPUT(a)\n", "f.bench:3: 'a' is defined twice (first on line 1)"},
        Malformed{"INPUT(a)\na = NOT(b)\n", "f.bench:2: 'a' is defined twice (first on line 1)"},
        Malformed{"OUTPUT(a)\nOUTPUT(a)\n", "f.bench:2: 'a' is listed as an output twice"},
        Malformed{"INPUT(a)\nb = AND(a, c)\nc = NOT(b)\n", "f.bench:2: the gates through 'b' form a loop"},
        Malformed{"b = NOT(b)\n", "f.bench:1: the gates through 'b' form a loop"}));

TEST(Bench, MissingFile) {
  EXPECT_THROW(read_bench("/nonexistent/x.bench"), std::runtime_error);
}

typedef std::vector<std::vector<int>> Clauses;

// The clauses of a problem as separate lists, to compare them with literal lists.
Clauses lists(const DNF& d) {
  Clauses cs;
  for (LITS c : d) cs.emplace_back(c.begin(), c.end());
  return cs;
}

Clauses sorted(Clauses cs) {
  for (auto& c : cs) std::sort(c.begin(), c.end());
  std::sort(cs.begin(), cs.end());
  return cs;
}

// a, o, q, n are variables 1 to 4 in frame 0 (5 to 8 in frame 1); q after the last frame
// follows them. o = NOT(q), n = XOR(a, q), q' = n, and q starts at 0.
const char* kTwoGates = "INPUT(a)\nOUTPUT(o)\nq = DFF(n)\nn = XOR(a, q)\no = NOT(q)\n";

TEST(Unroll, TwoGatesOneFrameByHand) {
  Unrolling u = unroll(parse(kTwoGates), UnrollOptions{});
  const Problem& p = u.problem;
  EXPECT_EQ(p.num_vars, 5);
  EXPECT_EQ(sorted(lists(p.clauses)), sorted({{-3},
                                       {2, 3}, {-2, -3},                                 // o = NOT(q)
                                       {-4, 1, 3}, {-4, -1, -3}, {4, -1, 3}, {4, 1, -3},  // n = XOR(a, q)
                                       {-5, 4}, {5, -4}}));                              // q' = n
  EXPECT_EQ(p.free_vars, std::vector<int>{5});
  ASSERT_EQ(p.targets.size(), 1u);
  EXPECT_EQ(lists(p.clauses)[p.targets[0]], std::vector<int>{-3});
  ASSERT_EQ(u.map.size(), 1u);
  EXPECT_EQ(u.map[0].var, 5);
  EXPECT_EQ(u.map[0].of, MapEntry::Of::Latch);
  EXPECT_EQ(u.map[0].index, 0);
  EXPECT_EQ(u.map[0].name, "q");
}

TEST(Unroll, TwoGatesTwoFramesByHand) {
  UnrollOptions opts;
  opts.frames = 2;
  opts.free_last_inputs = true;
  opts.free_last_outputs = true;
  Unrolling u = unroll(parse(kTwoGates), opts);
  const Problem& p = u.problem;
  EXPECT_EQ(p.num_vars, 9);
  EXPECT_EQ(sorted(lists(p.clauses)), sorted({{-3},
                                       {2, 3}, {-2, -3}, {-4, 1, 3}, {-4, -1, -3}, {4, -1, 3}, {4, 1, -3},
                                       {-7, 4}, {7, -4},  // q in frame 1 = n in frame 0
                                       {6, 7}, {-6, -7}, {-8, 5, 7}, {-8, -5, -7}, {8, -5, 7}, {8, 5, -7},
                                       {-9, 8}, {9, -8}}));
  EXPECT_EQ(p.free_vars, (std::vector<int>{5, 6, 9}));  // a and o of frame 1, q after it
  ASSERT_EQ(u.map.size(), 3u);
  EXPECT_EQ(label(u.map[0]), "a");
  EXPECT_EQ(u.map[0].of, MapEntry::Of::Input);
  EXPECT_EQ(label(u.map[1]), "o");
  EXPECT_EQ(u.map[1].of, MapEntry::Of::Output);
  EXPECT_EQ(label(u.map[2]), "q");
  EXPECT_EQ(u.map[2].of, MapEntry::Of::Latch);
}

// Unit propagation from the given literals to a fixed point; values by variable (1, -1,
// 0 unknown). False on a conflict.
bool propagate(const Clauses& cs, std::vector<int>& val) {
  for (bool changed = true; changed;) {
    changed = false;
    for (const std::vector<int>& c : cs) {
      int open = 0, last = 0;
      bool sat = false;
      for (int l : c) {
        int v = val[std::abs(l)] * (l > 0 ? 1 : -1);
        sat = sat || v > 0;
        if (v == 0) open++, last = l;
      }
      if (sat) continue;
      if (open == 0) return false;
      if (open == 1) {
        val[std::abs(last)] = last > 0 ? 1 : -1;
        changed = true;
      }
    }
  }
  return true;
}

// The netlist's own behaviour, gate by gate: the values of every signal in each frame, for
// the given input values (by frame, in input order), from the reset state.
std::vector<std::vector<bool>> simulate(const Netlist& net, const std::vector<std::vector<bool>>& inputs) {
  std::vector<bool> state;
  for (int l : net.latches) state.push_back(net.signals[l].reset == 1);
  std::vector<std::vector<bool>> frames;
  for (const std::vector<bool>& in : inputs) {
    std::vector<int> v(net.num_signals(), -1);
    for (size_t i = 0; i < net.inputs.size(); i++) v[net.inputs[i]] = in[i];
    for (size_t i = 0; i < net.latches.size(); i++) v[net.latches[i]] = state[i];
    std::function<bool(int)> eval = [&](int s) -> bool {
      if (v[s] >= 0) return v[s];
      const Netlist::Signal& g = net.signals[s];
      int ones = 0;
      for (int in : g.ins) ones += eval(in);
      int n = (int)g.ins.size();
      bool r = false;
      switch (g.kind) {
        case Kind::And: case Kind::Buf: r = ones == n; break;
        case Kind::Nand: case Kind::Not: r = ones != n; break;
        case Kind::Or: r = ones > 0; break;
        case Kind::Nor: r = ones == 0; break;
        case Kind::Xor: r = ones % 2 == 1; break;
        case Kind::Xnor: r = ones % 2 == 0; break;
        case Kind::Const1: r = true; break;
        default: break;
      }
      v[s] = r;
      return r;
    };
    std::vector<bool> values;
    for (int s = 0; s < net.num_signals(); s++) values.push_back(eval(s));
    for (size_t i = 0; i < net.latches.size(); i++) state[i] = values[net.signals[net.latches[i]].ins[0]];
    frames.push_back(values);
  }
  frames.push_back(state);  // the latches after the last frame
  return frames;
}

// Fixing the inputs of every frame, propagation alone must give every variable (so the
// problem has one model for them) and agree with the simulation on every signal and on
// the latches after the last frame.
void expect_unroll_matches_simulation(const Netlist& net, int frames, Rng& rng) {
  UnrollOptions opts;
  opts.frames = frames;
  Problem p = unroll(net, opts).problem;
  std::vector<std::vector<bool>> in(frames);
  std::vector<int> val(p.num_vars + 1, 0);
  int n = net.num_signals();
  for (int f = 0; f < frames; f++)
    for (size_t i = 0; i < net.inputs.size(); i++) {
      in[f].push_back(rng.coin());
      val[f * n + net.inputs[i] + 1] = in[f][i] ? 1 : -1;
    }
  ASSERT_TRUE(propagate(lists(p.clauses), val));
  for (int v = 1; v <= p.num_vars; v++) ASSERT_NE(val[v], 0) << "variable " << v << " is left open";
  std::vector<std::vector<bool>> sim = simulate(net, in);
  for (int f = 0; f < frames; f++)
    for (int s = 0; s < n; s++) ASSERT_EQ(val[f * n + s + 1] > 0, sim[f][s]) << "frame " << f << " " << net.signals[s].name;
  for (size_t i = 0; i < net.latches.size(); i++) EXPECT_EQ(val[frames * n + (int)i + 1] > 0, sim[frames][i]);
}

// A constraint is a unit clause in every frame: o = NOT(q) held in frames 0 and 1 keeps q at 0
// in both, which forces n = XOR(a, q) and so a to 0 in frame 0; frame 1's input stays open.
// With no latch left free, the problem has no free variables and an empty map.
TEST(Unroll, ConstraintsHoldInEveryFrame) {
  Netlist net = parse(kTwoGates);
  net.constraints = {find(net, "o")};
  UnrollOptions opts;
  opts.frames = 2;
  opts.free_latches = std::vector<int>{};
  Unrolling u = unroll(net, opts);
  const Clauses cs = lists(u.problem.clauses);
  EXPECT_EQ(std::count(cs.begin(), cs.end(), std::vector<int>{2}), 1);  // o of frame 0
  EXPECT_EQ(std::count(cs.begin(), cs.end(), std::vector<int>{6}), 1);  // o of frame 1
  std::vector<int> val(u.problem.num_vars + 1, 0);
  ASSERT_TRUE(propagate(cs, val));
  EXPECT_EQ(val[3], -1);
  EXPECT_EQ(val[7], -1);
  EXPECT_EQ(val[1], -1);
  EXPECT_EQ(val[5], 0);
  EXPECT_TRUE(u.problem.free_vars.empty());
  EXPECT_TRUE(u.map.empty());
  net.constraints = {net.num_signals()};
  EXPECT_THROW(unroll(net, opts), std::invalid_argument);
}

TEST(Unroll, EveryGateKindAndFanIn) {
  Netlist net = parse(
      "INPUT(a)\nINPUT(b)\nINPUT(c)\n"
      "g1 = AND(a)\ng2 = NAND(a, b, c)\ng3 = OR(b)\ng4 = NOR(a, b, c)\ng5 = XOR(a)\ng6 = XOR(a, b)\n"
      "g7 = XOR(a, b, c)\ng8 = XNOR(c)\ng9 = XNOR(a, c)\ng10 = XNOR(a, b, c)\ng11 = NOT(g10)\ng12 = BUF(g7)\n"
      "g13 = AND(a, a, b)\ng14 = XOR(a, a)\nq = DFF(g14)\n");
  Rng rng(1);
  for (int i = 0; i < 40; i++) expect_unroll_matches_simulation(net, 1, rng);
}

TEST(Unroll, RealNetlistsMatchTheirSimulation) {
  Rng rng(2);
  for (const char* name : {"s27", "s298", "s344"}) {
    SCOPED_TRACE(name);
    Netlist net = read_bench(std::string(CIRCUIT_DIR) + "/" + name + ".bench");
    for (int frames = 1; frames <= 3; frames++)
      for (int i = 0; i < 5; i++) expect_unroll_matches_simulation(net, frames, rng);
  }
}

// s27 from the reset state, worked out by hand: G5' = G0 ∧ ¬(G3 ∧ ¬G1), G6' = G3 ∧ ¬G1,
// G7' = G1 ∧ ¬G2.
TEST(Unroll, S27OneFrameByHand) {
  Netlist net = read_bench(CIRCUIT_DIR "/s27.bench");
  Problem p = unroll(net, UnrollOptions{}).problem;
  EXPECT_EQ(p.num_vars, 20);
  EXPECT_EQ(p.clauses.size(), 37u);  // 3 resets, 31 for the 10 gates, 6 for the latch links
  EXPECT_EQ(p.free_vars, (std::vector<int>{18, 19, 20}));
  ASSERT_EQ(p.targets, (std::vector<int>{0, 1, 2}));
  for (int i = 0; i < 3; i++) EXPECT_EQ(lists(p.clauses)[i], std::vector<int>{-(net.latches[i] + 1)});
  for (int bits = 0; bits < 16; bits++) {
    bool g[4];
    std::vector<int> val(p.num_vars + 1, 0);
    for (int i = 0; i < 4; i++) {
      g[i] = (bits >> i) & 1;
      val[find(net, std::string("G") += std::to_string(i)) + 1] = g[i] ? 1 : -1;
    }
    ASSERT_TRUE(propagate(lists(p.clauses), val));
    EXPECT_EQ(val[18] > 0, g[0] && !(g[3] && !g[1])) << bits;
    EXPECT_EQ(val[19] > 0, g[3] && !g[1]) << bits;
    EXPECT_EQ(val[20] > 0, g[1] && !g[2]) << bits;
  }
}

TEST(Unroll, ChosenTargetLatches) {
  Netlist net = read_bench(CIRCUIT_DIR "/s27.bench");
  UnrollOptions opts;
  opts.target_latches = std::vector<int>{2, 0, 2};
  Problem p = unroll(net, opts).problem;
  ASSERT_EQ(p.targets, (std::vector<int>{0, 2}));
  EXPECT_EQ(lists(p.clauses)[2], std::vector<int>{-(net.latches[2] + 1)});
}

// As an AIGER file may give them: constants, a latch that starts at 1 and one with no reset.
Netlist aiger_like() {
  Netlist net;
  net.signals = {{"c0", Kind::Const0, {}, 0}, {"c1", Kind::Const1, {}, 0}, {"l1", Kind::Latch, {3}, 1},
                 {"x", Kind::Xor, {1, 2, 0}, 0},  {"l2", Kind::Latch, {3}, -1}};
  net.latches = {2, 4};
  return net;
}

TEST(Unroll, ConstantsAndResetValues) {
  Netlist net = aiger_like();
  Problem p = unroll(net, UnrollOptions{}).problem;
  ASSERT_EQ(p.targets, std::vector<int>{0});  // l2 has no reset clause
  EXPECT_EQ(lists(p.clauses)[0], std::vector<int>{3});
  EXPECT_EQ(p.free_vars, (std::vector<int>{6, 7}));
  EXPECT_GT(p.num_vars, 7);  // the three-input XOR needs a fresh variable
  for (int l2 : {1, -1}) {
    std::vector<int> val(p.num_vars + 1, 0);
    val[5] = l2;
    ASSERT_TRUE(propagate(lists(p.clauses), val));
    EXPECT_EQ(val[4], -1);  // 1 xor 1 xor 0
    EXPECT_EQ(val[6], -1);
    EXPECT_EQ(val[7], -1);
  }
}

TEST(Unroll, RefusesBadOptionsAndBrokenNetlists) {
  Netlist net = aiger_like();
  UnrollOptions opts;
  opts.frames = 0;
  EXPECT_THROW(unroll(net, opts), std::invalid_argument);
  opts.frames = 1;
  opts.target_latches = std::vector<int>{2};
  EXPECT_THROW(unroll(net, opts), std::invalid_argument);
  opts.target_latches = std::vector<int>{1};  // l2 has no reset value
  EXPECT_THROW(unroll(net, opts), std::invalid_argument);
  opts.target_latches.reset();
  opts.free_latches = std::vector<int>{-1};
  EXPECT_THROW(unroll(net, opts), std::invalid_argument);
  opts.free_latches.reset();
  Netlist bad = net;
  bad.signals[3].ins.push_back(9);
  EXPECT_THROW(unroll(bad, opts), std::invalid_argument);
  bad = net;
  bad.signals[2].ins.clear();
  EXPECT_THROW(unroll(bad, opts), std::invalid_argument);
  bad = net;
  bad.latches = {2};
  EXPECT_THROW(unroll(bad, opts), std::invalid_argument);
  bad = net;
  bad.latches = {2, 3};
  EXPECT_THROW(unroll(bad, opts), std::invalid_argument);
}

}  // namespace
