// The Python module vorbix: solve(clauses, free, targets, ...) over the library's Solver.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <csignal>
#include <optional>

#include "vorbix/vorbix.hpp"

namespace py = pybind11;

namespace {

// The answer of solve(): the solution's clauses and the run's figures.
struct Result {
  std::vector<std::vector<int>> solution;
  py::dict stats;
};

py::dict stats_dict(const vorbix::Stats& st) {
  py::dict d;
  d["engine"] = st.engine;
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

std::atomic<vorbix::Solver*> sigint_target{nullptr};

void on_sigint(int sig) {
  if (vorbix::Solver* s = sigint_target.load()) s->request_stop(sig);
}

// While it lives, SIGINT (Ctrl-C) asks solver to stop, so that the run returns what it has
// instead of the interpreter raising KeyboardInterrupt once it is over; the interpreter's own
// handler is put back afterwards. Only on the main thread, where Python handles signals, and
// for one run at a time.
class SigintStops {
 public:
  explicit SigintStops(vorbix::Solver& solver) {
    py::object threading = py::module_::import("threading");
    if (!threading.attr("current_thread")().is(threading.attr("main_thread")())) return;
    vorbix::Solver* none = nullptr;
    if (!sigint_target.compare_exchange_strong(none, &solver)) return;
    struct sigaction sa = {};
    sa.sa_handler = on_sigint;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    active_ = sigaction(SIGINT, &sa, &previous_) == 0;
    if (!active_) sigint_target.store(nullptr);
  }
  ~SigintStops() {
    if (!active_) return;
    sigaction(SIGINT, &previous_, nullptr);
    sigint_target.store(nullptr);
  }
  SigintStops(const SigintStops&) = delete;
  SigintStops& operator=(const SigintStops&) = delete;

 private:
  bool active_ = false;
  struct sigaction previous_ = {};
};

Result solve(const std::vector<std::vector<int>>& clauses, const std::vector<int>& free_vars,
             const std::vector<int>& targets, std::optional<int> max_clauses, std::optional<double> time_limit,
             const std::string& engine, std::optional<long long> bdd_nodes, std::optional<int> engines_at_once) {
  vorbix::Solver solver;
  solver.load(clauses, free_vars, targets);
  solver.set_engine(engine);
  if (bdd_nodes) solver.set_bdd_node_limit(*bdd_nodes);
  if (engines_at_once) solver.set_engines_at_once(*engines_at_once);
  if (max_clauses) {
    if (*max_clauses <= 0) throw vorbix::Error(1, "", "max_clauses must be positive\n");
    solver.set_max_clauses(*max_clauses);
  }
  if (time_limit) solver.set_time_limit(*time_limit);
  {
    SigintStops sigint(solver);
    py::gil_scoped_release unlocked;
    solver.solve();
  }
  return Result{solver.solution(), stats_dict(solver.stats())};
}

}  // namespace

PYBIND11_MODULE(vorbix, m) {
  m.doc() = "Partial quantifier elimination on CNF: vorbix.solve(clauses, free, targets)";
  py::register_exception<vorbix::Error>(m, "Error", PyExc_ValueError);
  py::class_<Result>(m, "Result")
      .def_readonly("solution", &Result::solution, "the solution's clauses, in order of derivation")
      .def_readonly("stats", &Result::stats, "the run's figures, as the command line's statistics file names them")
      .def("__repr__", [](const Result& r) {
        return "<vorbix.Result " + py::str(r.stats["verdict"]).cast<std::string>() + ", " +
               std::to_string(r.solution.size()) + " clauses>";
      });
  m.def("solve", &solve, py::arg("clauses"), py::arg("free"), py::arg("targets"), py::arg("max_clauses") = py::none(),
        py::arg("time_limit") = py::none(), py::arg("engine") = "points", py::arg("bdd_nodes") = py::none(),
        py::arg("engines_at_once") = py::none(),
        "Eliminates the quantified variables (those not in free) from the target clauses (0-based positions "
        "in clauses, each a list of DIMACS literals). Limits: max_clauses solution clauses, time_limit seconds "
        "of this solve's own CPU time (its thread's, from the call on), bdd_nodes BDD nodes (engines bdd and auto); engines_at_once: the engines auto runs at once (default: the "
        "processors, at most 2), which share the time limit. Ctrl-C stops the run and returns its partial result (verdict "
        "\"not finished\"). Faults raise vorbix.Error.");
  m.def("engines", &vorbix::Solver::engines, "the engine names solve() accepts");
}
