/*
 * Solves a problem for Python and returns the solution's clauses with a dict of the run's figures.
 * The two entry points differ in how they load a fresh Solver; both then hand it to run, which
 * applies the settings, solves and collects the results. Settings that were not given are not
 * passed on, so the solver keeps its own values for them.
 */
#include "python/solve.h"

#include <pybind11/stl.h>

#include "python/sigint_stops.h"
#include "vorbix/vorbix.hpp"

namespace py = pybind11;

ClauseList clause_list(const DNF& clauses) {
  ClauseList out;
  out.reserve(clauses.size());
  for (LITS c : clauses) out.emplace_back(c.begin(), c.end());
  return out;
}

namespace {

py::dict stats_dict(const vorbix::Stats& st) {
  py::dict d;
  d["engine"] = st.engine;
  // An empty string reaches Python as None, here and for stopped_by; the casts give both arms of
  // the conditional one type.
  d["answered_by"] = st.answered_by.empty() ? py::object(py::none()) : py::object(py::str(st.answered_by));
  py::list attempts;
  for (const vorbix::EngineAttempt& a : st.attempts) {
    py::dict one;
    one["engine"] = a.engine;
    one["cpu_time"] = a.cpu_time;
    one["outcome"] = a.outcome;
    attempts.append(one);
  }
  d["attempts"] = attempts;
  d["verdict"] = st.verdict;
  d["stopped_by"] = st.stopped_by.empty() ? py::object(py::none()) : py::object(py::str(st.stopped_by));
  d["removable_points"] = st.removable_points;
  d["unremovable_points"] = st.unremovable_points;
  d["solution_clauses"] = st.solution_clauses;
  d["targets_total"] = st.targets_total;
  d["targets_done"] = st.targets_done;
  d["unmatched_targets"] = st.unmatched_targets;
  d["solver_calls"] = st.solver_calls;
  d["cpu_time"] = st.cpu_time;
  return d;
}

Result run(vorbix::Solver& solver, const SolveSettings& s) {
  solver.set_engine(s.engine);
  if (s.bdd_nodes) solver.set_bdd_node_limit(*s.bdd_nodes);
  if (s.engines_at_once) solver.set_engines_at_once(*s.engines_at_once);
  if (s.max_clauses) {
    if (*s.max_clauses <= 0) throw vorbix::Error(1, "", "max_clauses must be positive\n");
    solver.set_max_clauses(*s.max_clauses);
  }
  if (s.time_limit) solver.set_time_limit(*s.time_limit);
  {
    // SigintStops asks Python's threading module which thread this is, so it must come before the
    // lock is released. At the end of the block the lock returns first, then the old handler, and
    // the dict below is built with the lock held.
    SigintStops sigint(solver);
    py::gil_scoped_release unlocked;
    solver.solve();
  }
  return Result{solver.solution(), stats_dict(solver.stats())};
}

}  // namespace

Result solve_lists(const ClauseList& clauses, const std::vector<int>& free_vars, const std::vector<int>& targets,
                   const SolveSettings& s) {
  vorbix::Solver solver;
  solver.load(clauses, free_vars, targets);
  return run(solver, s);
}

Result solve_problem(const Problem& p, const SolveSettings& s) {
  vorbix::Solver solver;
  solver.load(clause_list(p.clauses), std::vector<int>(p.free_vars.begin(), p.free_vars.end()),
              std::vector<int>(p.targets.begin(), p.targets.end()), p.num_vars);
  return run(solver, s);
}
