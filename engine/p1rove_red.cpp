// The target loop, the redundancy proof, removable points and blocking clauses.
#include <sys/resource.h>

#include <memory>

#include "main/phase_times.h"
#include "main/vorbix.h"

bool Vorbix::vorbix() {
  targets_total = (int)target_clauses.size();
  bool finished = true;
  while (!target_clauses.empty()) {
    CLAUSE targ(target_clauses.back().begin(), target_clauses.back().end());
    target_clauses.pop_back();
    if (!prove_red(targ)) {
      finished = false;
      break;
    }
  }
  progress.erase();
  return finished;
}

namespace {

// Deletes a local solver; its release counts to the local solvers' time.
struct ReleaseSolver {
  void operator()(Minisat::Solver* s) const {
    timed(Phase::LocalSolvers, [s] { delete s; });
  }
};

}  // namespace

bool Vorbix::check_time() {
  if (time_limit < 0) return true;
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  double usr = (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec / 1000000;
  return (double)time_limit > usr;
}

// Proves the target clause redundant by eliminating its boundary points one by one with a
// local solver; false when a limit stopped the proof.
bool Vorbix::prove_red(LITS targ) {
  std::unique_ptr<Minisat::Solver, ReleaseSolver> lslvr(timed(Phase::LocalSolvers, [&] {
    Minisat::Solver* s = init_sat_solver(num_vars);
    accept_new_clauses(s, target_clauses);
    accept_new_clauses(s, other_clauses);
    accept_new_clauses(s, new_clauses);
    return s;
  }));
  int targets_done = targets_total - (int)target_clauses.size() - 1;
  for (;;) {
    progress.tick(targets_done, targets_total, num_rem_pnts, num_unrem_pnts, num_new_clauses);
    if (!check_time()) return false;
    Minisat::vec<Mlit> neg_targ;
    add_negated_assumps(neg_targ, targ);
    if (!timed(Phase::Solves, [&] { return lslvr->solve(neg_targ); })) return true;

    Minisat::vec<Mlit> assumps;
    CLAUSE new_cls;
    if (removable_bnd_pnt(assumps, lslvr.get())) {
      num_rem_pnts++;
      gen_impl_cls(new_cls, assumps);
      accept_new_clause(glob_slvr, new_cls);
      accept_new_clause(lslvr.get(), new_cls);
      new_clauses.push_back(new_cls);
      num_new_clauses++;
      if (max_new_clauses > 0 && num_new_clauses >= max_new_clauses) return false;
      if (new_cls.empty()) return true;
    } else {
      num_unrem_pnts++;
      blocking_clause(new_cls);
      if (new_cls.empty()) return true;
      add_sat_xlit(new_cls, targ);
      accept_new_clause(lslvr.get(), new_cls);
    }
  }
}

// Solves glob_slvr under the free part of the local solver's model (in ascending variable
// order); true when no model of the formula extends it.
bool Vorbix::removable_bnd_pnt(Minisat::vec<Mlit>& assumps, Minisat::Solver* lslvr) {
  CLAUSE free_part;
  free_part.reserve(free_list.size());
  for (int v : free_list) free_part.push_back(lslvr->model[v - 1] == Mtrue ? v : -v);
  add_assumps(assumps, free_part);
  return !timed(Phase::Solves, [&] { return glob_slvr->solve(assumps); });
}

void Vorbix::form_sat_assgn(CLAUSE& assgn, Minisat::Solver* slvr) {
  for (int v = 1; v <= num_vars; v++) assgn.push_back(slvr->model[v - 1] == Mtrue ? v : -v);
}

// True when no literal of clause cls_ind other than lit makes it true under A through a
// quantified variable or through a free literal already retained.
bool Vorbix::mandatory(const CLAUSE& A, int lit, const std::set<int>& reduced, int cls_ind) {
  for (int m : all_clauses[cls_ind]) {
    if (m == lit) continue;
    int w = m < 0 ? -m : m;
    if (m + A[w - 1] == 0) continue;  // m is false under A
    if (quant_flags[w - 1] != 0) return false;
    if (!reduced.empty() && reduced.count(m)) return false;
  }
  return true;
}

// Retains each free literal of A that some input clause needs: a clause it satisfies with no
// true quantified literal and no retained lower-numbered free literal.
void Vorbix::reduce_y_assgns(std::set<int>& reduced, const CLAUSE& A) {
  for (int v : free_list) {
    int l = A[v - 1];
    for (int k : (l < 0 ? neg_occs : pos_occs)[v - 1])
      if (mandatory(A, l, reduced, k)) {
        reduced.insert(l);
        break;
      }
  }
}

void Vorbix::form_blocking_clause(CLAUSE& blk_cls, const std::set<int>& reduced) {
  for (int l : reduced) blk_cls.push_back(-l);
}

void Vorbix::blocking_clause(CLAUSE& blk_cls) {
  CLAUSE A;
  A.reserve(num_vars > 0 ? num_vars : 0);
  form_sat_assgn(A, glob_slvr);
  assert(A.size() == (size_t)(num_vars > 0 ? num_vars : 0));
  std::set<int> reduced;
  reduce_y_assgns(reduced, A);
  form_blocking_clause(blk_cls, reduced);
}
