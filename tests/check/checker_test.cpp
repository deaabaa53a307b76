// vorbix-check on hand-made problems and solutions: right ones accepted, each kind of wrong one
// rejected with the property that fails and its evidence, bad input refused.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <nlohmann/json.hpp>

#include "tests/test_util.h"

namespace {

RunResult run_check(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv{VORBIX_CHECK_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, cwd);
}

// ∃x3[(x3 ∨ y1)(¬x3 ∨ y2)] is y1 ∨ y2; without the target (x3 ∨ y1) nothing is left.
const char* kBase = "p cnf 3 2\n3 1 0\n-3 2 0\n";
// y1 ∧ ¬y1: no solution but the empty clause takes the target y1 out.
const char* kUnsat = "p cnf 2 2\n1 0\n-1 0\n";

struct Case {
  const char* name;
  const char* cnf;
  const char* free_vars;
  const char* targets;
  const char* solution;
  bool partial;
  int status;
  const char* out;
};

const Case kCases[] = {
    {"right", kBase, "1 2", "0", "p cnf 3 1\n1 2 0\n", false, 0, "verified\n"},
    {"right_partial", kBase, "1 2", "0", "p cnf 3 1\n1 2 0\n", true, 0, "verified\n"},
    {"missing_clause", kBase, "1 2", "0", "p cnf 3 0\n", false, 1,
     "property 3 failed: the free-variable assignment -1 -2 0 satisfies the solution and leaves the "
     "non-target clauses satisfiable but not the formula, which has no model with -1 -2 0\n"},
    // --partial leaves out the one property that a solution cut short may break.
    {"missing_clause_partial", kBase, "1 2", "0", "p cnf 3 0\n", true, 0, "verified\n"},
    {"not_implied", kBase, "1 2", "0", "p cnf 3 2\n1 2 0\n1 0\n", false, 1,
     "property 2 failed: solution clause 2 (1 0) is not implied by the formula\n"},
    {"not_implied_partial", kBase, "1 2", "0", "p cnf 3 2\n1 2 0\n1 0\n", true, 1,
     "property 2 failed: solution clause 2 (1 0) is not implied by the formula\n"},
    // Implied (it is the target itself), but over a quantified variable.
    {"quantified_variable", kBase, "1 2", "0", "p cnf 3 2\n1 2 0\n3 1 0\n", false, 1,
     "property 1 failed: solution clause 2 (3 1 0) has the variable 3, which is not free\n"},
    {"variable_beyond_formula", kBase, "1 2", "0", "p cnf 5 2\n1 2 0\n-5 1 0\n", false, 1,
     "property 1 failed: solution clause 2 (-5 1 0) has the variable 5, which is not free\n"},
    {"empty_clause_not_implied", kBase, "1 2", "0", "p cnf 3 1\n0\n", false, 1,
     "property 2 failed: solution clause 1 (0) is not implied by the formula\n"},
    {"empty_clause_right", kUnsat, "1", "0", "p cnf 2 1\n0\n", false, 0, "verified\n"},
    {"unsat_missing_clause", kUnsat, "1", "0", "p cnf 2 0\n", false, 1,
     "property 3 failed: the free-variable assignment -1 0 satisfies the solution and leaves the "
     "non-target clauses satisfiable but not the formula, which has no model at all\n"},
    {"no_free_variables", "p cnf 2 2\n1 2 0\n-1 0\n", "", "1", "p cnf 2 0\n", false, 0, "verified\n"},
    {"no_free_variables_unsat", kUnsat, "", "0", "p cnf 2 0\n", false, 1,
     "property 3 failed: the free-variable assignment 0 satisfies the solution and leaves the non-target "
     "clauses satisfiable but not the formula, which has no model at all\n"},
    {"no_targets", kBase, "1 2", "", "p cnf 3 0\n", false, 0, "verified\n"},
    // A target index that matches no clause has no effect, as in vorbix.
    {"index_beyond_clauses", kBase, "1 2", "0 7", "p cnf 3 1\n1 2 0\n", false, 0, "verified\n"},
    // The reader drops the tautology, so target 0 is (x3 ∨ y1); were it the tautology, the
    // empty solution would be right.
    {"indices_after_dropped_clause", "p cnf 3 3\n1 -1 0\n3 1 0\n-3 2 0\n", "1 2", "0", "p cnf 3 0\n", false, 1,
     "property 3 failed: the free-variable assignment -1 -2 0 satisfies the solution and leaves the "
     "non-target clauses satisfiable but not the formula, which has no model with -1 -2 0\n"},
    // A target over free variables only: x3 = 1 satisfies the other clauses whatever y is,
    // so the cube that excludes a right assignment must still keep the target true.
    {"target_of_free_variables_only", "p cnf 3 3\n1 2 0\n3 1 0\n3 2 0\n", "1 2", "0", "p cnf 3 0\n", false, 1,
     "property 3 failed: the free-variable assignment -1 -2 0 satisfies the solution and leaves the "
     "non-target clauses satisfiable but not the formula, which has no model with -1 -2 0\n"},
    // The target (x1) reaches the free y3 through the cut x2 only; without it y3 is left open.
    {"cut_missing_clause", "p cnf 3 3\n1 0\n-1 2 0\n-2 3 0\n", "3", "0", "p cnf 3 0\n", false, 1,
     "property 3 failed: the free-variable assignment -3 0 satisfies the solution and leaves the "
     "non-target clauses satisfiable but not the formula, which has no model with -3 0\n"},
    {"cut_right", "p cnf 3 3\n1 0\n-1 2 0\n-2 3 0\n", "3", "0", "p cnf 3 1\n3 0\n", false, 0, "verified\n"},
    // Both kinds of layers ({x2} by distance and as the cut) take their turns, a round each
    // for y3 to y6, before the one wrong assignment, all of them true, comes up.
    {"cut_missing_clause_after_rounds", "p cnf 6 3\n1 0\n-1 2 0\n-2 -3 -4 -5 -6 0\n", "3 4 5 6", "0", "p cnf 6 0\n",
     false, 1,
     "property 3 failed: the free-variable assignment 3 4 5 6 0 satisfies the solution and leaves the "
     "non-target clauses satisfiable but not the formula, which has no model with 3 4 5 6 0\n"},
    {"cut_right_after_rounds", "p cnf 6 3\n1 0\n-1 2 0\n-2 -3 -4 -5 -6 0\n", "3 4 5 6", "0",
     "p cnf 6 1\n-3 -4 -5 -6 0\n", false, 0, "verified\n"},
    // The other clauses imply the target, so nothing needs to be added.
    {"target_implied_by_rest", "p cnf 3 3\n3 1 0\n-3 2 0\n1 2 3 0\n", "1 2", "2", "p cnf 3 0\n", false, 0, "verified\n"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CheckerCase : public testing::TestWithParam<Case> {};

// Both methods of property 3 give the same verdict and the same evidence.
TEST_P(CheckerCase, Verdict) {
  const Case& c = GetParam();
  TempDir dir;
  write_problem(dir, "p", c.cnf, c.free_vars, c.targets);
  dir.write("p.res.cnf", c.solution);
  for (const char* method : {"--method=sat", "--method=bdd"}) {
    std::vector<std::string> args{"p", method};
    if (c.partial) args.push_back("--partial");
    RunResult r = run_check(args, dir.path());
    EXPECT_EQ(r.status, c.status) << method << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << method;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CheckerCase, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// A counterexample needs more than one round of the loop: y1 ∨ y2 ∨ y3 is missing, and
// every other assignment of y must first be excluded by a cube.
TEST(Checker, FindsTheOneCounterexampleAmongMany) {
  for (const char* method : {"--method=sat", "--method=bdd"}) {
    TempDir dir;
    write_problem(dir, "p", "p cnf 4 4\n4 1 0\n-4 2 0\n-4 3 0\n1 2 3 -4 0\n", "1 2 3", "0");
    dir.write("p.res.cnf", "p cnf 4 1\n1 2 0\n");
    RunResult r = run_check({"p", method}, dir.path());
    EXPECT_EQ(r.status, 1) << method;
    EXPECT_NE(r.out.find("property 3 failed: the free-variable assignment "), std::string::npos) << r.out;
    // ∃x4 F is (y1 ∨ y2)(y1 ∨ y3); with S = (y1 ∨ y2) only y1=0, y2=1, y3=0 is wrong.
    EXPECT_NE(r.out.find("assignment -1 2 -3 0"), std::string::npos) << method << ": " << r.out;
    dir.write("p.res.cnf", "p cnf 4 2\n1 2 0\n1 3 0\n");
    EXPECT_EQ(run_check({"p", method}, dir.path()).out, "verified\n") << method;
  }
}

// Property 3 is decided in the part of the formula before a cut where it holds there: the
// target (x1) with (x1 | x2) on its side of the cut x2, the free y3 behind it (-x2 | y3), and
// beyond, unsatisfiable, the pigeonhole formula of 12 pigeons and 11 holes. The check of the
// whole formula would first have to refute the pigeonhole formula, which takes minutes.
TEST(Checker, DecidesPropertyThreeInAPartBeforeACut) {
  int n;
  std::string clauses = "1 0\n1 2 0\n-2 3 0\n" + pigeonhole_clauses(4, "", n);
  TempDir dir;
  write_problem(dir, "p", "p cnf 135 " + std::to_string(n + 3) + "\n" + clauses, "3", "0");
  dir.write("p.res.cnf", "p cnf 3 0\n");
  RunResult r = run_check({"p"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "verified\n");
}

// Numbers of root.clauses that select no clause are named on standard error, and the check
// goes on with the others.
TEST(Checker, WarnsOfUnmatchedTargets) {
  TempDir dir;
  write_problem(dir, "p", kBase, "1 2", "-1 0 7 0 2");
  dir.write("p.res.cnf", "p cnf 3 1\n1 2 0\n");
  RunResult r = run_check({"p", "--stats=s.json"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "verified\n");
  EXPECT_EQ(r.err,
            "p.clauses: target -1 is negative and matches no clause\n"
            "p.clauses: target 7 matches no clause (the formula has 2 stored clauses, numbered from 0)\n"
            "p.clauses: target 0 is repeated; it counts once\n"
            "p.clauses: target 2 matches no clause (the formula has 2 stored clauses, numbered from 0)\n");
  nlohmann::json j = nlohmann::json::parse(read_file(dir.file("s.json")));
  EXPECT_EQ(j["unmatched_targets"], nlohmann::json::parse("[-1, 7, 0, 2]"));
  EXPECT_EQ(j["targets_total"], 1);
}

// The statistics of each outcome agree with what the checker printed.
TEST(Checker, Stats) {
  struct Outcome {
    const char* solution;  // nullptr: none
    std::vector<std::string> args;
    const char* verdict;
    int property;  // 0: none
    int status;
  };
  for (const Outcome& o : {Outcome{"p cnf 3 1\n1 2 0\n", {"--partial"}, "verified", 0, 0},
                           Outcome{"p cnf 3 0\n", {}, "failed", 3, 1},
                           Outcome{"p cnf 3 1\n3 0\n", {}, "failed", 1, 1},
                           Outcome{nullptr, {}, "error", 0, 2}}) {
    TempDir dir;
    write_problem(dir, "p", kBase, "1 2", "0");
    if (o.solution) dir.write("p.res.cnf", o.solution);
    std::vector<std::string> args{"p", "--stats=s.json"};
    args.insert(args.end(), o.args.begin(), o.args.end());
    RunResult r = run_check(args, dir.path());
    EXPECT_EQ(r.status, o.status) << o.verdict;
    nlohmann::json j = nlohmann::json::parse(read_file(dir.file("s.json")));
    EXPECT_EQ(j["tool"], "vorbix-check");
    EXPECT_EQ(j["root"], "p");
    EXPECT_EQ(j["partial"], !o.args.empty());
    EXPECT_EQ(j["verdict"], o.verdict);
    EXPECT_EQ(j["exit_status"], o.status);
    EXPECT_GT(j["wall_time"].get<double>(), 0);
    if (o.property) {
      EXPECT_EQ(j["failed_property"], o.property);
      EXPECT_EQ(j["message"], r.out.substr(0, r.out.size() - 1));
    } else {
      EXPECT_TRUE(j["failed_property"].is_null());
    }
    if (o.status == 2) {
      EXPECT_EQ(j["message"], r.err.substr(0, r.err.size() - 1));
      EXPECT_TRUE(j["solution_clauses"].is_null());
    } else {
      EXPECT_EQ(j["solution_clauses"], std::string(o.solution) == "p cnf 3 0\n" ? 0 : 1);
      EXPECT_EQ(j["targets_total"], 1);
    }
  }
}

// A check that takes minutes: property 2 has the solution clause y133 refute the pigeonhole
// formula of 12 pigeons and 11 holes (on x1 to x132) joined with (y133 | x1).
void write_long_check(const TempDir& dir) {
  int n;
  std::string clauses = "133 1 0\n" + pigeonhole_clauses(1, "", n);
  write_problem(dir, "p", "p cnf 133 " + std::to_string(n + 1) + "\n" + clauses, "133", "0");
  dir.write("p.res.cnf", "p cnf 133 1\n133 0\n");
}

// A stop ends a check that has not decided with status 3 and a line that says what stopped
// it and which property was left open: the check's own limit, the process's CPU-time limit
// (SIGXCPU) and the stopping signals, sent by a shell once the check has started.
TEST(Checker, StopEndsAnUndecidedCheck) {
  struct Stop {
    std::vector<std::string> argv;  // in the problem's directory
    bool cpu_rlimit;                // a soft CPU-time limit of 1 s set before the check starts
    const char* out;
  };
  std::string check = VORBIX_CHECK_BIN;
  auto killed = [&](const char* sig) {
    return std::vector<std::string>{"/bin/sh", "-c",
                                    "'" + check + "' p --stats=s.json & sleep 0.3; kill -" + sig + " $!; wait $!"};
  };
  const Stop stops[] = {
      {{check, "p", "--time-limit=1", "--stats=s.json"}, false,
       "undecided: the CPU-time limit of 1 s ran out before property 2 was decided\n"},
      {{check, "p", "--stats=s.json"}, true, "undecided: SIGXCPU came before property 2 was decided\n"},
      {killed("INT"), false, "undecided: SIGINT came before property 2 was decided\n"},
      {killed("TERM"), false, "undecided: SIGTERM came before property 2 was decided\n"},
  };
  for (const Stop& stop : stops) {
    TempDir dir;
    write_long_check(dir);
    RunResult r = run_program(stop.argv, dir.path(), [&] {
      rlimit lim{1, 30};
      if (stop.cpu_rlimit) setrlimit(RLIMIT_CPU, &lim);
    });
    EXPECT_EQ(r.status, 3) << stop.out << r.err;
    EXPECT_EQ(r.out, stop.out);
    nlohmann::json j = nlohmann::json::parse(read_file(dir.file("s.json")));
    EXPECT_EQ(j["verdict"], "undecided");
    EXPECT_EQ(j["exit_status"], 3);
    EXPECT_EQ(j["message"], r.out.substr(0, r.out.size() - 1));
  }
}

struct BadInput {
  const char* name;
  std::vector<std::string> args;
  const char* cnf;  // nullptr: no root.cnf
  const char* free_vars;
  const char* solution;  // nullptr: no root.res.cnf
  const char* message;   // expected in the output
};

void PrintTo(const BadInput& b, std::ostream* os) { *os << b.name; }

class CheckerBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(CheckerBadInput, ExitsWithTwo) {
  const BadInput& b = GetParam();
  TempDir dir;
  if (b.cnf) write_problem(dir, "p", b.cnf, b.free_vars, "0");
  if (b.solution) dir.write("p.res.cnf", b.solution);
  RunResult r = run_check(b.args, dir.path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE((r.out + r.err).find(b.message), std::string::npos) << r.out << r.err;
  EXPECT_EQ(r.out.find("verified"), std::string::npos);
}

const BadInput kBadInputs[] = {
    {"no_arguments", {}, kBase, "1 2", "p cnf 3 0\n", "vorbix-check root [--partial]"},
    {"unknown_option", {"p", "--full"}, kBase, "1 2", "p cnf 3 0\n", "vorbix-check root [--partial]"},
    {"too_many_arguments", {"p", "--partial", "x"}, kBase, "1 2", "p cnf 3 0\n", "vorbix-check root [--partial]"},
    {"empty_stats_name", {"p", "--stats="}, kBase, "1 2", "p cnf 3 0\n", "vorbix-check root [--partial]"},
    {"zero_time_limit", {"p", "--time-limit=0"}, kBase, "1 2", "p cnf 3 0\n", "vorbix-check root [--partial]"},
    {"fractional_time_limit", {"p", "--time-limit=1.5"}, kBase, "1 2", "p cnf 3 0\n", "vorbix-check root [--partial]"},
    {"unknown_method", {"p", "--method=zdd"}, kBase, "1 2", "p cnf 3 0\n", "vorbix-check root [--partial]"},
    {"no_formula", {"p"}, nullptr, "", "p cnf 3 0\n", "p.cnf"},
    {"no_solution", {"p"}, kBase, "1 2", nullptr, "cannot open p.res.cnf"},
    {"malformed_solution", {"p"}, kBase, "1 2", "p cnf x\n", "wrong format"},
    {"solution_clause_unended", {"p"}, kBase, "1 2", "p cnf 3 1\n1 2\n", "not ended by 0"},
    {"free_variable_out_of_range", {"p"}, kBase, "1 9", "p cnf 3 0\n", "free variable 9"},
    {"bad_character_in_list", {"p"}, kBase, "1 y2", "p cnf 3 0\n", "unexpected character"},
};

INSTANTIATE_TEST_SUITE_P(Fixtures, CheckerBadInput, testing::ValuesIn(kBadInputs),
                         [](const testing::TestParamInfo<BadInput>& i) { return std::string(i.param.name); });

}  // namespace
