// The problem record: the one object that holds the whole state of a run.
#pragma once

#include <chrono>
#include <memory>

#include "bridge/bridge.h"
#include "engine/progress.h"
#include "engine/retained.h"
#include "engine/stop.h"
#include "io/problem.h"
#include "core/clauses.h"
#include "core/targets.h"

class Record {
 public:
  ClauseList all_clauses;      // every stored input clause; position = clause index
  Clause free_vars;     // numbers of root.txt
  Clause target_inds;   // numbers of root.clauses
  ClauseList new_clauses;      // the solution, in order of derivation
  ClauseList target_clauses;   // targets not yet taken up, in file order (a stack)
  std::vector<int> target_positions;  // the clause indices of the targets, ascending
  ClauseListExcept other_clauses;  // all non-target clauses, in file order: a view of all_clauses
  std::vector<char> quant_flags;  // entry v-1: 0 free, 1 quantified
  int num_vars = 0;
  Minisat::Solver* glob_slvr = nullptr;
  ClauseList neg_occs;         // entry v-1: indices of the clauses that contain -v
  ClauseList pos_occs;         // entry v-1: indices of the clauses that contain v
  float time_limit = -1;
  int num_rem_pnts = 0;
  int num_unrem_pnts = 0;
  int max_new_clauses = -1;
  int num_new_clauses = 0;

  // How a run ended and what it cost, for the statistics.
  enum class Stopped { No, SolutionSize, TimeLimit, Request };
  Stopped stopped = Stopped::No;  // why vorbix() returned false; Request: see stop.cause()
  StopRequest stop;               // set by a signal handler or another thread; see engine/stop.h
  uint64_t solver_calls = 0;      // solves of every solver, interrupted ones included
  int targets_done = 0;           // targets proven redundant
  std::vector<TargetSelection::Unmatched> unmatched_targets;  // numbers of root.clauses init ignored

  Record() = default;
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;
  ~Record() { delete glob_slvr; }

  // Loading and set-up: read_input (root.cnf, root.txt, root.clauses) or load, once, then init.
  void read_input(const char* root);
  void load(Problem p);  // takes the formula, free variables and target numbers of p
  void init();

  // Target loop and redundancy proof.
  bool vorbix();
  bool prove_red(Lits targ);
  // A new local solver for the proof of one target (taken off target_clauses already), owned
  // by the caller and released when it goes.
  struct ReleaseSolver {
    void operator()(Minisat::Solver* s) const;
  };
  typedef std::unique_ptr<Minisat::Solver, ReleaseSolver> LocalSolver;
  LocalSolver local_solver();
  bool check_time();
  bool solve(Minisat::Solver* slvr, const Minisat::vec<Mlit>& assumps);

  // Removable boundary points and implied clauses.
  bool removable_bnd_pnt(Minisat::vec<Mlit>& assumps, Minisat::Solver* lslvr);
  void gen_impl_cls(Clause& impl_cls, Minisat::vec<Mlit>& assumps);

  // Blocking clauses.
  void form_sat_assgn(Clause& assgn, Minisat::Solver* slvr);
  typedef Minisat::vec<Minisat::lbool> Model;  // a solver's model: entry v-1 is variable v's value
  bool mandatory(const Model& model, int lit, const RetainedLits& reduced, int cls_ind);
  void reduce_y_assgns(RetainedLits& reduced, const Model& model);
  void form_blocking_clause(Clause& blk_cls, const RetainedLits& reduced);
  void blocking_clause(Clause& blk_cls);

  // Quantified-literal extension.
  void add_sat_xlit(Clause& blk_cls, Lits targ);

  // Literal printers: y for a free variable, x for a quantified one, ~ for a negation.
  std::string symb_cube_text(Lits lits, bool line_end) const;
  void print_symb_cube1(FILE* fp, Lits lits, bool line_end);
  void print_symb_cube(Lits lits, bool line_end);

  void print_stat();

  // Scratch state of the engine, kept between calls so that hot loops allocate nothing.
  std::vector<int> free_list;   // the free variables, ascending; filled by init
  ConflictSet confl_set;        // membership test over glob_slvr's final conflict
  Progress progress;            // the status line on a terminal
  int targets_total = 0;        // targets at the start of the loop, for the status line
  Clause free_part;             // the free part of a boundary point
  std::vector<int> witness;     // by literal (2v, 2v+1 for -v): see reduce_y_assgns; -1 none yet
  RetainedLits retained;        // the free literals a blocking clause keeps
  struct {                      // check_time needs no reading before until under this limit
    float limit = -1;
    std::chrono::steady_clock::time_point until;
  } time_check;
};

// Fills the occurrence lists, which on entry hold one (empty) list per variable.
void initialize_cube_vects(const ClauseList& clauses, ClauseList& neg_occs, ClauseList& pos_occs);
void get_runtime(double& usr_time, double& sys_time);
