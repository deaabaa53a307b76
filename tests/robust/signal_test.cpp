// Runs that are stopped: by the tool's own time limit, by the process's CPU-time limit
// (SIGXCPU) and by SIGINT, SIGTERM and SIGHUP, sent to the real binary once it has shown that it
// is solving. Each stopped run writes a complete solution that vorbix-check --partial verifies,
// reports "not finished" with status 1, and tells the same in its statistics; a second signal
// of the same kind ends the process at once; no older result survives a run that started.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <csignal>
#include <cstdint>
#include <functional>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "api/signals.h"
#include "io/atomic_file.h"
#include "io/io.h"
#include "io/problem.h"
#include "tests/test_util.h"

namespace {

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A random 3-CNF problem (fixed seed) whose run takes far longer than a second of CPU time.
void write_hard_problem(const TempDir& dir) {
  const int nv = 80, nc = 240, nfree = 30, ntargets = 40;
  uint64_t x = 1;
  auto next = [&x](int m) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    return (int)((x >> 33) % (uint64_t)m);
  };
  std::string cnf = "p cnf " + std::to_string(nv) + " " + std::to_string(nc) + "\n";
  for (int i = 0; i < nc; i++) {
    CLAUSE c;
    while (c.size() < 3) {
      int v = next(nv) + 1;
      if (std::find(c.begin(), c.end(), v) != c.end() || std::find(c.begin(), c.end(), -v) != c.end()) continue;
      c.push_back(next(2) ? v : -v);
    }
    for (int l : c) cnf += std::to_string(l) + " ";
    cnf += "0\n";
  }
  std::string free_vars, targets;
  for (int v = 1; v <= nfree; v++) free_vars += std::to_string(v) + " ";
  for (int i = 0; i < ntargets; i++) targets += std::to_string(i) + " ";
  write_problem(dir, "r", cnf, free_vars, targets);
}


// A run of vorbix in the background: standard error goes to a file, standard output to a file
// or to the given descriptor.
class Background {
 public:
  Background(const std::vector<std::string>& args, const TempDir& dir, int out_fd = -1,
             const std::function<void()>& before_exec = nullptr)
      : out_(io_.file("out")), err_(io_.file("err")) {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      int in = open("/dev/null", O_RDONLY);
      int out = out_fd >= 0 ? out_fd : open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      std::vector<std::string> argv{VORBIX_BIN};
      argv.insert(argv.end(), args.begin(), args.end());
      std::vector<char*> ptrs;
      for (std::string& a : argv) ptrs.push_back(a.data());
      ptrs.push_back(nullptr);
      if (before_exec) before_exec();
      execv(ptrs[0], ptrs.data());
      _exit(127);
    }
  }
  ~Background() {
    if (status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Waits until cond holds; false when the run ended first, or after five minutes (a bound for
  // a broken run only: a busy machine may give a run a small share of a processor).
  bool wait_until(const std::function<bool()>& cond) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (cond()) return true;
      if (reap(WNOHANG)) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // The first progress line is out: the run is in its target loop.
  bool wait_for_progress() {
    return wait_until([this] { return read_file(err_).find('\n') != std::string::npos; });
  }
  void signal(int sig) { kill(pid_, sig); }
  // The CPU seconds (user and system) the run has used so far, from /proc; -1 once it ended.
  double cpu_seconds() const {
    std::istringstream stat(read_file("/proc/" + std::to_string(pid_) + "/stat"));
    std::string field;
    // The name (field 2) holds no blank here; utime and stime are fields 14 and 15.
    for (int i = 1; i < 14 && stat >> field; i++) {
    }
    long utime = 0, stime = 0;
    if (!(stat >> utime >> stime) || status_ >= 0) return -1;
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
  }
  // The exit status, or 128 + the signal that ended it; -1 when it is still running after five
  // minutes (then it is killed).
  int wait() {
    if (!wait_until([] { return false; }) && status_ < 0) signal(SIGKILL), reap(0);
    return status_;
  }
  std::string out() const { return read_file(out_); }
  std::string err() const { return read_file(err_); }

 private:
  bool reap(int flags) {
    if (status_ >= 0) return true;
    int st = 0;
    if (waitpid(pid_, &st, flags) != pid_) return false;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    return true;
  }

  TempDir io_;
  std::string out_, err_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// A number on the line of the report that starts with label.
long report_number(const std::string& report, const std::string& label) {
  size_t at = report.find(label);
  return at == std::string::npos ? -1 : atol(report.c_str() + at + label.size());
}

// What a stopped run must leave: the report of a run that did not finish, a whole solution
// file that vorbix-check --partial verifies, and statistics that agree with both.
void expect_clean_stop(const TempDir& dir, const std::string& out, int status, const char* stopped_by) {
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out.rfind("#removable boundary points ", 0), 0u) << out;
  EXPECT_NE(out.find("\ntotal time is "), std::string::npos) << out;
  EXPECT_TRUE(ends_with(out, "\nnot finished\n")) << out;
  std::string res = dir.file("r.res.cnf");
  ASSERT_TRUE(file_exists(res));
  DNF solution;
  int nv = 0;
  read_cnf(res, solution, nv);
  EXPECT_EQ(nv, 80);
  EXPECT_EQ(read_file(res).rfind("p cnf 80 " + std::to_string(solution.size()) + "\n", 0), 0u);
  RunResult check = run_program({VORBIX_CHECK_BIN, "r", "--partial"}, dir.path());
  EXPECT_EQ(check.out, "verified\n") << check.err;

  nlohmann::json stats = nlohmann::json::parse(read_file(dir.file("r.json")));
  EXPECT_EQ(stats["verdict"], "not finished");
  EXPECT_EQ(stats["stopped_by"], stopped_by);
  EXPECT_EQ(stats["exit_status"], 1);
  EXPECT_EQ(stats["removable_points"], report_number(out, "#removable boundary points "));
  EXPECT_EQ(stats["unremovable_points"], report_number(out, "#unremovable boundary points "));
  EXPECT_EQ(stats["solution_clauses"], solution.size());
  EXPECT_EQ(stats["targets_total"], 40);
  EXPECT_LT(stats["targets_done"].get<int>(), 40);
  EXPECT_GT(stats["solver_calls"].get<long>(), 0);
  EXPECT_TRUE(stats["message"].is_null());
}

// An older result, which no run of this problem would write: it must not survive a run.
const char kOlderResult[] = "p cnf 80 1\n7 0\n";

struct Stop {
  const char* name;
  int sig;          // sent after the first progress line; 0: none, the CPU limit stops the run
  bool twice;       // a second one once the solution is written, while the run is held up
  const char* stopped_by;
};

void PrintTo(const Stop& s, std::ostream* os) { *os << s.name; }

class Stops : public testing::TestWithParam<Stop> {};

TEST_P(Stops, CleanStop) {
  const Stop& s = GetParam();
  TempDir dir;
  write_hard_problem(dir);
  dir.write("r.res.cnf", kOlderResult);
  std::vector<std::string> args{"r", "--progress=0.02", "--stats=r.json"};
  int status;
  std::string out;
  if (s.sig == 0) {
    // The process's soft CPU limit, as t would set it (at t + 10 s), here one second.
    Background run(args, dir, -1, [] {
      rlimit cpu{1, 60};
      setrlimit(RLIMIT_CPU, &cpu);
    });
    status = run.wait();
    out = run.out();
  } else if (!s.twice) {
    Background run(args, dir);
    ASSERT_TRUE(run.wait_for_progress()) << run.err();
    EXPECT_FALSE(file_exists(dir.file("r.res.cnf")));  // removed as the run started
    run.signal(s.sig);
    status = run.wait();
    out = run.out();
  } else {
    // Standard output is a full pipe: once it has written its solution the run waits to print
    // its report, and only the second signal can end it.
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    std::string fill(4096, 'x');
    while (write(fds[1], fill.data(), fill.size()) > 0) {
    }
    fcntl(fds[1], F_SETFL, 0);
    Background run(args, dir, fds[1]);
    close(fds[1]);
    ASSERT_TRUE(run.wait_for_progress()) << run.err();
    run.signal(s.sig);
    // The solution file appears (renamed in whole) once the run has stopped.
    ASSERT_TRUE(run.wait_until([&] { return file_exists(dir.file("r.res.cnf")); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    run.signal(s.sig);
    EXPECT_EQ(run.wait(), 128 + s.sig);
    close(fds[0]);
    RunResult check = run_program({VORBIX_CHECK_BIN, "r", "--partial"}, dir.path());
    EXPECT_EQ(check.out, "verified\n") << check.err;
    return;
  }
  expect_clean_stop(dir, out, status, s.stopped_by);
}

INSTANTIATE_TEST_SUITE_P(Table, Stops,
                         testing::Values(Stop{"Sigint", SIGINT, false, "SIGINT"},
                                         Stop{"Sigterm", SIGTERM, false, "SIGTERM"},
                                         Stop{"Sighup", SIGHUP, false, "SIGHUP"},
                                         Stop{"CpuLimit", 0, false, "SIGXCPU"},
                                         Stop{"SigintTwice", SIGINT, true, nullptr},
                                         Stop{"SigtermTwice", SIGTERM, true, nullptr}),
                         [](const testing::TestParamInfo<Stop>& info) { return std::string(info.param.name); });

// A second signal while a file is written under its temporary name takes effect once the file
// is in place (the command line holds the stopping signals back around its final writes): the
// process ends by the signal, with the whole file and no temporary one beside it.
TEST(Stops, SecondSignalDuringAWriteLeavesNoTemporaryFile) {
  TempDir dir;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    StopRequest stop;
    SignalStops signals(stop);
    raise(SIGINT);  // the first: a stop request, as during a solve
    if (!stop.requested()) _exit(2);
    {
      HeldStops held;
      AtomicFile f(dir.file("r.res.cnf"));
      fputs("p cnf 1 0\n", f.stream());
      raise(SIGINT);  // the second, while the temporary file exists
      f.commit();
    }
    _exit(3);  // not reached: the held signal ends the process as the write is done
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_EQ(read_file(dir.file("r.res.cnf")), "p cnf 1 0\n");
  size_t names = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names++, (void)e;
  EXPECT_EQ(names, 1u);
}

// A run that dies without a word (SIGKILL) leaves no result at all, not the older one; a run
// that fails on its inputs leaves the older result alone.
TEST(Stops, NoOlderResultAfterAKill) {
  TempDir dir;
  write_hard_problem(dir);
  dir.write("r.res.cnf", kOlderResult);
  {
    Background run({"r", "--progress=0.02"}, dir);
    ASSERT_TRUE(run.wait_for_progress()) << run.err();
    run.signal(SIGKILL);
    EXPECT_EQ(run.wait(), 128 + SIGKILL);
  }
  EXPECT_FALSE(file_exists(dir.file("r.res.cnf")));
  for (const std::vector<std::string>& args : {std::vector<std::string>{"r", "x"}, {"r", "t0"}, {"r", "--progress=0"}}) {
    dir.write("r.res.cnf", kOlderResult);
    RunResult r = run_vorbix(args, dir.path());
    EXPECT_NE(r.status, 0) << args[1];
    EXPECT_EQ(read_file(dir.file("r.res.cnf")), kOlderResult) << args[1];
  }
  dir.write("r.txt", "81");
  EXPECT_EQ(run_vorbix({"r"}, dir.path()).status, 1);
  EXPECT_EQ(read_file(dir.file("r.res.cnf")), kOlderResult);
}

// The pigeonhole formula (variables 1 to 132) with the target (133) over the free variable 133:
// the first solve, of the local solver under -133, is a refutation of the pigeonhole formula.
void write_pigeonhole_problem(const TempDir& dir) {
  int n;
  std::string clauses = "133 0\n" + pigeonhole_clauses(1, "", n);
  write_problem(dir, "r", "p cnf 133 " + std::to_string(n + 1) + "\n" + clauses, "133", "0");
}

// A stop interrupts the solve in progress, through the solver's own interrupt: the run ends
// long before the solve would, and its answer is not used (no point is counted, nothing is
// derived). Stopped by SIGINT; by a soft CPU limit of one second set from outside; and by the
// time limit t0.5, whose alarm reaches this one solve (the engine's own check between solver
// calls never would).
TEST(Stops, InterruptsTheSolveInProgress) {
  struct Case {
    std::vector<std::string> args;
    int sig;                 // sent after the first progress line; 0: none
    rlim_t cpu_limit;        // set from outside; 0: none
    const char* stopped_by;
  };
  for (const Case& c : {Case{{}, SIGINT, 0, "SIGINT"}, Case{{}, 0, 1, "SIGXCPU"}, Case{{"t0.5"}, 0, 0, "time limit"}}) {
    TempDir dir;
    write_pigeonhole_problem(dir);
    std::vector<std::string> args{"r", "--progress=0.000001", "--stats=r.json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    int status;
    std::string out;
    {
      rlim_t limit = c.cpu_limit;
      Background run(args, dir, -1, [limit] {
        rlimit cpu{limit, 60};
        if (limit > 0) setrlimit(RLIMIT_CPU, &cpu);
      });
      if (c.sig != 0) {
        ASSERT_TRUE(run.wait_for_progress()) << run.err();
        run.signal(c.sig);
      }
      status = run.wait();
      out = run.out();
    }
    EXPECT_EQ(status, 1) << c.stopped_by;
    EXPECT_EQ(out.rfind("#removable boundary points 0\n#unremovable boundary points 0\ntotal time is ", 0), 0u) << out;
    EXPECT_TRUE(ends_with(out, "\nnot finished\n")) << out;
    EXPECT_EQ(read_file(dir.file("r.res.cnf")), "p cnf 133 0\n");
    nlohmann::json stats = nlohmann::json::parse(read_file(dir.file("r.json")));
    EXPECT_EQ(stats["stopped_by"], c.stopped_by);
    EXPECT_EQ(stats["solver_calls"], 1);
    EXPECT_EQ(stats["targets_done"], 0);
  }
}

// The frames engine proves a target first in the part of the formula before a cut, by a run
// nested in its own: a stop reaches the solve in progress there too. The target (a) switches
// the pigeonhole formula on (each of its clauses has -a); the cut c, with (a | c), separates it
// from the free variable f. The part's one boundary point (a = 0, c = 1) asks for a
// refutation of the pigeonhole formula. Stopped by a soft CPU limit of one second.
TEST(Stops, ReachTheSolveOfANestedRun) {
  TempDir dir;
  int n;
  std::string clauses = pigeonhole_clauses(1, "-133 ", n) + "133 0\n133 134 0\n134 135 0\n-134 -135 0\n";
  write_problem(dir, "r", "p cnf 135 " + std::to_string(n + 4) + "\n" + clauses, "135", std::to_string(n));
  Background run({"r", "--engine=frames", "--stats=r.json"}, dir, -1, [] {
    rlimit cpu{1, 60};
    setrlimit(RLIMIT_CPU, &cpu);
  });
  EXPECT_EQ(run.wait(), 1);
  EXPECT_TRUE(ends_with(run.out(), "\nnot finished\n")) << run.out();
  EXPECT_EQ(read_file(dir.file("r.res.cnf")), "p cnf 135 0\n");
  nlohmann::json stats = nlohmann::json::parse(read_file(dir.file("r.json")));
  EXPECT_EQ(stats["stopped_by"], "SIGXCPU");
  EXPECT_EQ(stats["targets_done"], 0);
}

// A problem whose set-up (reading, the record, the cut search, loading the solvers) takes
// most of a second of CPU time and whose proof takes a few solver calls after it: a ladder of
// width 8 and 40,000 steps (each variable implies two of the next step), the target at one
// end, two free variables at the other, so that every cut search ball has more paths than
// free variables until it holds the whole ladder.
void write_long_setup_problem(const TempDir& dir, int& num_vars) {
  const int width = 8, length = 40000;
  auto var = [](int i, int j) { return i * width + j + 1; };
  num_vars = width * length;
  std::string clauses;
  clauses.reserve((size_t)num_vars * 32);
  char buf[64];
  for (int i = 0; i + 1 < length; i++)
    for (int j = 0; j < width; j++)
      for (int k : {j, (j + 1) % width}) {
        snprintf(buf, sizeof buf, "-%d %d 0\n", var(i, j), var(i + 1, k));
        clauses += buf;
      }
  int n = 2 * width * (length - 1);
  clauses += std::to_string(var(0, 0)) + " " + std::to_string(var(0, 1)) + " 0\n";
  write_problem(dir, "r", "p cnf " + std::to_string(num_vars) + " " + std::to_string(n + 1) + "\n" + clauses,
                std::to_string(var(length - 1, 0)) + " " + std::to_string(var(length - 1, 1)), std::to_string(n));
}

// A stop during the set-up: a signal once the run has used 0.15 s of CPU time, and a time
// limit of 0.2 s. The run ends there, before it builds its local solver (which a
// stop found only at the first solver call would have built), with the report of an
// unfinished run, the empty solution and its statistics, which show the phases it went through.
TEST(Stops, ReachTheSetUp) {
  struct Case {
    const char* name;
    std::string engine;
    int sig;            // sent once the run has used 0.15 s of CPU time; 0: none
    const char* limit;  // the t option; nullptr: none
    const char* stopped_by;
  };
  for (const Case& c : {Case{"signal", "frames", SIGTERM, nullptr, "SIGTERM"},
                        Case{"limit", "frames", 0, "t0.2", "time limit"}}) {
    TempDir dir;
    int num_vars;
    write_long_setup_problem(dir, num_vars);
    std::vector<std::string> args{"r", "--engine=" + c.engine, "--stats=r.json"};
    if (c.limit) args.push_back(c.limit);
    Background run(args, dir);
    if (c.sig) {
      ASSERT_TRUE(run.wait_until([&] { return run.cpu_seconds() >= 0.15; })) << c.name;
      run.signal(c.sig);
    }
    EXPECT_EQ(run.wait(), 1) << c.name << run.err();
    std::string out = run.out();
    EXPECT_EQ(out.rfind("#removable boundary points 0\n#unremovable boundary points 0\ntotal time is ", 0), 0u) << out;
    EXPECT_TRUE(ends_with(out, "\nnot finished\n")) << c.name << out;
    EXPECT_EQ(read_file(dir.file("r.res.cnf")), "p cnf " + std::to_string(num_vars) + " 0\n") << c.name;
    nlohmann::json stats = nlohmann::json::parse(read_file(dir.file("r.json")));
    EXPECT_EQ(stats["verdict"], "not finished") << c.name;
    EXPECT_EQ(stats["stopped_by"], c.stopped_by) << c.name;
    EXPECT_EQ(stats["solver_calls"], 0) << c.name;
    EXPECT_EQ(stats["targets_done"], 0) << c.name;
    double sum = 0;
    for (const char* phase : {"read", "setup", "cut_search", "local_solvers", "solver_calls", "nested_runs", "other"}) {
      ASSERT_TRUE(stats["phases"][phase].is_number()) << phase;
      sum += stats["phases"][phase].get<double>();
    }
    EXPECT_GT(stats["phases"]["read"].get<double>(), 0) << c.name;
    EXPECT_EQ(stats["phases"]["solver_calls"], 0) << c.name;
    EXPECT_EQ(stats["phases"]["local_solvers"], 0) << c.name;
    EXPECT_NEAR(sum, stats["process_cpu_time"].get<double>(), 0.05) << c.name;
  }
}

// The tool's own limit: the proof stops at one second, the solution so far is written as a
// whole CNF file, and the verdict says the run did not finish.
TEST(Stops, OwnTimeLimit) {
  TempDir dir;
  write_hard_problem(dir);
  RunResult r = run_vorbix({"r", "t1", "--stats=r.json"}, dir.path());
  EXPECT_EQ(r.err, "");
  expect_clean_stop(dir, r.out, r.status, "time limit");
}

}  // namespace
