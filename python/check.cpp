/*
 * Turns the solution into stored clauses, decides it against the problem with the SAT or the BDD
 * checker, and fills a CheckResult from the failure returned, where an empty one means verified.
 */
#include "python/check.h"

#include "tools/check/bdd_check.h"
#include "tools/check/properties.h"
#include "vorbix/vorbix.hpp"

namespace py = pybind11;

namespace {

// The solution as a DNF; its faults name the solution.
DNF solution_clauses(const ClauseList& solution) {
  try {
    return problem_from_clauses(solution, {}, {}).clauses;
  } catch (const vorbix::Error& e) {
    // The status is kept and the text gains a prefix, so that a bad literal is not blamed on the
    // problem.
    throw vorbix::Error(e.status(), "", "the solution: " + e.err());
  }
}

}  // namespace

CheckResult check(const Problem& p, const ClauseList& solution, bool partial, const std::string& method) {
  if (method != "sat" && method != "bdd")
    throw vorbix::Error(2, "", "unknown method " + method + " (the methods are sat and bdd)\n");
  CheckInput in = check_input(p, solution_clauses(solution));
  Failure f;
  {
    // No Python object may be touched until this block ends and the lock is taken back.
    py::gil_scoped_release unlocked;
    f = method == "bdd" ? check_solution_bdd(in, partial) : check_solution(in, partial);
  }
  CheckResult r;
  r.verdict = f ? "failed" : "verified";
  if (f) r.failed_property = failed_property(*f);
  r.message = f ? *f : "verified";
  r.solution_clauses = in.solution.size();
  r.targets_total = in.num_targets;
  for (const TargetSelection::Unmatched& u : in.unmatched_targets) r.unmatched_targets.push_back(u.number);
  return r;
}
