// The public interface (vorbix/vorbix.hpp): a problem from memory or files, limits, engines,
// faults as exceptions with the command line's messages, stops from another thread, and answers
// that are the command line's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include "tests/test_util.h"
#include "vorbix/vorbix.hpp"

namespace {

typedef std::vector<std::vector<int>> Clauses;

// The solution as the CNF text the command line writes.
std::string solution_text(const vorbix::Solver& s) {
  const Clauses sol = s.solution();
  std::string text = "p cnf " + std::to_string(s.num_vars()) + " " + std::to_string(sol.size()) + "\n";
  for (const std::vector<int>& c : sol) {
    for (int l : c) text += std::to_string(l) + " ";
    text += "0\n";
  }
  return text;
}

// The value of a counter line "label N" of the command line's report.
int report_number(const std::string& out, const std::string& label) {
  size_t at = out.find(label + " ");
  return at == std::string::npos ? -1 : std::stoi(out.substr(at + label.size() + 1));
}

// The pigeonhole formula of 12 pigeons and 11 holes, over variables 1 to 132, after the clause
// (133) whose proof starts with a refutation of it, which takes MiniSat far longer than a minute.
Clauses pigeonhole() {
  const int pigeons = 12, holes = 11;
  auto var = [](int p, int h) { return p * holes + h + 1; };
  Clauses f{{133}};
  for (int p = 0; p < pigeons; p++) {
    f.emplace_back();
    for (int h = 0; h < holes; h++) f.back().push_back(var(p, h));
  }
  for (int h = 0; h < holes; h++)
    for (int p = 0; p < pigeons; p++)
      for (int q = p + 1; q < pigeons; q++) f.push_back({-var(p, h), -var(q, h)});
  return f;
}

// The problems of the comparison: the bundled example and two of its variants with limits.
struct Case {
  const char* name;
  std::vector<std::string> limits;  // the command line's limit options
  int max_clauses;                  // the same for the interface; -1: none
  const char* engine;
};

class SameAsCommandLine : public ::testing::TestWithParam<Case> {};

// A run through load_files gives what the command line gives for the same files: the solution
// file byte for byte, both counters, the verdict; a run from the same clauses in memory too.
TEST_P(SameAsCommandLine, SolutionAndCounters) {
  const Case& c = GetParam();
  TempDir dir;
  for (const char* ext : {".cnf", ".txt", ".clauses"}) dir.write(std::string("small") + ext, read_file(std::string(EXAMPLES_DIR) + "/small" + ext));
  std::vector<std::string> args{"small", std::string("--engine=") + c.engine};
  args.insert(args.end(), c.limits.begin(), c.limits.end());
  RunResult cli = run_vorbix(args, dir.path());
  ASSERT_LE(cli.status, 1) << cli.err;
  std::string cli_solution = read_file(dir.file("small.res.cnf"));

  vorbix::Solver from_files;
  from_files.load_files(dir.file("small"));
  from_files.set_max_clauses(c.max_clauses);
  from_files.set_engine(c.engine);
  bool finished = from_files.solve();
  EXPECT_EQ(finished, cli.status == 0);
  EXPECT_EQ(solution_text(from_files), cli_solution);
  vorbix::Stats st = from_files.stats();
  EXPECT_EQ(st.removable_points, report_number(cli.out, "#removable boundary points"));
  EXPECT_EQ(st.unremovable_points, report_number(cli.out, "#unremovable boundary points"));
  EXPECT_EQ(st.verdict, finished ? "finished" : "not finished");
  EXPECT_EQ(st.solution_clauses, (int)from_files.solution().size());
  from_files.write_solution(dir.file("api.res.cnf"));
  EXPECT_EQ(read_file(dir.file("api.res.cnf")), cli_solution);

  // The same clauses, given in memory.
  Clauses clauses{{3, 2, -10}, {9, 6}, {-4, -11}, {-4, 11, 12}, {3, -8}, {-5, 2, 9}, {3, 5}, {-4, -10}, {8, 1, 7}, {6, 4},
                  {1, 8}, {-11, 5, 8}, {8, 7, -12}, {5, 7}, {6, -7}, {-2, 11}, {2, 1}, {9, -6}, {-9, 11}, {11, -12, 4},
                  {4, 1}, {-10, 8}, {-8, 9, 7}, {-6, -9, 5}, {-7, -11, 3}, {7, -8, 12}, {4, 7}, {-12, -10}, {12, -1, 3}, {3, 12, -11}};
  vorbix::Solver in_memory;
  in_memory.load(clauses, {2, 5, 6, 10, 11}, {9, 17, 26});
  in_memory.set_max_clauses(c.max_clauses);
  in_memory.set_engine(c.engine);
  EXPECT_EQ(in_memory.solve(), finished);
  EXPECT_EQ(in_memory.solution(), from_files.solution());
  EXPECT_EQ(in_memory.stats().solver_calls, st.solver_calls);
}

INSTANTIATE_TEST_SUITE_P(Table, SameAsCommandLine,
                         ::testing::Values(Case{"whole", {}, -1, "points"}, Case{"limit1", {"e1"}, 1, "points"},
                                           Case{"frames", {}, -1, "frames"}, Case{"frames_limit1", {"e1"}, 1, "frames"}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// A fault is a vorbix::Error with what the command line prints and its exit status.
TEST(Faults, CarryTheCommandLinesMessage) {
  TempDir dir;
  vorbix::Solver s;
  try {
    s.load_files(dir.file("none"));
    FAIL() << "no exception";
  } catch (const vorbix::Error& e) {
    EXPECT_EQ(e.status(), 1);
    EXPECT_EQ(std::string(e.what()), "cannot open " + dir.file("none") + ".cnf: No such file or directory");
    RunResult cli = run_vorbix({dir.file("none")});
    EXPECT_EQ(cli.status, e.status());
    EXPECT_EQ(cli.out, e.out());
    EXPECT_EQ(cli.err, e.err());
  }
}

// Clauses in memory: each fault with its message; a repeated literal counts once.
TEST(Faults, ClausesInMemory) {
  struct Bad {
    Clauses clauses;
    std::vector<int> free_vars;
    int num_vars;
    const char* message;
  };
  for (const Bad& b : {Bad{{{1, 0}}, {1}, 0, "clause 0 holds the literal 0"},
                       Bad{{{1}, {2, -2}}, {1}, 0, "clause 1 holds both -2 and 2"},
                       Bad{{{1, 5}}, {1}, 3, "variable number (5) exceeds the declared number of variables (3)"},
                       Bad{{{1, -2147483647 - 1}}, {1}, 0, "clause 0: -2147483648 is outside the 32-bit integer range"},
                       Bad{{{1, 2}}, {4}, 2, "the free variables: free variable 4 is outside the range 1 to 2"}}) {
    vorbix::Solver s;
    try {
      s.load(b.clauses, b.free_vars, {0}, b.num_vars);
      ADD_FAILURE() << "no exception for " << b.message;
    } catch (const vorbix::Error& e) {
      EXPECT_STREQ(e.what(), b.message);
    }
  }
  vorbix::Solver s;
  s.load({{1, 2, 1}, {-1, 3}}, {2, 3}, {0});
  EXPECT_EQ(s.num_vars(), 3);
  EXPECT_TRUE(s.solve());
  EXPECT_EQ(s.solution(), (Clauses{{2, 3}}));
}

// The order of calls, the limits and the engine name are checked.
TEST(Preconditions, Enforced) {
  vorbix::Solver s;
  EXPECT_THROW(s.solve(), vorbix::Error);  // nothing loaded
  s.load({{1, 2}}, {2}, {0});
  EXPECT_THROW(s.load({{1}}, {}, {}), vorbix::Error);
  EXPECT_THROW(s.set_time_limit(0), vorbix::Error);
  EXPECT_THROW(s.set_time_limit(-2), vorbix::Error);
  EXPECT_THROW(s.set_bdd_node_limit(999), vorbix::Error);
  EXPECT_THROW(s.set_bdd_node_limit(1ll << 31), vorbix::Error);
  try {
    s.set_engine("quantum");
    ADD_FAILURE() << "an unknown engine was accepted";
  } catch (const vorbix::Error& e) {
    EXPECT_EQ(e.status(), 100);
    EXPECT_STREQ(e.what(), "wrong engine quantum: the engines are points, subspace, frames, bdd and auto");
  }
  EXPECT_EQ(vorbix::Solver::engines(), (std::vector<std::string>{"points", "subspace", "frames", "bdd", "auto"}));
  EXPECT_EQ(s.stats().verdict, "not run");
  EXPECT_TRUE(s.solve());
  EXPECT_THROW(s.solve(), vorbix::Error);
  EXPECT_THROW(s.set_max_clauses(3), vorbix::Error);
}

// Unmatched target numbers select nothing and are listed in the given order.
TEST(Targets, UnmatchedAreListed) {
  vorbix::Solver s;
  s.load({{1, 2}, {-1, 2}}, {2}, {1, 7, -1, 1});
  EXPECT_TRUE(s.solve());
  vorbix::Stats st = s.stats();
  EXPECT_EQ(st.targets_total, 1);
  EXPECT_EQ(st.targets_done, 1);
  EXPECT_EQ(st.unmatched_targets, (std::vector<int>{7, -1, 1}));
}

// A stop requested before the run: it ends at once, not finished, with the cause.
TEST(Stops, RequestedBeforeSolve) {
  for (const std::string& engine : vorbix::Solver::engines()) {
    vorbix::Solver s;
    s.load({{1, 2}, {-1, 2}}, {2}, {0, 1});
    s.set_engine(engine);
    s.request_stop(SIGTERM);
    EXPECT_FALSE(s.solve()) << engine;
    vorbix::Stats st = s.stats();
    EXPECT_EQ(st.verdict, "not finished") << engine;
    EXPECT_EQ(st.stopped_by, "SIGTERM") << engine;
    EXPECT_EQ(st.solver_calls, 0u);
    EXPECT_TRUE(s.solution().empty());
  }
}

// A stop from another thread interrupts the solve in progress (a refutation that would take
// minutes): the run returns what it has, its answer unused.
TEST(Stops, FromAnotherThreadInterruptsTheSolve) {
  vorbix::Solver s;
  s.load(pigeonhole(), {133}, {0});
  std::thread stopper([&s] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    s.request_stop(SIGINT);
  });
  auto start = std::chrono::steady_clock::now();
  bool finished = s.solve();
  stopper.join();
  EXPECT_FALSE(finished);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  vorbix::Stats st = s.stats();
  EXPECT_EQ(st.verdict, "not finished");
  EXPECT_EQ(st.stopped_by, "SIGINT");
  EXPECT_EQ(st.solver_calls, 1u);
  EXPECT_EQ(st.removable_points + st.unremovable_points, 0);
  EXPECT_TRUE(s.solution().empty());
}

// A random 3-CNF problem of a fixed seed whose BDDs take some thousands of nodes.
Clauses random_cnf(int vars, int clauses, uint64_t seed) {
  Clauses f;
  auto next = [&seed](int m) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (int)((seed >> 33) % m);
  };
  while ((int)f.size() < clauses) {
    std::vector<int> c;
    while (c.size() < 3) {
      int v = next(vars) + 1;
      if (std::find(c.begin(), c.end(), v) == c.end() && std::find(c.begin(), c.end(), -v) == c.end())
        c.push_back(next(2) ? v : -v);
    }
    f.push_back(c);
  }
  return f;
}

struct BddRun {
  bool finished;
  Clauses solution;
  std::string stopped_by;
};

BddRun solve_bdd(const Clauses& f, const char* engine, long long nodes = 0) {
  std::vector<int> free_vars, targets;
  for (int v = 1; v <= 10; v++) free_vars.push_back(v);
  for (int i = 0; i < 8; i++) targets.push_back(3 * i);
  vorbix::Solver s;
  s.load(f, free_vars, targets);
  s.set_engine(engine);
  if (nodes) s.set_bdd_node_limit(nodes);
  bool finished = s.solve();
  return {finished, s.solution(), s.stats().stopped_by};
}

// BuDDy has one kernel per process: solves in several threads at once, some of them stopped by
// the node limit, give the answers of sequential solves.
TEST(BddEngine, ConcurrentSolvesGiveTheSequentialAnswers) {
#ifdef VORBIX_SANITIZED
  // This toolchain's address sanitizer keeps its allocator's lock across fork: a child forked
  // while another thread allocates can wait on it for ever (seen once in the sanitized suite).
  GTEST_SKIP() << "fork in a multithreaded process does not mix with this address sanitizer's allocator";
#endif
  std::vector<Clauses> problems{random_cnf(26, 95, 1), random_cnf(28, 100, 2)};
  std::vector<BddRun> sequential;
  for (const Clauses& f : problems) {
    sequential.push_back(solve_bdd(f, "bdd"));
    ASSERT_TRUE(sequential.back().finished);
    ASSERT_FALSE(sequential.back().solution.empty());
  }
  BddRun small = solve_bdd(problems[0], "bdd", 1000);
  EXPECT_FALSE(small.finished);
  EXPECT_EQ(small.stopped_by, "node limit");
  EXPECT_TRUE(small.solution.empty());
  std::vector<BddRun> concurrent(6);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < concurrent.size(); t++)
    threads.emplace_back([&, t] {
      concurrent[t] = t % 3 == 2 ? solve_bdd(problems[t % 2], "bdd", 1000) : solve_bdd(problems[t % 2], "bdd");
    });
  for (std::thread& t : threads) t.join();
  for (size_t t = 0; t < concurrent.size(); t++) {
    if (t % 3 == 2) {
      EXPECT_EQ(concurrent[t].stopped_by, "node limit") << t;
      EXPECT_TRUE(concurrent[t].solution.empty()) << t;
      continue;
    }
    EXPECT_TRUE(concurrent[t].finished) << t;
    EXPECT_EQ(concurrent[t].solution, sequential[t % 2].solution) << t;
  }
}

// The solution-size limit keeps the first clauses of the cover.
TEST(BddEngine, LimitsAndFallback) {
  Clauses f = random_cnf(28, 100, 2);
  BddRun whole = solve_bdd(f, "bdd");
  ASSERT_GE(whole.solution.size(), 2u);
  vorbix::Solver s;
  std::vector<int> free_vars, targets;
  for (int v = 1; v <= 10; v++) free_vars.push_back(v);
  for (int i = 0; i < 8; i++) targets.push_back(3 * i);
  s.load(f, free_vars, targets);
  s.set_engine("bdd");
  s.set_max_clauses(1);
  EXPECT_FALSE(s.solve());
  EXPECT_EQ(s.stats().stopped_by, "solution size limit");
  EXPECT_EQ(s.solution(), Clauses(whole.solution.begin(), whole.solution.begin() + 1));
}

// A small unrolled circuit: n latches, two frames of next = latch AND input (Tseitin clauses),
// then the reset clauses ¬s_i of the first frame's latches (variables 1..n), of which the
// first `targets` are targets; the latches after the second frame are free.
struct Circuit {
  Clauses clauses;
  std::vector<int> free_vars, targets;
};
Circuit and_frames(int n, int targets) {
  Circuit c;
  for (int frame = 0; frame < 2; frame++)
    for (int i = 1; i <= n; i++) {
      int s = 2 * n * frame + i, in = s + n, t = s + 2 * n;  // t: the next frame's latch
      c.clauses.push_back({-t, s});
      c.clauses.push_back({-t, in});
      c.clauses.push_back({t, -s, -in});
      if (frame == 1) c.free_vars.push_back(t);
    }
  for (int i = 1; i <= n; i++) {
    if (i <= targets) c.targets.push_back((int)c.clauses.size());
    c.clauses.push_back({-i});
  }
  return c;
}

// auto picks its engines by the problem's shape and names them: the engine that answered and
// every engine's part; its answer is the one engine's own (the BDD engine's cover is its solution).
TEST(AutoEngine, NamesTheEnginesItRan) {
  struct Row {
    const char* what;
    Clauses clauses;
    std::vector<int> free_vars, targets;
    int at_once;
    std::vector<std::string> ran;  // the attempts' engines, in order
  };
  Circuit all = and_frames(6, 6), one = and_frames(6, 1);
  std::vector<Row> rows = {
      {"no targets", {{1, 2}, {-1, 3}}, {3}, {}, 2, {"points"}},
      {"random CNF: no gates", random_cnf(28, 100, 2), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 3, 6}, 2, {"frames"}},
      // the frames engine's head start suffices (engine_test.cpp's Portfolio tests run the pair)
      {"every latch, two at once", all.clauses, all.free_vars, all.targets, 2, {"frames"}},
      {"every latch, one at a time", all.clauses, all.free_vars, all.targets, 1, {"frames"}},
      {"one latch, one at a time", one.clauses, one.free_vars, one.targets, 1, {"frames"}},
      {"one latch, two at once", one.clauses, one.free_vars, one.targets, 2, {"frames"}},
  };
  for (const Row& row : rows) {
    vorbix::Solver s;
    s.load(row.clauses, row.free_vars, row.targets);
    s.set_engine("auto");
    s.set_engines_at_once(row.at_once);
    EXPECT_TRUE(s.solve()) << row.what;
    vorbix::Stats st = s.stats();
    EXPECT_EQ(st.engine, "auto") << row.what;
    std::vector<std::string> ran;
    for (const vorbix::EngineAttempt& a : st.attempts) ran.push_back(a.engine);
    EXPECT_EQ(ran, row.ran) << row.what;
    ASSERT_FALSE(st.attempts.empty()) << row.what;
    EXPECT_EQ(st.answered_by, row.ran[0]) << row.what;
    EXPECT_EQ(st.attempts[0].outcome, "finished") << row.what;
    vorbix::Solver alone;
    alone.load(row.clauses, row.free_vars, row.targets);
    alone.set_engine(row.ran[0]);
    alone.solve();
    Clauses mine = s.solution(), its = alone.solution();  // the BDD engine's cover may come in another order
    std::sort(mine.begin(), mine.end());
    std::sort(its.begin(), its.end());
    EXPECT_EQ(mine, its) << row.what;
    EXPECT_EQ(alone.stats().answered_by, row.ran[0]);
    ASSERT_EQ(alone.stats().attempts.size(), 1u);
  }
  vorbix::Solver s;
  EXPECT_THROW(s.set_engines_at_once(0), vorbix::Error);
}

// The kernel works in a child process: the time limit and a stop request reach it in the middle
// of its work, and the solve's CPU time counts the child's.
TEST(BddEngine, StopsReachTheKernelsProcess) {
  Clauses f = random_cnf(300, 1200, 3);  // far beyond what the BDDs do in a second
  std::vector<int> free_vars, targets;
  for (int v = 1; v <= 30; v++) free_vars.push_back(v);
  for (int i = 0; i < 20; i++) targets.push_back(i);
  for (bool by_request : {false, true}) {
    vorbix::Solver s;
    s.load(f, free_vars, targets);
    s.set_engine("bdd");
    if (!by_request) s.set_time_limit(0.3);
    std::thread stopper;
    if (by_request)
      stopper = std::thread([&s] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        s.request_stop(SIGINT);
      });
    EXPECT_FALSE(s.solve());
    if (stopper.joinable()) stopper.join();
    vorbix::Stats st = s.stats();
    EXPECT_EQ(st.stopped_by, by_request ? "SIGINT" : "time limit");
    EXPECT_TRUE(s.solution().empty());
    if (!by_request) {
      EXPECT_GE(st.cpu_time, 0.3);
    }
    EXPECT_LT(st.cpu_time, 30) << by_request;
  }
}

// A problem whose Q is cheap and whose Q' is far beyond a second: the units that fix every
// quantified variable are the targets (Q is then F under those values), and without them Q' is
// the quantification of a random 3-CNF of 300 variables. The first answer, a CNF of Q, is the
// solution once the time for the second is over, and the run is finished.
TEST(BddEngine, TheFirstAnswerStandsWhenTheSecondCostsTooMuch) {
  const int vars = 300, free_count = 10;
  std::vector<bool> plant(vars + 1);
  uint64_t seed = 7;
  auto next = [&seed](int m) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (int)((seed >> 33) % m);
  };
  for (int v = 1; v <= vars; v++) plant[v] = next(2);
  auto holds = [](const std::vector<int>& c, const std::vector<bool>& value) {
    for (int l : c)
      if (value[std::abs(l)] == (l > 0)) return true;
    return false;
  };
  Clauses f;
  std::vector<int> free_vars, targets;
  for (int v = free_count + 1; v <= vars; v++) {
    targets.push_back((int)f.size());
    f.push_back({plant[v] ? v : -v});
  }
  for (int v = 1; v <= free_count; v++) free_vars.push_back(v);
  for (const std::vector<int>& c : random_cnf(vars, 1200, 11)) {
    if (holds(c, plant)) f.push_back(c);  // F keeps the plant as a model
  }
  vorbix::Solver s;
  s.load(f, free_vars, targets);
  s.set_engine("bdd");
  s.set_time_limit(3);
  ASSERT_TRUE(s.solve());
  EXPECT_EQ(s.stats().stopped_by, "");
  Clauses h = s.solution();
  ASSERT_FALSE(h.empty());
  // The solution is Q: for every assignment of the free variables, with the others planted.
  for (int y = 0; y < 1 << free_count; y++) {
    std::vector<bool> value = plant;
    for (int v = 1; v <= free_count; v++) value[v] = (y >> (v - 1)) & 1;
    bool in_q = std::all_of(f.begin(), f.end(), [&](const std::vector<int>& c) { return holds(c, value); });
    bool in_h = std::all_of(h.begin(), h.end(), [&](const std::vector<int>& c) { return holds(c, value); });
    EXPECT_EQ(in_h, in_q) << y;
  }
}

}  // namespace
