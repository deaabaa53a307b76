// The whole flow through the binaries on the hand-written circuits: vorbix-aig builds the
// problem, vorbix solves it, vorbix-check verifies it, vorbix-aig explains the solution and
// finds its invariants. The properties are compared, as sets of allowed states, with the ones
// derived by hand.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "tests/aig/case_name.h"
#include "tests/aig/flow_util.h"
#include "tests/test_util.h"

namespace {

const std::string kData = AIG_DATA_DIR;

struct Flow {
  const char* what;
  std::string file;
  int frames;
  std::vector<std::string> latches;
  std::set<std::string> reachable;  // the states the solution allows
  std::set<std::string> invariant;  // the states the inductive properties allow
};
void PrintTo(const Flow& c, std::ostream* os) { *os << c.what; }

class HandWritten : public testing::TestWithParam<Flow> {};

TEST_P(HandWritten, ExplainedPropertiesAndInvariantsAreTheDerivedOnes) {
  const Flow& f = GetParam();
  TempDir dir;
  std::string circuit = kData + "/" + f.file;
  RunResult b = run_aig({"p", circuit, "--frames", std::to_string(f.frames)}, dir.path());
  ASSERT_EQ(b.status, 0) << b.err;
  RunResult v = run_vorbix({"p"}, dir.path());
  ASSERT_EQ(v.status, 0) << v.out;
  RunResult check = run_program({VORBIX_CHECK_BIN, "p"}, dir.path());
  ASSERT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out, "verified\n");

  RunResult e = run_aig({"--explain", "p"}, dir.path());
  ASSERT_EQ(e.status, 0) << e.err;
  std::vector<std::string> props = lines(e.out);
  ASSERT_FALSE(props.empty());
  std::string count = props.back();
  props.pop_back();
  EXPECT_EQ(count, std::to_string(props.size()) + (props.size() == 1 ? " property" : " properties"));
  EXPECT_EQ(allowed_states(props, f.latches), f.reachable) << e.out;

  RunResult ind = run_aig({"--inductive", "p", circuit}, dir.path());
  ASSERT_EQ(ind.status, 0) << ind.err;
  std::vector<std::string> verdicts = lines(ind.out);
  ASSERT_EQ(verdicts.size(), props.size() + 1) << ind.out;
  std::vector<std::string> invariants;
  for (size_t i = 0; i < props.size(); i++) {
    const std::string& line = verdicts[i];
    EXPECT_EQ(line.substr(15), props[i]) << "the same properties in the same order";
    if (line.rfind("invariant", 0) == 0) invariants.push_back(props[i]);
  }
  EXPECT_EQ(verdicts.back(), std::to_string(invariants.size()) + " of " + std::to_string(props.size()) +
                                 " properties form the largest inductive invariant");
  EXPECT_EQ(allowed_states(invariants, f.latches), f.invariant) << ind.out;
}

// States are written latch by latch in file order. The counter steps c1 c0 through 00, 01,
// 10 (so "c0 c1" reads 00, 10, 01); the shift register moves d -> r0 -> r1 -> r2 from
// r0 = 0, r1 = 1 (r2 uninitialised); the FIFO's latches are v0 v1 ovf.
const std::vector<std::string> kCounter{"c0", "c1"}, kShift{"r0", "r1", "r2"}, kFifo{"v0", "v1", "ovf"};
const std::set<std::string> kAny2 = all_but(2, {}), kAny3 = all_but(3, {});
const std::set<std::string> kNotV1WithoutV0 = all_but(3, {"010", "011"});

const Flow kFlows[] = {
    {"counter after one step", "counter.aag", 1, kCounter, {"00", "10"}, kAny2},
    {"counter never reaches 11", "counter.aag", 2, kCounter, all_but(2, {"11"}), all_but(2, {"11"})},
    {"shift register one step", "shift.aag", 1, kShift, {"001", "101"}, kAny3},
    {"shift register two steps", "shift.aag", 2, kShift, {"000", "100", "010", "110"}, kAny3},
    {"shift register forgets its reset", "shift.aag", 3, kShift, kAny3, kAny3},
    {"fifo after one push", "fifo.aag", 1, kFifo, {"000", "100"}, kAny3},
    {"fifo full, no overflow yet", "fifo.aag", 2, kFifo, {"000", "100", "110"}, kNotV1WithoutV0},
    {"fifo overflows once full", "fifo.aag", 3, kFifo, {"000", "100", "110", "111"}, kNotV1WithoutV0},
    // The constraint !(en & c1) holds in every frame: the counter stops at c1 c0 = 10.
    {"counter of four reaches 11", "counter4.aag", 3, kCounter, kAny2, kAny2},
    {"constrained counter never reaches 11", "counter4_limited.aag", 3, kCounter, all_but(2, {"11"}),
     all_but(2, {"11"})},
    {"constrained counter after two steps", "counter4_limited.aag", 2, kCounter, {"00", "10", "01"},
     all_but(2, {"11"})},
};

INSTANTIATE_TEST_SUITE_P(Circuits, HandWritten, testing::ValuesIn(kFlows), case_name<Flow>);

TEST(AigCommand, MapNamesTheLatchesAndTheFreedInputsAndOutputs) {
  TempDir dir;
  RunResult r =
      run_aig({"p", kData + "/fifo.aag", "--frames", "2", "--free-inputs", "--free-outputs"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> map = lines(read_file(dir.file("p.map")));
  ASSERT_EQ(map.size(), 7u);  // a comment, 3 latches, 2 inputs, 1 output
  std::vector<std::string> what;
  std::string vars;
  for (size_t i = 1; i < map.size(); i++) {
    std::istringstream in(map[i]);
    std::string var, rest;
    in >> var;
    std::getline(in, rest);
    what.push_back(rest);
    vars += (vars.empty() ? "" : " ") + var;
  }
  EXPECT_EQ(vars + "\n", read_file(dir.file("p.txt"))) << "one map line per free variable, in order";
  std::multiset<std::string> got(what.begin(), what.end());
  std::multiset<std::string> want{" latch 0 v0",   " latch 1 v1",  " latch 2 ovf",
                                  " input 0 push", " input 1 pop", " output 0 overflow"};
  EXPECT_EQ(got, want);

  // Clauses that speak of inputs or outputs are no properties of the state.
  ASSERT_EQ(run_vorbix({"p"}, dir.path()).status, 0);
  RunResult ind = run_aig({"--inductive", "p", kData + "/fifo.aag"}, dir.path());
  ASSERT_EQ(ind.status, 0) << ind.err;
  int not_state = 0;
  for (const std::string& line : lines(ind.out)) {
    bool port = line.find("push") != std::string::npos || line.find("pop") != std::string::npos ||
                line.find("overflow") != std::string::npos;
    EXPECT_EQ(port, line.rfind("not a state", 0) == 0) << line;
    not_state += port;
  }
  EXPECT_GT(not_state, 0) << ind.out;
}

TEST(AigCommand, LatchesByNameOrIndexPickTheSameResetClauses) {
  TempDir dir;
  const std::string shift = kData + "/shift.aag";
  auto targets = [&](const std::string& list) {
    RunResult r = run_aig({"p", shift, "--frames", "1", "--latches", list}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    return read_file(dir.file("p.clauses"));
  };
  std::string all = targets("r0,r1");
  EXPECT_EQ(targets("r1"), targets("1"));
  EXPECT_EQ(targets("r1,1"), targets("1"));
  EXPECT_NE(targets("r0"), targets("r1"));
  RunResult r = run_aig({"p", shift, "--frames", "1"}, dir.path());
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(read_file(dir.file("p.clauses")), all) << "by default every reset clause is a target";
  EXPECT_EQ(lines(all).size(), 1u);
  std::istringstream in(all);
  int a = -1, b = -1;
  in >> a >> b;
  EXPECT_TRUE(in && a != b) << "two latches with a reset value, two targets";
}

// A file with justice and fairness sections gives the problem of the same circuit without
// them, and says on standard error what it left out.
TEST(AigCommand, LivenessSectionsAreLeftOutWithANote) {
  TempDir dir;
  RunResult live = run_aig({"l", kData + "/counter_live.aag", "--frames", "2"}, dir.path());
  ASSERT_EQ(live.status, 0) << live.err;
  EXPECT_EQ(live.err, "note: " + kData +
                          "/counter_live.aag: 1 justice property and 1 fairness constraint left out (only "
                          "safety matters here)\n");
  RunResult plain = run_aig({"p", kData + "/counter.aag", "--frames", "2"}, dir.path());
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err, "");
  for (const char* ext : {".txt", ".clauses", ".map"})
    EXPECT_EQ(read_file(dir.file(std::string("l") + ext)), read_file(dir.file(std::string("p") + ext))) << ext;
  auto body = [&](const std::string& root) {
    std::string cnf = read_file(dir.file(root + ".cnf"));
    return cnf.substr(cnf.find('\n') + 1);  // after the comment that quotes the command
  };
  EXPECT_EQ(body("l"), body("p"));
}

struct BadCall {
  const char* what;
  std::vector<std::string> args;
  std::string err;  // a part of the message on standard error
};
void PrintTo(const BadCall& c, std::ostream* os) { *os << c.what; }

class AigCommandErrors : public testing::TestWithParam<BadCall> {};

TEST_P(AigCommandErrors, ExitWithStatusOneAndSayWhy) {
  const BadCall& c = GetParam();
  TempDir dir;
  dir.write("bad.aag", "aag 2 1 0 1 1\n2\n4\n4 5 2\n");
  dir.write("bad.map", "c CNF-variable latch|input|output index name\n12 latch\n");
  dir.write("nores.map", "5 latch 0 c0\n");
  dir.write("cnt.map", "25 latch 0 c0\n26 latch 1 c1\n");
  dir.write("cnt.res.cnf", "p cnf 26 1\n-25 -26 0\n");
  RunResult r = run_aig(c.args, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  EXPECT_FALSE(file_exists(dir.file("p.cnf")));
}

const BadCall kBadCalls[] = {
    {"frames missing", {"p", kData + "/counter.aag"}, "vorbix-aig: --frames K is required"},
    {"frames zero", {"p", kData + "/counter.aag", "--frames", "0"}, "bad frame count '0'"},
    {"unknown option",
     {"p", kData + "/counter.aag", "--frames", "1", "--fast"},
     "unknown or incomplete option '--fast'"},
    {"malformed circuit",
     {"p", "bad.aag", "--frames", "1"},
     "vorbix-aig: bad.aag:4: cycle in the and-gates: 4 -> 4"},
    {"missing circuit", {"p", "none.aag", "--frames", "1"}, "vorbix-aig: none.aag: cannot open"},
    {"unknown target",
     {"p", kData + "/shift.aag", "--frames", "1", "--latches", "r0,r7"},
     "--latches: no latch is named or numbered 'r7'"},
    {"empty name in a list",
     {"p", kData + "/shift.aag", "--frames", "1", "--latches", "r0,"},
     "--latches: no latch is named or numbered ''"},
    {"uninitialised target",
     {"p", kData + "/shift.aag", "--frames", "1", "--latches", "2"},
     "--latches: latch '2' is uninitialised, so it has no reset clause"},
    {"targets is a count",
     {"p", kData + "/shift.aag", "--frames", "1", "--targets", "r0,r1"},
     "--targets wants a number from 0 to 2, not 'r0,r1'"},
    {"targets and latches",
     {"p", kData + "/shift.aag", "--frames", "1", "--targets", "1", "--latches", "r0"},
     "--targets and --latches exclude each other"},
    {"unknown free latch",
     {"p", kData + "/shift.aag", "--frames", "1", "--free-latches", "r9"},
     "--free-latches: no latch is named or numbered 'r9'"},
    {"inductive on a netlist",
     {"--inductive", "cnt", BENCH_DIR "/s27.bench"},
     "--inductive takes an AIGER circuit (.aag or .aig) or a Verilog design (.v or .sv), not " BENCH_DIR
     "/s27.bench"},
    {"explain without a problem", {"--explain", "p"}, "cannot open p.map"},
    {"inductive without a circuit", {"--inductive", "p"}, "--inductive takes ROOT and CIRCUIT"},
    {"malformed map",
     {"--explain", "bad"},
     "bad.map:2: expected \"VAR latch|input|output INDEX [NAME]\", got '12 latch'"},
    {"explain before solving", {"--explain", "nores"}, "cannot open nores.res.cnf (run vorbix nores first)"},
    {"map of another circuit",
     {"--inductive", "cnt", kData + "/fifo.aag"},
     "cnt.map names latch 0 'c0', which " + kData + "/fifo.aag does not have"},
};

INSTANTIATE_TEST_SUITE_P(Table, AigCommandErrors, testing::ValuesIn(kBadCalls), case_name<BadCall>);

// The flow of docs/circuits.md on the bundled circuit gives the figures it shows.
TEST(AigExample, DocumentedFlowOnS641) {
  TempDir dir;
  const std::string circuit = std::string(EXAMPLES_DIR) + "/s641.aig";
  RunResult b = run_aig({"s641", circuit, "--frames", "2"}, dir.path());
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(lines(b.out).at(0), circuit + ": 35 inputs, 19 latches, 24 outputs; 2 frames");
  EXPECT_EQ(lines(b.out).at(1),
            "wrote s641.cnf (569 variables, 1271 clauses), s641.txt (19 free variables), s641.clauses (19 "
            "targets), s641.map");
  ASSERT_EQ(run_vorbix({"s641"}, dir.path()).status, 0);
  RunResult e = run_aig({"--explain", "s641"}, dir.path());
  EXPECT_EQ(lines(e.out).back(), "10 properties");
  RunResult ind = run_aig({"--inductive", "s641", circuit}, dir.path());
  std::vector<std::string> v = lines(ind.out);
  ASSERT_EQ(v.size(), 11u) << ind.out;
  EXPECT_EQ(v[0], "invariant      !G78");
  EXPECT_EQ(v[9], "invariant      !G68");
  EXPECT_EQ(v[10], "2 of 10 properties form the largest inductive invariant");
}

// Both circuit tools read AIGER, .bench and Verilog through one front end: with the same options they
// write the very same problem and map (but for the comment line that quotes the command), and
// vorbix-aig --explain reads the answer to vorbix-gen's problem.
TEST(Flow, GeneratorAndAigBuildTheSameProblem) {
  const std::vector<std::string> options[] = {{}, {"--targets", "2", "--seed", "7"},
                                              {"--latches", "1", "--free-inputs", "--free-outputs"},
                                              {"--free-latches", "1,0"}};
  for (const std::string& path : {kData + "/s27.aig", kData + "/shift.aag", kData + "/fifo.aag",
                                  kData + "/counter4_limited.aag", std::string(BENCH_DIR "/s27.bench"),
                                  kData + "/counter.v"})
    for (const std::vector<std::string>& opts : options) {
      SCOPED_TRACE(path + " " + testing::PrintToString(opts));
      TempDir d;
      std::vector<std::string> aig{"a", path, "--frames", "2"}, gen{"bench", "g", path, "--frames", "2"};
      aig.insert(aig.end(), opts.begin(), opts.end());
      gen.insert(gen.end(), opts.begin(), opts.end());
      RunResult ra = run_aig(aig, d.path());
      ASSERT_EQ(ra.status, 0) << ra.err;
      std::vector<std::string> gen_argv{VORBIX_GEN_BIN};
      gen_argv.insert(gen_argv.end(), gen.begin(), gen.end());
      RunResult rg = run_program(gen_argv, d.path());
      ASSERT_EQ(rg.status, 0) << rg.err;
      auto body = [&](const std::string& root) {
        std::string cnf = read_file(d.file(root + ".cnf"));
        if (cnf.rfind("c ", 0) == 0) cnf = cnf.substr(cnf.find('\n') + 1);
        return cnf + "|" + read_file(d.file(root + ".txt")) + "|" + read_file(d.file(root + ".clauses"));
      };
      EXPECT_EQ(body("a"), body("g"));
      EXPECT_EQ(read_file(d.file("a.map")), read_file(d.file("g.map")));
      EXPECT_NE(read_file(d.file("g.txt")), "\n");
      ASSERT_EQ(run_vorbix({"g"}, d.path()).status, 0);
      RunResult check = run_program({VORBIX_CHECK_BIN, "g"}, d.path());
      EXPECT_EQ(check.out, "verified\n");
      RunResult e = run_aig({"--explain", "g"}, d.path());
      ASSERT_EQ(e.status, 0) << e.err;
      EXPECT_NE(e.out.find(" propert"), std::string::npos) << e.out;
    }
}

// A .bench netlist through vorbix-aig: the solution verifies, is explained in the latches'
// names, and allows every state that s27 reaches in one step from reset (it need not exclude
// the states that no step reaches from any state). By hand: G5' = G0 & !G6', G6' = G3 & !G1,
// G7' = G1 & !G2, so G5 G6 G7 reaches 000, 001, 010, 100 and 101.
TEST(Flow, AigReadsBenchNetlists) {
  TempDir d;
  RunResult b = run_aig({"p", BENCH_DIR "/s27.bench", "--frames", "1"}, d.path());
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(lines(b.out).at(0), BENCH_DIR "/s27.bench: 4 inputs, 3 latches, 1 output; 1 frame");
  ASSERT_EQ(run_vorbix({"p"}, d.path()).status, 0);
  EXPECT_EQ(run_program({VORBIX_CHECK_BIN, "p"}, d.path()).out, "verified\n");
  RunResult e = run_aig({"--explain", "p"}, d.path());
  ASSERT_EQ(e.status, 0) << e.err;
  std::vector<std::string> props = lines(e.out);
  props.pop_back();
  ASSERT_FALSE(props.empty());
  std::set<std::string> allowed = allowed_states(props, {"G5", "G6", "G7"});
  for (const char* reached : {"000", "001", "010", "100", "101"}) EXPECT_TRUE(allowed.count(reached)) << e.out;
  EXPECT_LT(allowed.size(), 8u) << "the reset state must matter";
}

// --free-latches keeps only the listed latches free: the solution speaks of them alone, and
// describes the projection of the reachable states onto them.
TEST(Flow, FreeLatchesNarrowTheFreeVariables) {
  TempDir d;
  const std::string fifo = kData + "/fifo.aag";
  RunResult b = run_aig({"p", fifo, "--frames", "2", "--free-latches", "v0,ovf"}, d.path());
  ASSERT_EQ(b.status, 0) << b.err;
  std::string txt = read_file(d.file("p.txt"));
  std::vector<std::string> map = lines(read_file(d.file("p.map")));
  ASSERT_EQ(map.size(), 3u);  // the comment, v0 and ovf
  EXPECT_NE(map[1].find(" latch 0 v0"), std::string::npos);
  EXPECT_NE(map[2].find(" latch 2 ovf"), std::string::npos);
  ASSERT_EQ(run_aig({"q", fifo, "--frames", "2", "--free-latches", "2,0,v0"}, d.path()).status, 0);
  EXPECT_EQ(read_file(d.file("q.txt")), txt) << "names and indices, in any order";
  ASSERT_EQ(run_aig({"r", fifo, "--frames", "2"}, d.path()).status, 0);
  EXPECT_EQ(lines(read_file(d.file("r.map"))).size(), 4u);

  ASSERT_EQ(run_vorbix({"p"}, d.path()).status, 0);
  EXPECT_EQ(run_program({VORBIX_CHECK_BIN, "p"}, d.path()).out, "verified\n");
  RunResult e = run_aig({"--explain", "p"}, d.path());
  std::vector<std::string> props = lines(e.out);
  props.pop_back();
  // Reachable in two steps (v0 v1 ovf): 000, 100, 110; on v0 ovf: 00 and 10.
  EXPECT_EQ(allowed_states(props, {"v0", "ovf"}), (std::set<std::string>{"00", "10"})) << e.out;
}

}  // namespace
