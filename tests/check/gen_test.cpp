// The random-problem generator: its random numbers, the shape of what it builds, and the
// vorbix-gen command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "tests/test_util.h"
#include "tools/gen/random_cnf.h"
#include "tools/gen/rng.h"

namespace {

// The published first outputs of splitmix64: problems stay the same on every platform.
TEST(Rng, MatchesTheReferenceSequence) {
  Rng zero(0);
  EXPECT_EQ(zero.next(), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(zero.next(), 0x6e789e6aa1b965f4ULL);
  EXPECT_EQ(zero.next(), 0x06c45d188009454fULL);
  Rng other(1234567);
  EXPECT_EQ(other.next(), 6457827717110365317ULL);
  EXPECT_EQ(other.next(), 3203168211198807973ULL);
}

TEST(Rng, SamplesAreDistinctAndCoverTheRange) {
  Rng rng(5);
  // Small and large samples take different membership tests.
  for (auto [n, k] : std::vector<std::pair<int, int>>{{1, 1}, {5, 0}, {5, 3}, {6, 6}, {100, 40}, {50, 50}}) {
    // Gathers the values of all 200 trials, so that the check after the loop can tell whether any
    // value of the range is never drawn. The fixed seed makes the outcome the same in each run.
    std::set<int> seen;
    for (int trial = 0; trial < 200; trial++) {
      std::vector<int> s = rng.sample(n, k);
      ASSERT_EQ((int)s.size(), k);
      std::set<int> distinct(s.begin(), s.end());
      ASSERT_EQ((int)distinct.size(), k) << n << " " << k;
      for (int v : s) ASSERT_TRUE(v >= 0 && v < n);
      seen.insert(s.begin(), s.end());
    }
    // With k = 0 each sample is empty and nothing is ever seen, so the expected count is 0 instead
    // of n.
    EXPECT_EQ((int)seen.size(), k ? n : 0) << n << " " << k;
  }
}

TEST(Rng, BetweenStaysInItsBoundsAndReachesThem) {
  Rng rng(9);
  std::set<int> seen;
  for (int i = 0; i < 1000; i++) {
    // Both bounds are inclusive: -2 to 3 gives six values, and 1000 draws are ample to meet each
    // of them.
    int v = rng.between(-2, 3);
    ASSERT_TRUE(v >= -2 && v <= 3);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 6u);
}

// Checks a problem against the spec it was built from. The ASSERT macros need a void function and
// leave only this one, so a caller goes on to its next check after a failure here.
void expect_shape(const RandomSpec& s, const Problem& p) {
  EXPECT_EQ(p.num_vars, s.vars);
  ASSERT_EQ((int)p.clauses.size(), s.clauses);
  std::vector<char> is_target(p.clauses.size(), 0);
  for (int t : p.targets) is_target[t] = 1;
  for (size_t i = 0; i < p.clauses.size(); i++) {
    LITS c = p.clauses[i];
    std::set<int> vars;
    for (int l : c) {
      ASSERT_TRUE(l != 0 && std::abs(l) <= s.vars);
      vars.insert(std::abs(l));
    }
    // The set holds variables without their signs, so a clause with both 3 and -3 fails here as
    // well as one with 3 twice.
    EXPECT_EQ(vars.size(), c.size()) << "a variable twice in clause " << i;
    // An implied target may be one literal wider than max_width: with width 3 asked, targets may
    // have 3 or 4 literals, while other clauses must have exactly 3.
    int extra = is_target[i] && s.implied_targets ? 1 : 0;
    EXPECT_TRUE((int)c.size() >= s.min_width && (int)c.size() <= s.max_width + extra) << i;
  }
  // lround takes halves away from zero, so half of 3 variables is 1.5 and means 2 free ones.
  EXPECT_EQ((int)p.free_vars.size(), (int)std::lround(s.free_fraction * s.vars));
  EXPECT_TRUE(std::is_sorted(p.free_vars.begin(), p.free_vars.end()));
  // is_sorted accepts equal neighbours, so duplicates need this separate count.
  EXPECT_EQ(std::set<int>(p.free_vars.begin(), p.free_vars.end()).size(), p.free_vars.size());
  EXPECT_EQ((int)p.targets.size(), s.targets);
  EXPECT_TRUE(std::is_sorted(p.targets.begin(), p.targets.end()));
  EXPECT_EQ(std::set<int>(p.targets.begin(), p.targets.end()).size(), p.targets.size());
}

// Every implied target holds all the literals of some non-target clause.
void expect_implied(const Problem& p) {
  std::vector<char> is_target(p.clauses.size(), 0);
  for (int t : p.targets) is_target[t] = 1;
  for (int t : p.targets) {
    // Literals keep their signs here: a target with -2 does not contain a clause with 2. Holding
    // all literals of a clause is what makes the target follow from it.
    std::set<int> tl(p.clauses[t].begin(), p.clauses[t].end());
    bool found = false;
    for (size_t i = 0; i < p.clauses.size() && !found; i++)
      found = !is_target[i] && std::all_of(p.clauses[i].begin(), p.clauses[i].end(), [&](int l) { return tl.count(l); });
    EXPECT_TRUE(found) << "target " << t;
  }
}

TEST(RandomProblem, HasTheShapeAsked) {
  // The fields run: variables, clauses, least and greatest width, free fraction, targets, implied
  // targets, seed. The rows include no free variables and all free, every clause a target, clauses
  // that use all the variables, and a problem with no variables, which is accepted at width 3
  // because it has no clauses.
  std::vector<RandomSpec> shapes = {
      {10, 40, 3, 3, 0.3, 5, false, 1}, {8, 30, 1, 8, 0.0, 0, false, 2}, {6, 20, 2, 4, 1.0, 20, false, 3},
      {12, 50, 3, 3, 0.5, 10, true, 4}, {3, 5, 3, 3, 0.5, 4, true, 5},  {0, 0, 3, 3, 0.5, 0, false, 6},
      {200, 900, 3, 5, 0.25, 60, false, 7}};
  for (const RandomSpec& s : shapes) {
    // Adds the seed to failures reported inside the helpers. Each row has its own seed, so it
    // names the row.
    SCOPED_TRACE(s.seed);
    Problem p = random_problem(s);
    expect_shape(s, p);
    if (s.implied_targets) expect_implied(p);
  }
}

// Without the option some clauses come out all positive; with it none does, and the rest of
// the problem keeps its shape.
TEST(RandomProblem, NegativeLiteralInEveryClause) {
  auto all_positive = [](const Problem& p) {
    int n = 0;
    for (LITS c : p.clauses) n += std::all_of(c.begin(), c.end(), [](int l) { return l > 0; });
    return n;
  };
  RandomSpec s{30, 400, 1, 4, 0.5, 20, true, 8};
  // Shows that this spec does yield all-positive clauses with the option off, so that the zero
  // count below says something about the option.
  EXPECT_GT(all_positive(random_problem(s)), 0);
  s.negative_literal = true;
  Problem p = random_problem(s);
  EXPECT_EQ(all_positive(p), 0);
  expect_shape(s, p);
  expect_implied(p);
}

// Vectors compare element by element, so the order of clauses and of literals within a clause
// counts too.
bool same(const Problem& a, const Problem& b) {
  return a.num_vars == b.num_vars && a.clauses == b.clauses && a.free_vars == b.free_vars && a.targets == b.targets;
}

TEST(RandomProblem, SameSeedSameProblemOtherSeedOther) {
  RandomSpec s{20, 80, 2, 5, 0.4, 6, true, 77};
  Problem a = random_problem(s);
  EXPECT_TRUE(same(a, random_problem(s)));
  s.seed = 78;
  EXPECT_FALSE(same(a, random_problem(s)));
}

TEST(RandomProblem, RefusesSpecsNoProblemMeets) {
  // Each row breaks one rule: negative counts, width 0, least width above the greatest, 3 literals
  // from 2 variables, a fraction outside 0 to 1, 11 targets among 10 clauses. In the last row 10
  // implied targets among 10 clauses leave no other clause to imply them.
  std::vector<RandomSpec> bad = {
      {-1, 0, 3, 3, 0.5, 0, false, 1},  {5, -1, 3, 3, 0.5, 0, false, 1}, {5, 10, 0, 3, 0.5, 0, false, 1},
      {5, 10, 4, 3, 0.5, 0, false, 1},  {2, 10, 3, 3, 0.5, 0, false, 1}, {5, 10, 3, 3, 1.5, 0, false, 1},
      {5, 10, 3, 3, -0.1, 0, false, 1}, {5, 10, 3, 3, 0.5, 11, false, 1}, {5, 10, 3, 3, 0.5, 10, true, 1}};
  for (const RandomSpec& s : bad) EXPECT_THROW(random_problem(s), std::invalid_argument) << s.vars << " " << s.clauses;
}

// The working directory matters because the tests pass bare output names such as "x" and then look
// for the files in their temporary directory.
RunResult run_gen(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv{VORBIX_GEN_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, cwd);
}

// The three files, without the comment line that quotes the command.
std::string problem_text(const TempDir& d, const std::string& root) {
  std::string cnf = read_file(d.file(root + ".cnf"));
  // The quoted command contains the seed, so keeping that line would make files of different seeds
  // differ even if the problems were equal. The bars keep the end of one file from merging with
  // the start of the next.
  return cnf.substr(cnf.find('\n') + 1) + "|" + read_file(d.file(root + ".txt")) + "|" + read_file(d.file(root + ".clauses"));
}

TEST(GenCommand, WritesTheSameFilesForTheSameArguments) {
  // The seed's value must stay the last argument, since the loop replaces it through cmd.back().
  const std::vector<std::vector<std::string>> commands = {
      {"random", "r", "--vars", "30", "--clauses", "100", "--k", "2-4", "--free", "0.4", "--targets", "7", "--implied", "--seed", "11"},
      {"bench", "r", CIRCUIT_DIR "/s298.bench", "--frames", "2", "--targets", "5", "--free-inputs", "--seed", "3"}};
  for (std::vector<std::string> cmd : commands) {
    TempDir a, b;
    ASSERT_EQ(run_gen(cmd, a.path()).status, 0);
    ASSERT_EQ(run_gen(cmd, b.path()).status, 0);
    EXPECT_EQ(problem_text(a, "r"), problem_text(b, "r")) << cmd[0];
    cmd.back() = "12";
    // Overwrites the files in b with those of seed 12, while a still holds those of seed 11 for
    // the comparison.
    ASSERT_EQ(run_gen(cmd, b.path()).status, 0);
    EXPECT_NE(problem_text(a, "r"), problem_text(b, "r")) << cmd[0];
  }
}

TEST(GenCommand, WritesWhatItReports) {
  TempDir d;
  RunResult r = run_gen({"random", "x", "--vars", "5", "--clauses", "3", "--k", "2", "--free", "0.4", "--targets", "1", "--seed", "4"}, d.path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "x: 5 variables, 3 clauses, 2 free, 1 targets\n");
  // The same spec as the command line, where --k 2 sets both widths to 2 and 0.4 of 5 variables
  // makes 2 free. The library's own result then predicts the files, with exactly two literals to
  // print per clause and two free variables.
  Problem p = random_problem({5, 3, 2, 2, 0.4, 1, false, 4});
  std::string cnf = "c vorbix-gen random x --vars 5 --clauses 3 --k 2 --free 0.4 --targets 1 --seed 4\np cnf 5 3\n";
  for (LITS c : p.clauses) cnf += std::to_string(c[0]) + " " + std::to_string(c[1]) + " 0\n";
  EXPECT_EQ(read_file(d.file("x.cnf")), cnf);
  EXPECT_EQ(read_file(d.file("x.txt")), std::to_string(p.free_vars[0]) + " " + std::to_string(p.free_vars[1]) + "\n");
  EXPECT_EQ(read_file(d.file("x.clauses")), std::to_string(p.targets[0]) + "\n");
}

TEST(GenCommand, BenchTargetsAllSomeOrNone) {
  TempDir d;
  struct Want { std::vector<std::string> opts; std::string targets; };
  // s27's latches G5, G6, G7 have their reset clauses at 0, 1, 2.
  const std::vector<Want> wants = {{{}, "0 1 2\n"},
                                   {{"--latches", "2,0"}, "0 2\n"},
                                   {{"--targets", "0"}, "\n"},
                                   {{"--targets", "3"}, "0 1 2\n"},
                                   {{"--targets", "all"}, "0 1 2\n"}};
  for (const Want& w : wants) {
    std::vector<std::string> cmd{"bench", "s", CIRCUIT_DIR "/s27.bench", "--keep-all"};
    cmd.insert(cmd.end(), w.opts.begin(), w.opts.end());
    RunResult r = run_gen(cmd, d.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(d.file("s.clauses")), w.targets);
    EXPECT_EQ(read_file(d.file("s.txt")), "18 19 20\n");  // 17 signals, then the latches after frame 1
  }
}

TEST(GenCommand, ReportsBadUsage) {
  TempDir d;
  // The unknown gate stands on the second line, which is the line number the expected message
  // gives.
  d.write("bad.bench", "INPUT(a)\nb = FOO(a)\n");
  struct Bad { std::vector<std::string> args; std::string message; };
  // Each message is only a fragment to be found in the error output. With latches 0 to 2 in s27,
  // latch 3 is the first number out of range, and so is a count of 4 targets, as 3 is still
  // allowed.
  const std::vector<Bad> bad = {
      {{"frob", "x"}, "unknown command 'frob'"},
      {{"random", "x", "--clauses", "3"}, "random needs --vars and --clauses"},
      {{"random", "x", "--vars", "3", "--clauses", "3", "--vars", "4"}, "given twice"},
      {{"random", "x", "--vars", "3", "--clauses", "3", "--size", "4"}, "unknown option --size"},
      {{"random", "x", "--vars", "three", "--clauses", "3"}, "--vars wants a number"},
      {{"random", "x", "--vars", "3", "--clauses", "3", "--free", "2"}, "--free wants a number from 0 to 1, not '2'"},
      {{"random", "x", "--vars", "3", "--clauses", "3", "--k", "4"}, "need at least as many variables"},
      {{"random", "x", "--vars", "3", "--clauses"}, "needs a value"},
      {{"bench", "x", "missing.bench"}, "cannot open missing.bench"},
      {{"bench", "x", "bad.bench"}, "bad.bench:2: unknown gate type 'FOO'"},
      {{"bench", "x", CIRCUIT_DIR "/s27.bench", "--latches", "3"}, "--latches: no latch is named or numbered '3'"},
      {{"bench", "x", CIRCUIT_DIR "/s27.bench", "--latches", "G5", "--targets", "1"}, "exclude each other"},
      {{"bench", "x", CIRCUIT_DIR "/s27.bench", "--targets", "4"}, "--targets wants a number from 0 to 3"},
      {{"bench", "x", CIRCUIT_DIR "/s27.bench", "--frames", "0"}, "--frames wants a number from 1"},
  };
  for (const Bad& b : bad) {
    RunResult r = run_gen(b.args, d.path());
    EXPECT_EQ(r.status, 1) << b.message;
    EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
    // A refused command must not leave a problem file behind. The rows share one directory, so a
    // file left by one row would fail the later ones too.
    EXPECT_FALSE(file_exists(d.file("x.cnf")));
  }
}

}  // namespace
