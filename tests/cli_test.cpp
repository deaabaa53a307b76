// The command line and whole runs, end to end through the binary.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <memory>
#include <sstream>

#include "io/io.h"
#include "tests/test_util.h"

namespace {

const std::string kUsage =
    "vorbix root ['e'num] ['t'val]\n"
    "'e'num   - terminate if the solution contains 'num' clauses or more \n"
    "'t'val   - sets the time limit (in seconds)\n";

std::string report(int rem, int unrem, const std::string& verdict) {
  return "#removable boundary points " + std::to_string(rem) + "\n#unremovable boundary points " +
         std::to_string(unrem) + "\n" + verdict;
}

// The report with its time line taken out, which varies from run to run.
std::string without_time(const std::string& out) {
  std::istringstream in(out);
  std::string line, kept;
  while (std::getline(in, line))
    if (line.rfind("total time is ", 0) != 0) kept += line + "\n";
  return kept;
}

DNF read_cnf(const std::string& path, int& num_vars) {
  DNF clauses;
  read_dimacs1(fopen(path.c_str(), "r"), path.c_str(), clauses, num_vars);
  return clauses;
}

// Every clause of root.res.cnf mentions free variables only and is implied by root.cnf
// (the formula and the clause's negation have no model).
void expect_sound_solution(const TempDir& dir, const std::string& root) {
  int nv = 0, res_nv = 0;
  DNF formula = read_cnf(dir.file(root + ".cnf"), nv);
  DNF solution = read_cnf(dir.file(root + ".res.cnf"), res_nv);
  EXPECT_EQ(res_nv, nv);
  CLAUSE free_vars;
  read_numbers(dir.file(root + ".txt").c_str(), free_vars);
  std::vector<bool> is_free(nv + 1, false);
  for (int v : free_vars) is_free[v] = true;
  for (LITS cls : solution) {
    Minisat::Solver s;
    for (int i = 0; i < nv; i++) s.newVar();
    for (LITS c : formula) {
      Minisat::vec<Minisat::Lit> lits;
      for (int l : c) lits.push(Minisat::mkLit(std::abs(l) - 1, l < 0));
      s.addClause(lits);
    }
    Minisat::vec<Minisat::Lit> negation;
    for (int l : cls) {
      EXPECT_TRUE(is_free[std::abs(l)]) << "quantified variable in solution: " << l;
      negation.push(Minisat::mkLit(std::abs(l) - 1, l > 0));
    }
    EXPECT_FALSE(s.solve(negation)) << "solution clause not implied";
  }
}

// A problem directory holding a copy of the bundled example under the root "p".
struct Example {
  TempDir dir;
  Example() {
    for (const char* ext : {".cnf", ".txt", ".clauses"})
      dir.write(std::string("p") + ext, read_file(std::string(EXAMPLES_DIR "/small") + ext));
  }
};

TEST(Cli, NoArgumentPrintsUsage) {
  RunResult r = run_vorbix({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kUsage);
}

TEST(Cli, TooManyArguments) {
  TempDir dir;
  RunResult r = run_vorbix({"a", "b", "c", "d"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "wrong number of arguments: 5\n");
}

struct BadOption {
  std::vector<std::string> args;
  std::string out;
  int status;
};

void PrintTo(const BadOption& row, std::ostream* os) {
  for (const std::string& a : row.args) *os << "'" << a << "' ";
}

class BadOptions : public testing::TestWithParam<BadOption> {};

// Bad options are reported after the three files were read, and nothing is solved or written.
TEST_P(BadOptions, Rejected) {
  Example ex;
  std::vector<std::string> args{"p"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  RunResult r = run_vorbix(args, ex.dir.path());
  EXPECT_EQ(r.out, GetParam().out);
  EXPECT_EQ(r.status, GetParam().status);
  EXPECT_FALSE(file_exists(ex.dir.file("p.res.cnf")));
}

INSTANTIATE_TEST_SUITE_P(Table, BadOptions,
                         testing::Values(BadOption{{"q"}, "wrong parameter q\n", 100},
                                         BadOption{{""}, "wrong parameter \n", 100},
                                         BadOption{{"t5", "x1"}, "wrong parameter x1\n", 100},
                                         BadOption{{"--engine=fast"}, "wrong engine fast: the engines are points and subspace\n", 100},
                                         BadOption{{"--engine="}, "wrong engine : the engines are points and subspace\n", 100},
                                         BadOption{{"--engine"}, "wrong parameter --engine\n", 100},
                                         BadOption{{"--frames=2"}, "wrong parameter --frames=2\n", 100},
                                         BadOption{{"e1", "t2", "--engine=points", "x"}, "wrong number of arguments: 5\n", 1},
                                         BadOption{{"t0"}, "wrong time limit t0\n", 1},
                                         BadOption{{"t-3"}, "wrong time limit t-3\n", 1},
                                         BadOption{{"tabc"}, "wrong time limit tabc\n", 1},
                                         BadOption{{"t"}, "wrong time limit t\n", 1},
                                         BadOption{{"tnan"}, "wrong time limit tnan\n", 1},
                                         BadOption{{"tinf"}, "wrong time limit tinf\n", 1},
                                         BadOption{{"t1e60"}, "wrong time limit t1e60\n", 1},
                                         BadOption{{"t1e-60"}, "wrong time limit t1e-60\n", 1},
                                         BadOption{{"e5", "t0"}, "wrong time limit t0\n", 1},
                                         BadOption{{"e99999999999"}, "wrong solution size limit e99999999999\n", 1},
                                         BadOption{{"e-2147483649"}, "wrong solution size limit e-2147483649\n", 1}));

const std::string kExampleSolution = "p cnf 12 4\n-2 5 0\n5 0\n2 6 0\n-2 6 0\n";

TEST(Cli, SolvesExample) {
  Example ex;
  RunResult r = run_vorbix({"p"}, ex.dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(without_time(r.out), report(4, 4, "successful termination\n"));
  EXPECT_NE(r.out.find("\ntotal time is "), std::string::npos);
  EXPECT_EQ(r.err, "");  // no status line when standard error is not a terminal
  EXPECT_EQ(read_file(ex.dir.file("p.res.cnf")), kExampleSolution);
  expect_sound_solution(ex.dir, "p");
}

// Options that set no effective limit leave the run as it is; --engine=points is the default,
// and a long option does not count toward the three arguments.
TEST(Cli, OptionsWithoutEffectiveLimit) {
  for (std::vector<std::string> opts : std::vector<std::vector<std::string>>{
           {"e"}, {"eabc"}, {"e0"}, {"e-4"}, {"e3", "e7"}, {"t1e30"}, {"t5", "t9"}, {"t2.5", "e100"},
           {"--engine=points"}, {"e100", "--engine=subspace", "t50", "--engine=points"}}) {
    Example ex;
    std::vector<std::string> args{"p"};
    args.insert(args.end(), opts.begin(), opts.end());
    RunResult r = run_vorbix(args, ex.dir.path());
    EXPECT_EQ(r.status, 0) << opts[0];
    EXPECT_EQ(without_time(r.out), report(4, 4, "successful termination\n")) << opts[0];
    EXPECT_EQ(read_file(ex.dir.file("p.res.cnf")), kExampleSolution) << opts[0];
  }
}

// The subspace engine on the example: the same report form and a sound solution (vorbix-check
// verifies its solutions in the end-to-end runs).
TEST(Cli, SubspaceEngineSolvesExample) {
  Example ex;
  RunResult r = run_vorbix({"p", "--engine=subspace", "t60"}, ex.dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(without_time(r.out), report(4, 2, "successful termination\n"));
  EXPECT_EQ(r.err, "");
  expect_sound_solution(ex.dir, "p");
}

TEST(Cli, SolutionSizeLimitStopsAndWrites) {
  struct Row {
    std::vector<std::string> args;
    std::string solution;
  };
  for (const Row& row : {Row{{"p", "e1"}, "p cnf 12 1\n-2 5 0\n"}, Row{{"p", "e9", "e2"}, "p cnf 12 2\n-2 5 0\n5 0\n"}}) {
    Example ex;
    RunResult r = run_vorbix(row.args, ex.dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(ex.dir.file("p.res.cnf")), row.solution);
    EXPECT_NE(r.out.find("not finished\n"), std::string::npos);
    EXPECT_EQ(r.out.find("successful"), std::string::npos);
    expect_sound_solution(ex.dir, "p");
  }
}

struct Solved {
  const char* name;
  std::string cnf, free_vars, targets;
  std::string report;    // without the time line
  std::string solution;  // root.res.cnf
};

void PrintTo(const Solved& row, std::ostream* os) { *os << row.name; }

class Runs : public testing::TestWithParam<Solved> {};

TEST_P(Runs, ReportAndSolution) {
  const Solved& row = GetParam();
  TempDir dir;
  write_problem(dir, "r", row.cnf, row.free_vars, row.targets);
  RunResult r = run_vorbix({"r"}, dir.path());
  EXPECT_EQ(without_time(r.out), row.report);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(dir.file("r.res.cnf")), row.solution);
  expect_sound_solution(dir, "r");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Runs,
    testing::Values(
        Solved{"NoTargets", "p cnf 3 2\n1 2 0\n-2 3 0\n", "3", "", report(0, 0, "successful termination\n"),
            "p cnf 3 0\n"},
        Solved{"TargetImpliedByRest", "p cnf 3 3\n1 2 0\n-2 3 0\n1 3 0\n", "3", "2",
            report(0, 0, "successful termination\n"), "p cnf 3 0\n"},
        Solved{"EmptyClauseNotTarget", "p cnf 2 2\n1 2 0\n0\n", "1", "0", report(0, 0, "successful termination\n"),
            "p cnf 2 0\n"},
        Solved{"EmptyClauseAsTarget", "p cnf 2 2\n1 2 0\n0\n", "1", "1", report(1, 0, "successful termination\n"),
            "p cnf 2 1\n0\n"},
        Solved{"UnsatFormula", "p cnf 3 3\n1 0\n-1 2 0\n-2 0\n", "2", "0 1", report(1, 0, "successful termination\n"),
            "p cnf 3 1\n0\n"},
        // The point -2 is refuted (x1 false forces x3), giving the unit 2; the point 2 extends
        // to x1 true and is blocked by (-2 1), after which no point is left.
        Solved{"RemovableThenUnremovable", "p cnf 3 3\n-1 2 0\n1 3 0\n-3 0\n", "2", "1",
            report(1, 1, "successful termination\n"), "p cnf 3 1\n2 0\n"},
        // With 1 false at the top level, the refutation of the point -1 -2 uses -2 only.
        Solved{"AllFree", "p cnf 2 2\n1 2 0\n-1 0\n", "1 2", "0", report(1, 0, "successful termination\n"),
            "p cnf 2 1\n2 0\n"}));

// A chain formula large enough that its reading alone uses more CPU time than the limit.
TEST(Cli, TimeLimitStopsAndWrites) {
  TempDir dir;
  const int n = 300000;
  std::string cnf = "p cnf " + std::to_string(n) + " " + std::to_string(n - 1) + "\n";
  for (int i = 1; i < n; i++) cnf += std::to_string(-i) + " " + std::to_string(i + 1) + " 0\n";
  write_problem(dir, "r", cnf, std::to_string(n), "0 1 2");
  RunResult r = run_vorbix({"r", "t0.001"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(without_time(r.out), report(0, 0, "not finished\n"));
  EXPECT_EQ(read_file(dir.file("r.res.cnf")), "p cnf " + std::to_string(n) + " 0\n");
}

// Running out of memory ends the run with one line and status 1, not an abort.
TEST(Cli, OutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit does not mix with the address sanitizer's shadow memory";
#endif
  TempDir dir;
  write_problem(dir, "r", "p cnf 200000000 1\n1 0\n", "1", "0");
  RunResult r = run_vorbix({"r"}, dir.path(), [] {
    rlimit rl{256u << 20, 256u << 20};
    setrlimit(RLIMIT_AS, &rl);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vorbix: out of memory\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(file_exists(dir.file("r.res.cnf")));
}

}  // namespace
