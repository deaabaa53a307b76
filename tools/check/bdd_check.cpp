/*
 * Decides the equivalence property by building BDDs over the free variables and looking for an
 * assignment that the solution allows but the formula does not. decide() does the logic on a
 * kernel, and a counterexample is turned back into DIMACS literals for the message. The entry
 * point wraps it in limits on nodes and time and translates an aborted computation into the
 * checker's own exceptions.
 */
#include "tools/check/bdd_check.h"

#include <cstdlib>

#include "engine/bdd/exists.h"
#include "engine/bdd/kernel.h"
#include "core/cpu_time.h"
#include "core/fault.h"
#include "tools/check/stop.h"

namespace {

std::string dimacs(const std::vector<int>& lits) {
  std::string s;
  for (int l : lits) s += std::to_string(l) + " ";
  return s + "0";
}

// One assignment of the free variables in f (not false): its path, the others false.
std::vector<int> some_assignment(BddKernel& k, const CheckInput& in, const bdd& f) {
  std::vector<int> value(in.num_vars + 1, 0);
  // bdd_satone leaves one path to true, so at each node one child is false and the walk follows
  // the other. A variable missing from the path keeps value 0 and is reported as false.
  for (bdd n = bdd_satone(f); n != bddtrue;) {
    int v = k.var_of(bdd_var(n));
    if (bdd_low(n) == bddfalse) {
      value[v] = 1;
      n = bdd_high(n);
    } else {
      n = bdd_low(n);
    }
  }
  std::vector<int> y;
  for (int v : in.free_vars) y.push_back(value[v] ? v : -v);
  return y;
}

bdd cube_bdd(BddKernel& k, const std::vector<int>& lits) {
  // The empty product is true, so a cube without literals meets q in q itself.
  bdd c = bddtrue;
  for (int l : lits) c &= l > 0 ? bdd_ithvar(k.slot_for(l)) : bdd_nithvar(k.slot_for(-l));
  return c;
}

// Property 3 on one kernel (see bdd_check.h).
Failure decide(BddKernel& k, const CheckInput& in) {
  std::vector<char> is_free(in.num_vars + 1, 0);
  for (int v : in.free_vars) is_free[v] = 1;
  std::vector<LITS> f, h;
  for (size_t i = 0; i < in.formula.size(); i++) {
    f.push_back(in.formula[i]);
    if (!in.is_target[i]) h.push_back(in.formula[i]);
  }
  bdd q = exists_cnf(k, f, is_free);
  // S ∧ ¬Q first: when S alone is Q (a CNF of Q), Q' is never needed.
  bdd wrong = !q;
  for (LITS c : in.solution) wrong &= clause_bdd(k, c);
  if (wrong != bddfalse) wrong &= exists_cnf(k, h, is_free);
  if (wrong == bddfalse) return std::nullopt;
  std::vector<int> y = some_assignment(k, in, wrong);
  std::vector<int> core = y;
  std::vector<int> less;
  // The full assignment lies outside q, and every swap keeps core refuted by q. After a swap the
  // next literal has moved to position i, so i advances only when a literal must stay. With q = !1
  // | 2 and y = 1 -2 3, dropping 1 or -2 leaves q satisfiable, dropping 3 does not, and the core
  // is 1 -2. It becomes empty only when q is false.
  for (size_t i = 0; i < core.size();) {
    less.clear();
    for (size_t j = 0; j < core.size(); j++)
      if (j != i) less.push_back(core[j]);
    if ((cube_bdd(k, less) & q) == bddfalse)
      core.swap(less);
    else
      i++;
  }
  return "property 3 failed: the free-variable assignment " + dimacs(y) +
         " satisfies the solution and leaves the non-target clauses satisfiable but not the formula, which has no model " +
         (core.empty() ? std::string("at all") : "with " + dimacs(core));
}

}  // namespace

Failure check_equivalence_bdd(const CheckInput& in, int64_t max_nodes, double cpu_seconds) {
  Failure failure;
  double end = self_cpu_seconds() + cpu_seconds;
  auto past_budget = [&] { return cpu_seconds > 0 && self_cpu_seconds() > end; };
  try {
    // The kernel calls this test to learn whether to give up, for a stop request or for the spent
    // budget; a budget of 0 leaves the request alone.
    with_kernel({max_nodes, [&] { return stop_cause() != 0 || past_budget(); }, (int64_t)in.formula.size()},
                [&](BddKernel& k) { failure = decide(k, in); });
  } catch (const BddAbort& abort) {
    // Both reasons arrive as the same abort cause, so stop_cause() tells them apart. A pending
    // stop request takes precedence over the budget.
    if (abort.cause == BddAbort::Cause::Stop && stop_cause() != 0) throw Undecided{};
    if (abort.cause == BddAbort::Cause::Stop)
      throw Fault(2, "", strprintf("vorbix-check: the BDDs of property 3 were not done within %g s of CPU time, the BDD "
                                   "method's budget without --time-limit; try --method=sat\n",
                                   cpu_seconds));
    throw Fault(2, "", strprintf("vorbix-check: the BDDs of property 3 need more than %lld nodes; try --method=sat\n",
                                 (long long)max_nodes));
  }
  return failure;
}

Failure check_solution_bdd(const CheckInput& in, bool partial, double cpu_seconds) {
  // The solver handed to the callback goes unused, as the BDDs replace it for this property.
  return check_solution(in, partial, [cpu_seconds](const CheckInput& in, CaDiCaL::Solver&) {
    return check_equivalence_bdd(in, BddLimits().max_nodes, cpu_seconds);
  });
}
