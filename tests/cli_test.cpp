// The command line and whole runs, end to end through the binary.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "io/io.h"
#include "io/problem.h"
#include "tests/test_util.h"

namespace {

const std::string kUsage =
    "vorbix root ['e'num] ['t'val]\n"
    "'e'num   - terminate if the solution contains 'num' clauses or more \n"
    "'t'val   - sets the time limit (in seconds)\n"
    "--stats=FILE        - write the statistics of the run to FILE (a JSON object)\n"
    "--progress=SECONDS  - print a progress line on standard error every SECONDS of CPU time\n"
    "--engine=NAME       - the engine: points (the default), subspace, frames, bdd or auto\n"
    "--bdd-nodes=N       - the engines bdd and auto use at most N BDD nodes (default 100000000)\n"
    "--engines-at-once=N - the engine auto runs at most N engines at once, sharing the time limit\n"
    "                      (default: the machine's processors, at most 2)\n"
    "vorbix -h | --help     - print this text\n"
    "vorbix -V | --version  - print the version\n";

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
  read_cnf(path, clauses, num_vars);
  return clauses;
}

// Every clause of root.res.cnf mentions free variables only and is implied by root.cnf
// (the formula and the clause's negation have no model).
void expect_sound_solution(const TempDir& dir, const std::string& root) {
  Problem p = read_problem(dir.file(root));
  int nv = p.num_vars, res_nv = 0;
  const DNF& formula = p.clauses;
  DNF solution = read_cnf(dir.file(root + ".res.cnf"), res_nv);
  EXPECT_EQ(res_nv, nv);
  std::vector<bool> is_free(nv + 1, false);
  for (int v : p.free_vars) is_free[v] = true;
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

// Help and version, only as the sole argument: anywhere else they are a root name or an option.
TEST(Cli, HelpAndVersion) {
  for (const char* arg : {"-h", "--help"}) {
    RunResult r = run_vorbix({arg});
    EXPECT_EQ(r.status, 0) << arg;
    EXPECT_EQ(r.out, kUsage) << arg;
    EXPECT_EQ(r.err, "") << arg;
  }
  for (const char* arg : {"-V", "--version"}) {
    RunResult r = run_vorbix({arg});
    EXPECT_EQ(r.status, 0) << arg;
    EXPECT_EQ(r.out, "vorbix " VORBIX_VERSION " (MiniSat " VORBIX_MINISAT_VERSION ")\n") << arg;
  }
  TempDir dir;
  RunResult r = run_vorbix({"--help", "e1"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cannot open --help.cnf: No such file or directory\n");
}

TEST(Cli, TooManyArguments) {
  TempDir dir;
  RunResult r = run_vorbix({"a", "b", "c", "d"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "wrong number of arguments: 5\n");
  // Long options do not count.
  r = run_vorbix({"a", "--stats=s.json", "b", "--progress=1", "c", "d"}, dir.path());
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
                                         BadOption{{"--engine=fast"}, "wrong engine fast: the engines are points, subspace, frames, bdd and auto\n", 100},
                                         BadOption{{"--engine="}, "wrong engine : the engines are points, subspace, frames, bdd and auto\n", 100},
                                         BadOption{{"--engine"}, "wrong parameter --engine\n", 100},
                                         BadOption{{"--frames=2"}, "wrong parameter --frames=2\n", 100},
                                         BadOption{{"e1", "t2", "--engine=points", "x"}, "wrong number of arguments: 5\n", 1},
                                         BadOption{{"t0"}, "wrong time limit t0\n", 1},
                                         BadOption{{"--bdd-nodes=many"}, "wrong BDD node limit --bdd-nodes=many\n", 1},
                                         BadOption{{"--bdd-nodes=10"}, "wrong BDD node limit --bdd-nodes=10\n", 1},
                                         BadOption{{"--engines-at-once=0"}, "wrong number of engines at once --engines-at-once=0\n", 1},
                                         BadOption{{"--engines-at-once=2x"}, "wrong number of engines at once --engines-at-once=2x\n", 1},
                                         BadOption{{"t-3"}, "wrong time limit t-3\n", 1},
                                         BadOption{{"tabc"}, "wrong time limit tabc\n", 1},
                                         BadOption{{"t"}, "wrong time limit t\n", 1},
                                         BadOption{{"tnan"}, "wrong time limit tnan\n", 1},
                                         BadOption{{"tinf"}, "wrong time limit tinf\n", 1},
                                         BadOption{{"t1e60"}, "wrong time limit t1e60\n", 1},
                                         BadOption{{"t1e-60"}, "wrong time limit t1e-60\n", 1},
                                         BadOption{{"e5", "t0"}, "wrong time limit t0\n", 1},
                                         BadOption{{"e99999999999"}, "wrong solution size limit e99999999999\n", 1},
                                         BadOption{{"e-2147483649"}, "wrong solution size limit e-2147483649\n", 1},
                                         BadOption{{"--stats"}, "wrong parameter --stats\n", 100},
                                         BadOption{{"--stats="}, "wrong parameter --stats=\n", 100},
                                         BadOption{{"--help"}, "wrong parameter --help\n", 100},
                                         BadOption{{"-h"}, "wrong parameter -h\n", 100},
                                         BadOption{{"--progress=0"}, "wrong progress interval --progress=0\n", 1},
                                         BadOption{{"--progress=x"}, "wrong progress interval --progress=x\n", 1},
                                         BadOption{{"--progress=1s"}, "wrong progress interval --progress=1s\n", 1},
                                         BadOption{{"--progress=nan"}, "wrong progress interval --progress=nan\n", 1},
                                         BadOption{{"t0", "--stats=s.json", "x"}, "wrong time limit t0\n", 1}));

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

// The subspace and frames engines on the example: the same report form and a sound solution
// (vorbix-check verifies their solutions in the end-to-end runs).
TEST(Cli, SubspaceEnginesSolveExample) {
  for (const char* engine : {"subspace", "frames"}) {
    Example ex;
    RunResult r = run_vorbix({"p", std::string("--engine=") + engine, "t60"}, ex.dir.path());
    EXPECT_EQ(r.status, 0) << engine;
    EXPECT_EQ(without_time(r.out), report(4, 2, "successful termination\n")) << engine;
    EXPECT_EQ(r.err, "") << engine;
    expect_sound_solution(ex.dir, "p");
  }
}

// The BDD engine on the example: all targets at once, each clause a cube of the cover (the node
// limit's stop is tested through the library).
TEST(Cli, BddEngineSolvesExample) {
  Example ex;
  RunResult r = run_vorbix({"p", "--engine=bdd", "t60"}, ex.dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(without_time(r.out), report(2, 0, "successful termination\n"));
  EXPECT_EQ(read_file(ex.dir.file("p.res.cnf")), "p cnf 12 2\n6 0\n5 0\n");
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

// Run in a child before vorbix starts: an address space of 256 MiB.
void limit_address_space() {
  rlimit rl{256u << 20, 256u << 20};
  setrlimit(RLIMIT_AS, &rl);
}

// A header that declares more variables than the process can hold is refused before the set-up
// allocates anything for them, with the file, the count and the estimate; a formula that fits
// runs under the same limit as without it.
TEST(Cli, MemoryEstimate) {
#ifdef VORBIX_SANITIZED
  GTEST_SKIP() << "an address-space limit does not mix with the address sanitizer's shadow memory";
#endif
  for (const char* count : {"200000000", "2147483647"}) {
    TempDir dir;
    write_problem(dir, "r", std::string("p cnf ") + count + " 1\n1 0\n", "1", "0");
    RunResult r = run_vorbix({"r", "--stats=s.json"}, dir.path(), limit_address_space);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(std::string("r.cnf: the header declares ") + count + " variables, which need about ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(" GiB of memory; the process can get 0."), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(dir.file("r.res.cnf")));
    nlohmann::json stats = nlohmann::json::parse(read_file(dir.file("s.json")));
    EXPECT_EQ(stats["verdict"], "fault");
    EXPECT_EQ(stats["message"], r.err.substr(0, r.err.size() - 1));
  }
  Example ex;
  RunResult r = run_vorbix({"p"}, ex.dir.path(), limit_address_space);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(without_time(r.out), report(4, 4, "successful termination\n"));
}

// The names in a folder, sorted.
std::vector<std::string> folder_names(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A statistics file that cannot be written is found before the solve: the run ends with the
// writer's message and status 1, without a report, and leaves an older result and its folder
// as they were. (A result that is a folder is found as the run starts, see EnvironmentFaults.)
TEST(Cli, StatisticsFileCheckedBeforeTheSolve) {
  struct Row {
    std::string path;
    std::string reason;
  };
  const std::vector<Row> rows = {{"no/such/s.json", "No such file or directory"}, {".", "Is a directory"}};
  for (const Row& row : rows) {
    Example ex;
    ex.dir.write("p.res.cnf", "p cnf 12 1\n7 0\n");
    std::vector<std::string> before = folder_names(ex.dir.path());
    RunResult r = run_vorbix({"p", "--stats=" + row.path}, ex.dir.path());
    EXPECT_EQ(r.status, 1) << row.path;
    EXPECT_EQ(r.out, "cannot open file " + row.path + "\n");
    EXPECT_EQ(r.err, "cannot open " + row.path + ": " + row.reason + "\n");
    EXPECT_EQ(read_file(ex.dir.file("p.res.cnf")), "p cnf 12 1\n7 0\n") << row.path;
    EXPECT_EQ(folder_names(ex.dir.path()), before) << row.path;  // no temporary file either
  }
}

// A formula that the memory estimate lets through (it is a lower bound) but that the set-up
// cannot hold under the address-space limit ends on the allocation failure: the message, status
// 1, and the fault in the statistics.
TEST(Cli, OutOfMemoryAfterTheEstimate) {
#ifdef VORBIX_SANITIZED
  GTEST_SKIP() << "an address-space limit does not mix with the address sanitizer's shadow memory";
#endif
  // With the points engine, which loads its solver at set-up: 49 bytes per variable by the
  // estimate, some 200 in fact: 70 MiB against 300 MiB.
  TempDir dir;
  write_problem(dir, "r", "p cnf 1500000 1\n1 0\n", "1", "0");
  RunResult r = run_vorbix({"r", "--stats=s.json"}, dir.path(), limit_address_space);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "vorbix: out of memory\n");
  nlohmann::json stats = nlohmann::json::parse(read_file(dir.file("s.json")));
  EXPECT_EQ(stats["verdict"], "fault");
  EXPECT_EQ(stats["message"], "out of memory");
}

// The statistics of each way a run can end, against its report: the JSON parses, and its
// figures are the report's.
TEST(Stats, EachEnding) {
  struct Ending {
    std::vector<std::string> args;  // after the root p
    std::string verdict;
    const char* stopped_by;
    int status;
    bool engine_ran;
  };
  for (const Ending& e : {Ending{{}, "finished", nullptr, 0, true},
                          Ending{{"e2", "t100"}, "not finished", "solution size limit", 1, true},
                          Ending{{"x"}, "fault", nullptr, 100, false},
                          Ending{{"t0"}, "fault", nullptr, 1, false}}) {
    Example ex;
    std::vector<std::string> args{"p", "--stats=s.json"};
    args.insert(args.end(), e.args.begin(), e.args.end());
    RunResult r = run_vorbix(args, ex.dir.path());
    ASSERT_EQ(r.status, e.status) << r.out;
    nlohmann::json j = nlohmann::json::parse(read_file(ex.dir.file("s.json")));
    std::string name = e.args.empty() ? "plain" : e.args[0];
    EXPECT_EQ(j["tool"], "vorbix") << name;
    EXPECT_EQ(j["version"], VORBIX_VERSION) << name;
    EXPECT_EQ(j["minisat"], VORBIX_MINISAT_VERSION) << name;
    EXPECT_EQ(j["root"], "p") << name;
    EXPECT_EQ(j["engine"], "points") << name;
    EXPECT_EQ(j["verdict"], e.verdict) << name;
    EXPECT_EQ(j["stopped_by"].is_null(), e.stopped_by == nullptr) << name;
    if (e.stopped_by) {
      EXPECT_EQ(j["stopped_by"], e.stopped_by) << name;
    }
    EXPECT_EQ(j["exit_status"], e.status) << name;
    EXPECT_GT(j["wall_time"].get<double>(), 0) << name;
    EXPECT_GT(j["peak_memory_mb"].get<double>(), 0) << name;
    EXPECT_GE(j["process_cpu_time"].get<double>(), 0) << name;
    if (!e.engine_ran) {
      EXPECT_EQ(j["message"], r.out.substr(0, r.out.size() - 1)) << name;
      EXPECT_TRUE(j["removable_points"].is_null()) << name;
      EXPECT_TRUE(j["cpu_time"].is_null()) << name;
      continue;
    }
    EXPECT_TRUE(j["message"].is_null()) << name;
    int nv = 0;
    DNF solution = read_cnf(ex.dir.file("p.res.cnf"), nv);
    EXPECT_EQ(j["solution_clauses"], solution.size()) << name;
    std::istringstream lines(r.out);
    std::string line;
    int rem = -1, unrem = -1;
    double secs = -1;
    while (std::getline(lines, line)) {
      sscanf(line.c_str(), "#removable boundary points %d", &rem);
      sscanf(line.c_str(), "#unremovable boundary points %d", &unrem);
      sscanf(line.c_str(), "total time is %lf", &secs);
    }
    EXPECT_EQ(j["removable_points"], rem) << name;
    EXPECT_EQ(j["unremovable_points"], unrem) << name;
    EXPECT_NEAR(j["cpu_time"].get<double>(), secs, 0.005) << name;
    EXPECT_EQ(j["targets_total"], 3) << name;
    EXPECT_EQ(j["targets_done"], e.status == 0 ? 3 : 1) << name;
    EXPECT_EQ(j["unmatched_targets"], nlohmann::json::array()) << name;
    EXPECT_GT(j["solver_calls"].get<int>(), rem + unrem) << name;
    if (e.args.empty()) {
      EXPECT_TRUE(j["limits"]["max_clauses"].is_null());
      EXPECT_TRUE(j["limits"]["time_limit"].is_null());
    } else {
      EXPECT_EQ(j["limits"]["max_clauses"], 2);
      EXPECT_EQ(j["limits"]["time_limit"], 100.0);
    }
  }
}

// The solver calls of a run: one solve of the local solver per boundary point plus the last one
// that finds none, per target, and one of the global solver per point.
TEST(Stats, SolverCallsAndUnmatchedTargets) {
  TempDir dir;
  // As RemovableThenUnremovable of the table above: one removable point, one unremovable one.
  write_problem(dir, "r", "p cnf 3 3\n-1 2 0\n1 3 0\n-3 0\n", "2", "-4 1 9 1 3");
  RunResult r = run_vorbix({"r", "--stats=s.json"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");  // vorbix itself says nothing of the unmatched numbers
  nlohmann::json j = nlohmann::json::parse(read_file(dir.file("s.json")));
  EXPECT_EQ(j["removable_points"], 1);
  EXPECT_EQ(j["unremovable_points"], 1);
  EXPECT_EQ(j["solver_calls"], 3 + 2);
  EXPECT_EQ(j["targets_total"], 1);
  EXPECT_EQ(j["unmatched_targets"], nlohmann::json::parse("[-4, 9, 1, 3]"));
}

// --progress prints its lines whether or not standard error is a terminal; without it a run
// that is not on a terminal prints nothing there (SolvesExample).
TEST(Cli, ProgressLines) {
  TempDir dir;
  const int n = 20000;  // a chain whose first local solver takes a while to build
  std::string cnf = "p cnf " + std::to_string(n) + " " + std::to_string(n - 1) + "\n";
  for (int i = 1; i < n; i++) cnf += std::to_string(-i) + " " + std::to_string(i + 1) + " 0\n";
  write_problem(dir, "r", cnf, "1 " + std::to_string(n), "0 5 9");
  RunResult r = run_vorbix({"r", "--progress=0.000001"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.rfind("targets 0/3  removable 0  unremovable 0  solution 0  cpu ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(" s  engine points\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.back(), '\n');
  EXPECT_EQ(r.err.find('\r'), std::string::npos);
}

}  // namespace
