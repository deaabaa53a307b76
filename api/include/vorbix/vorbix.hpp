// vorbix as a library: partial quantifier elimination on CNF, in-process.
//
// Given a formula F, its free variables (the others are quantified) and target clauses of F,
// a run derives clauses over the free variables only (the solution) such that the formula
// with the targets removed, plus the solution, is equivalent to F once the quantified
// variables are eliminated.
//
//   #include <vorbix/vorbix.hpp>
//
//   vorbix::Solver s;
//   s.load({{1, -2}, {2, 3}, {-1, 3}}, /*free=*/{3}, /*targets=*/{0, 1});  // or load_files("dir/name")
//   s.set_max_clauses(100);          // optional limits
//   s.set_time_limit(60.0);
//   bool finished = s.solve();       // throws vorbix::Error on a fault
//   for (const std::vector<int>& clause : s.solution()) ...;
//   vorbix::Stats st = s.stats();    // st.verdict is "finished" or "not finished"
//
// A Solver is loaded once and solved once. While solve() runs, request_stop() (from another
// thread, or a signal handler: it is async-signal-safe) makes it return false soon with the
// solution so far, verdict "not finished". Nothing in the library calls exit or prints the
// solution; the reader's warnings go to standard error as the command line's do.
//
// Operations and their preconditions:
//   Solver()                          an empty solver, engine "points", no limits
//   load(clauses, free, targets, n)   before solve(), once: a problem from memory (see load)
//   load_files(root)                  before solve(), once: root.cnf, root.txt, root.clauses
//   set_max_clauses(n)                before solve(): stop once the solution has n clauses (n <= 0: no limit)
//   set_time_limit(secs)              before solve(): stop past secs s of CPU time of the thread in solve(), from the call on (secs > 0; -1: none)
//   set_engine(name)                  before solve(): one of engines(), "points" by default; another name throws
//   set_bdd_node_limit(n)             before solve(): the BDD node table of the engines bdd and auto at most
//                                     (1000 <= n <= 2^31-1; default 100 million, about 3 GiB)
//   set_engines_at_once(n)            before solve(): the engine auto runs at most n engines at once (n >= 1;
//                                     default: the machine's processors, at most 2); they share the time limit
//   engines()                         the names set_engine accepts
//   solve()                           after a load, once: runs; true when every target was done
//   request_stop(cause)               at any time, from any thread or a signal handler
//   solution()                        after solve(): the clauses derived, in order of derivation
//   stats()                           after solve(): the figures of the run (before it: of the load)
//   num_vars()                        after a load: the formula's variable count
//   write_solution(path)              after solve(): the solution as a CNF file, replaced whole
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vorbix/error.hpp"

namespace vorbix {

// One engine's part in a run (the engine auto runs one or two).
struct EngineAttempt {
  std::string engine;
  double cpu_time = 0;             // its CPU seconds: its thread's and its child processes'
  std::string outcome;             // "finished", "stopped" (a limit or a stop request),
                                   // "gave up" (BDD node limit or its share of the time),
                                   // "beaten" (another engine finished first)
};

// The figures of a run, as the command line's statistics file gives them.
struct Stats {
  std::string engine;              // the engine asked for
  std::string answered_by;         // the engine whose answer the solution is ("" if not finished)
  std::vector<EngineAttempt> attempts;  // every engine that ran, in order of their start
  std::string verdict;             // "finished", "not finished", or "not run" before solve()
  std::string stopped_by;          // "" (not stopped), "solution size limit", "time limit",
                                   // "node limit" or "BDD budget" (engine bdd: its CPU
                                   // budget without a time limit), or the stop's cause
                                   // ("SIGINT", ..., "signal N")
  int removable_points = 0;        // the two counters of the command line's report
  int unremovable_points = 0;
  int solution_clauses = 0;
  int targets_total = 0;           // targets selected
  int targets_done = 0;            // targets proven redundant
  std::vector<int> unmatched_targets;  // target numbers that select no clause, in given order
  uint64_t solver_calls = 0;       // SAT solves of every solver
  double cpu_time = 0;             // CPU seconds of the set-up and the engine: the solving
                                   // thread's, from the start of solve() (and those of the
                                   // threads and processes it started)
};

class Solver {
 public:
  Solver();
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  // clauses of DIMACS literals (v true, -v false; no 0); free: the free variables; targets:
  // 0-based positions in clauses (a negative, too large or repeated one selects nothing and is
  // listed in Stats::unmatched_targets). num_vars 0: the largest variable given. A repeated
  // literal counts once; a clause with complementary literals, a literal 0 or a variable above
  // num_vars throws Error.
  void load(const std::vector<std::vector<int>>& clauses, const std::vector<int>& free,
            const std::vector<int>& targets, int num_vars = 0);
  void load_files(const std::string& root);

  void set_max_clauses(int n);
  void set_time_limit(double secs);
  void set_engine(const std::string& name);
  void set_bdd_node_limit(long long nodes);
  void set_engines_at_once(int n);
  static std::vector<std::string> engines();

  bool solve();
  void request_stop(int cause = 2) noexcept;  // cause: nonzero, a signal number say (2: SIGINT)

  std::vector<std::vector<int>> solution() const;
  Stats stats() const;
  int num_vars() const;
  void write_solution(const std::string& path) const;

  struct Impl;  // the engine's record and the run's settings (not part of the interface)
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorbix
