// vorbix-aig --write-aiger: the solution's state clauses as AIGER bad-state properties, read
// back by the AIGER reader and decided by berkeley-abc's pdr: the inductive clauses are
// proved, clauses that some reachable state violates are refuted.
#include <gtest/gtest.h>

#include <regex>

#include "tests/aig/case_name.h"
#include "tests/aig/flow_util.h"
#include "tools/circuit/aiger.h"

namespace {

const std::string kData = AIG_DATA_DIR;

// What ABC's pdr says of every output of an AIGER file, its constraints folded in: the numbers of outputs proved and
// disproved, and the outputs asserted (disproved).
struct AbcVerdict {
  int proved = -1, disproved = -1, undecided = -1;
  std::set<int> asserted;
};

AbcVerdict abc_pdr(const std::string& aig) {
  RunResult r = run_program({BERKELEY_ABC, "-c", "read " + aig + "; fold; pdr -a"});
  AbcVerdict v;
  std::smatch m;
  std::regex counts("Proved = ([0-9]+)\\. Disproved = ([0-9]+)\\. Undecided = ([0-9]+)\\.");
  if (std::regex_search(r.out, m, counts))
    v.proved = std::stoi(m[1]), v.disproved = std::stoi(m[2]), v.undecided = std::stoi(m[3]);
  else
    ADD_FAILURE() << "no verdict from berkeley-abc on " << aig << ":\n" << r.out << r.err;
  std::regex asserted("Output ([0-9]+) was asserted");
  for (std::sregex_iterator it(r.out.begin(), r.out.end(), asserted), end; it != end; ++it)
    v.asserted.insert(std::stoi((*it)[1]));
  return v;
}

// Builds ROOT p from the circuit for K frames and solves it.
void solve(const TempDir& dir, const std::string& circuit, int frames) {
  ASSERT_EQ(run_aig({"p", circuit, "--frames", std::to_string(frames)}, dir.path()).status, 0);
  ASSERT_EQ(run_vorbix({"p"}, dir.path()).status, 0);
}

// The verdict words of --inductive, one per property.
std::vector<std::string> verdicts(const TempDir& dir, const std::string& circuit) {
  RunResult ind = run_aig({"--inductive", "p", circuit}, dir.path());
  EXPECT_EQ(ind.status, 0) << ind.err;
  std::vector<std::string> words;
  for (const std::string& line : lines(ind.out))
    if (line.find(" properties form ") == std::string::npos) words.push_back(line.substr(0, line.find("  ")));
  return words;
}

// s641 after two frames: --invariants writes the 2 inductive clauses of 10 and ABC proves
// them; of all 10, ABC refutes at least the one that fails at reset, and none it refutes is
// an invariant.
TEST(WriteAiger, AbcProvesTheInvariantsAndRefutesANonInitialClause) {
  TempDir dir;
  const std::string s641 = std::string(EXAMPLES_DIR) + "/s641.aig";
  solve(dir, s641, 2);
  std::vector<std::string> words = verdicts(dir, s641);
  ASSERT_EQ(words.size(), 10u);

  RunResult w = run_aig({"--write-aiger", "inv.aig", "p", s641, "--invariants"}, dir.path());
  ASSERT_EQ(w.status, 0) << w.err;
  EXPECT_EQ(w.out, "wrote inv.aig (2 bad-state properties)\n");
  AbcVerdict inv = abc_pdr(dir.file("inv.aig"));
  EXPECT_EQ(inv.proved, 2);
  EXPECT_EQ(inv.disproved, 0);

  ASSERT_EQ(run_aig({"--write-aiger", "all.aig", "p", s641}, dir.path()).status, 0);
  AbcVerdict all = abc_pdr(dir.file("all.aig"));
  EXPECT_EQ(all.proved + all.disproved + all.undecided, 10);
  for (size_t k = 0; k < words.size(); k++) {
    if (words[k] == "invariant") {
      EXPECT_EQ(all.asserted.count((int)k), 0u) << "an invariant refuted: " << k;
    } else if (words[k] == "not initial") {
      EXPECT_EQ(all.asserted.count((int)k), 1u) << "fails at reset: " << k;
    }
  }
}

// counter.aag after one step allows c1 = 0 only, "!c1": not preserved, and the counter does
// reach c1 = 1 in two steps, so ABC refutes it.
TEST(WriteAiger, AbcRefutesAClauseThatAReachableStateViolates) {
  TempDir dir;
  const std::string counter = kData + "/counter.aag";
  solve(dir, counter, 1);
  ASSERT_EQ(run_aig({"--write-aiger", "c.aig", "p", counter}, dir.path()).status, 0);
  AbcVerdict v = abc_pdr(dir.file("c.aig"));
  EXPECT_EQ(v.disproved, 1);
  EXPECT_EQ(v.asserted, std::set<int>{0});
}

// counter4_limited.aag counts only where its invariant constraint holds, so it never reaches
// 11: "!c0 | !c1" is an invariant under the constraint alone, which the written file keeps.
TEST(WriteAiger, ConstraintsAreKept) {
  TempDir dir;
  const std::string limited = kData + "/counter4_limited.aag";
  solve(dir, limited, 3);
  EXPECT_EQ(verdicts(dir, limited), std::vector<std::string>{"invariant"});
  ASSERT_EQ(run_aig({"--write-aiger", "l.aig", "p", limited}, dir.path()).status, 0);
  AbcVerdict v = abc_pdr(dir.file("l.aig"));
  EXPECT_EQ(v.proved, 1);
  EXPECT_EQ(v.disproved, 0);
}

// An uninitialised latch that keeps its value: "!x" and "x" each fail in some initial state.
// Model checkers that take uninitialised latches as 0 would prove "!x"; the written file
// gives x a free first value, so ABC refutes both.
TEST(WriteAiger, UninitialisedLatchesTakeEveryInitialValue) {
  TempDir dir;
  dir.write("hold.aag", "aag 1 0 1 0 0\n2 2 2\nl0 x\n");
  dir.write("p.map", "c CNF-variable latch|input|output index name\n1 latch 0 x\n");
  dir.write("p.res.cnf", "p cnf 1 2\n-1 0\n1 0\n");
  RunResult w = run_aig({"--write-aiger", "h.aig", "p", "hold.aag"}, dir.path());
  ASSERT_EQ(w.status, 0) << w.err;
  AbcVerdict v = abc_pdr(dir.file("h.aig"));
  EXPECT_EQ(v.disproved, 2);
}

// The text form names each property after its clause, keeps the circuit's inputs, latches
// and constraints, and leaves out the clauses over freed inputs or outputs with a note.
TEST(WriteAiger, TextFormNamesEachClause) {
  TempDir dir;
  const std::string fifo = kData + "/fifo.aag";
  ASSERT_EQ(run_aig({"p", fifo, "--frames", "2", "--free-inputs"}, dir.path()).status, 0);
  ASSERT_EQ(run_vorbix({"p"}, dir.path()).status, 0);
  std::vector<std::string> props = lines(run_aig({"--explain", "p"}, dir.path()).out);
  props.pop_back();
  RunResult w = run_aig({"--write-aiger", "f.aag", "p", fifo}, dir.path());
  ASSERT_EQ(w.status, 0) << w.err;
  std::vector<std::string> state;
  for (const std::string& p : props)
    if (p.find("push") == std::string::npos && p.find("pop") == std::string::npos) state.push_back(p);
  ASSERT_LT(state.size(), props.size()) << "some clause speaks of the inputs";
  EXPECT_NE(w.err.find(std::to_string(props.size() - state.size()) + " clause"), std::string::npos) << w.err;
  EXPECT_NE(w.err.find("left out"), std::string::npos) << w.err;

  std::string text = read_file(dir.file("f.aag"));
  Netlist back = parse_aiger(text, "f.aag");
  EXPECT_EQ(back.inputs.size(), 2u);
  EXPECT_EQ(back.latches.size(), 3u);
  ASSERT_EQ(back.outputs.size(), state.size()) << "one bad-state property per state clause, no outputs";
  for (size_t k = 0; k < state.size(); k++) {
    EXPECT_EQ(back.output_names[k], "violates " + state[k]);
    EXPECT_NE(text.find("\nb" + std::to_string(k) + ": clause "), std::string::npos);
  }
  EXPECT_EQ(back.signals[back.latches[2]].name, "ovf");
  // The binary form is the same circuit.
  ASSERT_EQ(run_aig({"--write-aiger", "f.aig", "p", fifo}, dir.path()).status, 0);
  Netlist bin = read_aiger(dir.file("f.aig"));
  EXPECT_EQ(bin.output_names, back.output_names);
  EXPECT_EQ(bin.num_signals(), back.num_signals());
}

struct BadWrite {
  const char* what;
  std::vector<std::string> args;
  std::string err;
};
void PrintTo(const BadWrite& c, std::ostream* os) { *os << c.what; }

class WriteAigerErrors : public testing::TestWithParam<BadWrite> {};

TEST_P(WriteAigerErrors, ExitWithStatusOneAndWriteNothing) {
  const BadWrite& c = GetParam();
  TempDir dir;
  dir.write("cnt.map", "25 latch 0 c0\n26 latch 1 c1\n");
  dir.write("cnt.res.cnf", "p cnf 26 1\n-25 -26 0\n");
  RunResult r = run_aig(c.args, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  EXPECT_FALSE(file_exists(dir.file("out.aig")));
}

const BadWrite kBadWrites[] = {
    {"netlist",
     {"--write-aiger", "out.aig", "cnt", BENCH_DIR "/s27.bench"},
     "--write-aiger takes an AIGER circuit (.aag or .aig) or a Verilog design (.v or .sv), not"},
    {"no solution", {"--write-aiger", "out.aig", "none", kData + "/counter.aag"}, "cannot open none.map"},
    {"other circuit", {"--write-aiger", "out.aig", "cnt", kData + "/fifo.aag"}, "cnt.map names latch 0 'c0'"},
    {"missing operand", {"--write-aiger", "out.aig", "cnt"}, "--write-aiger takes OUT, ROOT and CIRCUIT"},
    {"unknown option",
     {"--write-aiger", "out.aig", "cnt", kData + "/counter.aag", "--all"},
     "unknown or incomplete option '--all'"},
    {"unwritable", {"--write-aiger", "no/such/dir/out.aig", "cnt", kData + "/counter.aag"}, "cannot write no/such"},
};

INSTANTIATE_TEST_SUITE_P(Table, WriteAigerErrors, testing::ValuesIn(kBadWrites), case_name<BadWrite>);

}  // namespace
