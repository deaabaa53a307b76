/*
 * Carries literals between DIMACS form and Minisat's: variable v becomes solver variable v-1, with
 * the sign set for a negative literal. Clauses and plain assumptions share one conversion, and
 * ConflictSet indexes the solver's final conflict by literal.
 */
#include "bridge/bridge.h"

#include <sys/resource.h>

#include <cstdio>

Minisat::Solver* init_sat_solver(int n) {
  Minisat::Solver* slvr = new Minisat::Solver();
  for (int i = 0; i < n; i++) slvr->newVar();
  return slvr;
}

void conv_to_mclause(Minisat::vec<Mlit>& mcls, LITS cls) {
  // push_ does not grow the list, so the room is reserved first.
  mcls.capacity(mcls.size() + (int)cls.size());
  for (int l : cls) mcls.push_(l > 0 ? Minisat::mkLit(l - 1, false) : Minisat::mkLit(-l - 1, true));
}

void accept_new_clause(Minisat::Solver* slvr, LITS cls) {
  // A scratch list kept from call to call; addClause copies it.
  static thread_local Minisat::vec<Mlit> mcls;
  mcls.clear();
  conv_to_mclause(mcls, cls);
  slvr->addClause(mcls);
}

void add_assumps(Minisat::vec<Mlit>& assumps, LITS lits) { conv_to_mclause(assumps, lits); }

void add_negated_assumps(Minisat::vec<Mlit>& assumps, LITS lits) {
  assumps.capacity(assumps.size() + (int)lits.size());
  // The sign is flipped: -3 gives the positive literal of solver variable 2.
  for (int l : lits) assumps.push_(l > 0 ? Minisat::mkLit(l - 1, true) : Minisat::mkLit(-l - 1, false));
}

void limitTime(uint32_t max_cpu_time) {
  if (max_cpu_time == 0) return;
  rlimit rl;
  getrlimit(RLIMIT_CPU, &rl);
  // A soft limit cannot pass the hard one, so a request at or above a finite hard limit changes
  // nothing.
  if (rl.rlim_max == RLIM_INFINITY || (rlim_t)max_cpu_time < rl.rlim_max) {
    rl.rlim_cur = max_cpu_time;
    if (setrlimit(RLIMIT_CPU, &rl) == -1) printf("WARNING! Could not set resource limit: CPU-time.\n");
  }
}

void ConflictSet::load(const Minisat::Solver& slvr) {
  // toInt gives 2 * var + sign, so n variables use the indices 0 to 2n-1. Marks of an earlier load
  // stay until clear().
  size_t need = 2 * (size_t)slvr.nVars();
  if (marks_.size() < need) marks_.resize(need, 0);
  const Minisat::vec<Mlit>& confl = slvr.conflict;
  for (int i = 0; i < confl.size(); i++) {
    int k = Minisat::toInt(confl[i]);
    if (!marks_[k]) {
      marks_[k] = 1;
      loaded_.push_back(k);
    }
  }
}

void ConflictSet::clear() {
  // The cost follows the conflict's size, not the table's.
  for (int k : loaded_) marks_[k] = 0;
  loaded_.clear();
}
