// The record of one solve, which every engine works on: the problem as the engines read it,
// the global solver, the solution, the limits and the counters, and the steps that all
// engines share (a target's local solver, a solver call, the time check, a solution clause).
// An engine keeps its own state in a type of its own (engine/points/points.h, engine/subspace/subspace.cpp).
//
// The order of calls of a run:
//   Vorbix rec;
//   rec.read_input("dir/name");            // or rec.load(problem)
//   rec.set_max_clauses(n); rec.set_time_limit(secs, clock);  // optional
//   rec.init();                            // the problem's lists and the global solver
//                                          // (init(true): the solver on demand, see there)
//   bool finished = run_points_engine(rec);  // or another engine of api/solver.cpp's table
//   ... rec.new_clauses, the counters, rec.stopped
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "bridge/bridge.h"
#include "core/clauses.h"
#include "core/cpu_time.h"
#include "core/targets.h"
#include "engine/progress.h"
#include "engine/stop.h"
#include "io/problem.h"

class Vorbix {
 public:
  Vorbix() = default;
  Vorbix(const Vorbix&) = delete;
  Vorbix& operator=(const Vorbix&) = delete;
  ~Vorbix() { delete glob_slvr; }

  // Set-up: read_input (root.cnf, root.txt, root.clauses) or load, once; the limits; then init.
  // A stop request or the time limit (when set before) ends read_input early, and init too,
  // with stopped set: the record is then fit only for the report of an unfinished run.
  void read_input(const char* root);
  void load(Problem p);  // takes the formula, free variables and target numbers of p
  enum class CpuClock {
    Process,  // the process's user CPU time since it started (the command line's limit)
    Thread    // the CPU time of the thread that calls init, from that call on
  };
  void set_max_clauses(int n) { max_new_clauses_ = n; }  // n <= 0: no limit
  void set_time_limit(float secs, CpuClock clock);       // secs -1: no limit
  // on_demand: the engine loads the global solver once it needs it (load_global_solver); the
  // subspace and frames engines do so after their cut search (the frames engine never when the
  // parts of the formula before its cuts settle every target), the BDD engine never. On a formula of at least sharing.from_literals literals that
  // solver is shared: it is also the local solver of every target's proof, so that the formula
  // is held once (below that size two solvers cost little memory, and the two views' solves in
  // one solver cost time: on the small formulas of unrolled circuits, a shared view's points
  // follow the global solves and need many more of them). It holds each target clause C as
  // C | s with a selector s of its own (target_selectors); the global view's assumptions make
  // every s false, so that each C is in force, and a target's local view makes its own and the
  // taken-out targets' s true. The cut search's network is freed before the solver grows.
  void init(bool on_demand = false);
  bool shared() const { return shared_; }
  // When a solver is shared, and until when a target's local view stays in it: it moves to a
  // solver of its own once its excluding clauses are more than own_min and own_share of the
  // formula's clauses (engine/subspace/frames.cpp says why).
  struct Sharing {
    size_t from_literals = size_t(1) << 18;
    double own_share = 1.0 / 32;
    size_t own_min = 256;
  };
  Sharing sharing;
  // Loads the global solver unless it is there (the formula and the solution so far); false,
  // with stopped set, when a stop request or the time limit ends the loading (the solver then
  // holds part of the formula).
  bool load_global_solver();

  // The problem, fixed by init; the engines read it and never change it.
  int num_vars = 0;
  DNF all_clauses;              // every stored input clause; position = clause index
  std::vector<char> quant_flags;       // entry v-1: 0 free, 1 quantified
  std::vector<int> free_list;          // the free variables, ascending
  DNF neg_occs;                 // entry v-1: indices of the clauses that contain -v
  DNF pos_occs;                 // entry v-1: indices of the clauses that contain v
  std::vector<int> target_positions;   // the clause indices of the targets, ascending
  DnfExcept other_clauses;      // all non-target clauses, in file order: a view of all_clauses
  std::vector<TargetSelection::Unmatched> unmatched_targets;  // numbers of root.clauses that select nothing
  int targets_total = 0;               // targets selected

  // The targets not yet taken up, in file order: an engine takes them from the back.
  DNF target_clauses;
  int targets_done = 0;                // targets proven redundant

  // The whole input formula and the solution so far; owned by the record (on demand, null
  // until load_global_solver).
  Minisat::Solver* glob_slvr = nullptr;
  // With a shared solver: by target (in target_positions' order) its selector's solver
  // variable, and the guard of the local view in use (-1: none), whose clauses the global view
  // switches off.
  std::vector<int> target_selectors;
  int local_guard = -1;
  // Appends the assumptions under which glob_slvr is the whole formula and the solution: none
  // for a solver of its own, every selector false and the local guard true in a shared one.
  void global_view(Minisat::vec<Mlit>& assumps) const;

  // The solution, in order of derivation, and the counters of the report.
  DNF new_clauses;
  int num_new_clauses = 0;             // new_clauses.size()
  int num_rem_pnts = 0;                // removable boundary points met
  int num_unrem_pnts = 0;              // unremovable boundary points met
  uint64_t solver_calls = 0;           // solves of every solver, interrupted ones included

  // How the run ended. Request: see stop.cause(). NodeLimit, BddBudget: the BDD engine gave up
  // at its node limit, or at its CPU budget without a time limit.
  enum class Stopped { No, SolutionSize, TimeLimit, Request, NodeLimit, BddBudget };
  Stopped stopped = Stopped::No;
  StopRequest stop;                    // set by a signal handler or another thread; see engine/stop.h
  Progress progress;                   // the status line on a terminal, or log lines

  // The engines' shared steps.
  // Takes the targets from the back of target_clauses one by one and calls prove(target) on
  // each, until all are done (true) or prove returns false or a stop is requested (false).
  template <typename Prove>
  bool prove_each_target(Prove prove);
  // A new local solver for the proof of one target (taken off target_clauses already): the
  // remaining targets, the other clauses and the solution so far. Owned by the caller.
  struct ReleaseSolver {
    void operator()(Minisat::Solver* s) const;
  };
  typedef std::unique_ptr<Minisat::Solver, ReleaseSolver> LocalSolver;
  LocalSolver local_solver();
  // False, with stopped set, once the time limit is reached; checked before a solver call.
  bool check_time();
  // False, with stopped set, once a stop was requested or the time limit is reached: asked
  // every so often by the long loops outside the solver calls (reading, set-up, cut search).
  bool keep_going();
  // keep_going as a callable for the loops of lower layers (the reader, the solver loading).
  std::function<bool()> keep_going_check() {
    return [this] { return keep_going(); };
  }
  // Solves slvr under assumps, unless a stop was requested; a request meanwhile interrupts the
  // solve. The answer means nothing once stop.requested() is true, which the caller asks first.
  bool solve(Minisat::Solver* slvr, const Minisat::vec<Mlit>& assumps);
  // solve within a budget of conflicts: true or false as solve's answer, undefined when the
  // budget ran out first (or a stop interrupted it).
  Minisat::lbool solve_limited(Minisat::Solver* slvr, const Minisat::vec<Mlit>& assumps, int64_t conflicts);
  // After glob_slvr refuted the assumptions: appends to impl_cls the complement of every
  // assumption that the refutation used, in assumption order, selectors left out.
  void gen_impl_cls(CLAUSE& impl_cls, const Minisat::vec<Mlit>& assumps);
  // Adds a clause to the solution, the global solver and local (once when local is the shared
  // global solver); false, with stopped set, when the solution has reached its size limit.
  bool add_solution_clause(LITS cls, Minisat::Solver* local);
  // Adds a clause to the solution only (for an engine without solvers); false, with stopped
  // set, when the solution has reached its size limit.
  bool append_solution_clause(LITS cls);
  // The time limit in seconds (-1: none) and the CPU seconds that count against it so far:
  // the record's clock, plus what its child processes used (add_child_cpu, once each has ended).
  float time_limit() const { return time_limit_; }
  CpuClock clock() const { return clock_; }
  double cpu_used() const;
  void add_child_cpu(double secs);
  double child_cpu() const { return child_cpu_.load(); }
  // The CPU seconds of this record's child process while one runs (the BDD kernel's, as its
  // parent last read them; 0 when none runs), for the other engines of a portfolio.
  std::atomic<double> running_child_cpu{0};
  // A run beside other engines under one time limit (a portfolio, engine/auto/portfolio.h):
  // cpu gives the CPU seconds they used that this record's clock does not count, which count
  // against its limit too, and busy how many processors they keep busy at most (for
  // check_time's reading ahead, which starts afresh). An empty cpu: no others.
  void share_time_limit(std::function<double()> cpu, int busy) {
    others_cpu_ = std::move(cpu);
    others_busy_ = busy;
    time_check_.armed = false;
  }

 private:
  CLAUSE free_vars_;                   // numbers of root.txt, until init
  CLAUSE target_inds_;                 // numbers of root.clauses, until init
  int max_new_clauses_ = -1;
  bool shared_ = false;
  float time_limit_ = -1;
  CpuClock clock_ = CpuClock::Process;
  double clock_start_ = 0;             // the thread's CPU time at init (CpuClock::Thread)
  std::function<double()> others_cpu_;  // see share_time_limit
  int others_busy_ = 0;
  std::atomic<double> child_cpu_{0};   // CPU seconds (user and system) of the ended child processes
  struct {                             // check_time needs no reading before until
    bool armed = false;
    std::chrono::steady_clock::time_point until;
  } time_check_;
  ConflictSet confl_set_;              // scratch of gen_impl_cls
};

template <typename Prove>
bool Vorbix::prove_each_target(Prove prove) {
  bool finished = true;
  while (!target_clauses.empty()) {
    // A request between two proofs stops before the next local solver is built.
    if (stop.requested()) {
      stopped = Stopped::Request;
      finished = false;
      break;
    }
    CLAUSE targ(target_clauses.back().begin(), target_clauses.back().end());
    target_clauses.pop_back();
    if (!prove(LITS(targ))) {
      finished = false;
      break;
    }
    targets_done++;
  }
  progress.erase();
  return finished;
}

// Fills the occurrence lists, which on entry hold one (empty) list per variable.
void initialize_cube_vects(const DNF& clauses, DNF& neg_occs, DNF& pos_occs);
