// The extension module vorbix._vorbix, which the package vorbix (python/vorbix/) exports: the
// problem and its three files (io/problem.h), solve() over the library's Solver, check() with
// vorbix-check's properties (tools/check/) and circuit() with vorbix-aig's front end and names
// (tools/circuit/, tools/aig/). Every fault raises vorbix.Error with the message the command
// line prints for it (without the tool's name before it).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <csignal>
#include <map>
#include <optional>
#include <stdexcept>
#include <variant>

#include "io/problem.h"
#include "tools/aig/properties.h"
#include "tools/check/bdd_check.h"
#include "tools/check/properties.h"
#include "tools/circuit/front_end.h"
#include "tools/problem/option_value.h"
#include "vorbix/vorbix.hpp"

namespace py = pybind11;

namespace {

typedef std::vector<std::vector<int>> ClauseList;

ClauseList clause_list(const DNF& clauses) {
  ClauseList out;
  out.reserve(clauses.size());
  for (LITS c : clauses) out.emplace_back(c.begin(), c.end());
  return out;
}

// The answer of solve(): the solution's clauses and the run's figures.
struct Result {
  ClauseList solution;
  py::dict stats;
};

py::dict stats_dict(const vorbix::Stats& st) {
  py::dict d;
  d["engine"] = st.engine;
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

// The limits and the engine of a solve, as solve()'s keywords give them.
struct SolveSettings {
  std::optional<int> max_clauses;
  std::optional<double> time_limit;
  std::string engine;
  std::optional<long long> bdd_nodes;
};

Result run(vorbix::Solver& solver, const SolveSettings& s) {
  solver.set_engine(s.engine);
  if (s.bdd_nodes) solver.set_bdd_node_limit(*s.bdd_nodes);
  if (s.max_clauses) {
    if (*s.max_clauses <= 0) throw vorbix::Error(1, "", "max_clauses must be positive\n");
    solver.set_max_clauses(*s.max_clauses);
  }
  if (s.time_limit) solver.set_time_limit(*s.time_limit);
  {
    SigintStops sigint(solver);
    py::gil_scoped_release unlocked;
    solver.solve();
  }
  return Result{solver.solution(), stats_dict(solver.stats())};
}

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

// The verdict of check(), as vorbix-check prints it and writes it to its statistics file.
struct CheckResult {
  std::string verdict;                  // "verified" or "failed"
  std::optional<int> failed_property;   // 1, 2 or 3 when failed
  std::string message;                  // the line vorbix-check prints
  size_t solution_clauses = 0;
  size_t targets_total = 0;
  std::vector<int> unmatched_targets;
};

// The clauses of a solution given from Python, kept as vorbix-check keeps those of
// root.res.cnf (a repeated literal once); a literal 0 or a clause with complementary literals
// is a fault that names the solution.
DNF solution_clauses(const ClauseList& solution) {
  try {
    return problem_from_clauses(solution, {}, {}).clauses;
  } catch (const vorbix::Error& e) {
    throw vorbix::Error(e.status(), "", "the solution: " + e.err());
  }
}

CheckResult check(const Problem& p, const ClauseList& solution, bool partial, const std::string& method) {
  if (method != "sat" && method != "bdd")
    throw vorbix::Error(2, "", "unknown method " + method + " (the methods are sat and bdd)\n");
  CheckInput in = check_input(p, solution_clauses(solution));
  Failure f;
  {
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

// A problem built from a circuit, with what each of its free variables stands for.
struct Circuit {
  std::string design;
  int frames = 0;
  size_t inputs = 0, latches = 0, outputs = 0;
  Unrolling unrolling;
};

// A latch list as Python gives it: one string of comma-separated names or indices, or a list
// of names and indices.
typedef std::variant<std::string, std::vector<std::variant<int, std::string>>> LatchList;

std::string latch_list_text(const LatchList& list) {
  if (const std::string* text = std::get_if<std::string>(&list)) return *text;
  std::string text;
  for (const std::variant<int, std::string>& item : std::get<1>(list)) {
    if (!text.empty()) text += ",";
    text += std::holds_alternative<int>(item) ? std::to_string(std::get<int>(item)) : std::get<std::string>(item);
  }
  return text;
}

// vorbix-aig's first form: the same reading, the same options (as their text on its command
// line, so that they are checked by the same code) and the same unrolling. The circuit code's
// faults become vorbix.Error with vorbix-aig's message.
Circuit circuit(const std::string& design, int frames, const std::optional<std::variant<std::string, int>>& targets,
                const std::optional<LatchList>& latches, const std::optional<LatchList>& free_latches,
                std::optional<unsigned long long> seed, bool free_inputs, bool free_outputs,
                const std::optional<std::string>& top) {
  try {
    CircuitOptions o;
    if (frames < 1 || frames > 1000000) throw OptionError("bad frame count '" + std::to_string(frames) + "'");
    o.frames = frames;
    if (targets)
      o.targets = std::holds_alternative<int>(*targets) ? std::to_string(std::get<int>(*targets)) : std::get<std::string>(*targets);
    if (latches) o.latches = latch_list_text(*latches);
    if (free_latches) o.free_latches = latch_list_text(*free_latches);
    if (seed) o.seed = std::to_string(*seed);
    o.free_inputs = free_inputs;
    o.free_outputs = free_outputs;
    Netlist net;
    UnrollOptions opts;
    {
      py::gil_scoped_release unlocked;
      net = read_circuit(design, top.value_or(""));
      opts = unroll_options(net, o);
    }
    Circuit c{design, opts.frames, net.inputs.size(), net.latches.size(), net.outputs.size(), {}};
    py::gil_scoped_release unlocked;
    c.unrolling = unroll(net, opts);
    return c;
  } catch (const vorbix::Error&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw vorbix::Error(1, "", e.what());
  }
}

std::vector<std::string> explain(const Circuit& c, const ClauseList& solution) {
  VarNames names(c.unrolling.map);
  std::vector<std::string> texts;
  for (const std::vector<int>& clause : solution) texts.push_back(property_text(clause, names));
  return texts;
}

void write_circuit(const Circuit& c, const std::string& root) {
  try {
    save_unrolling(root, c.unrolling, "vorbix-aig " + c.design + " --frames " + std::to_string(c.frames));
  } catch (const vorbix::Error&) {
    throw;
  } catch (const std::exception& e) {
    throw vorbix::Error(1, "", e.what());
  }
}

std::string plural(size_t n, const std::string& noun) {
  return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

std::string problem_repr(const Problem& p) {
  return "<vorbix.Problem " + plural(p.num_vars, "variable") + ", " + plural(p.clauses.size(), "clause") + ", " +
         std::to_string(p.free_vars.size()) + " free, " + plural(p.targets.size(), "target") + ">";
}

// The classes' and functions' module is the package, where users find them.
template <typename T>
void in_package(T& cls) {
  cls.attr("__module__") = "vorbix";
}

const char kSolveDoc[] = R"(Takes the targets out of the quantifier's scope: derives clauses over the free variables.

solve(problem, ...) solves a vorbix.Problem; solve(clauses, free, targets, ...) a problem of
clauses (lists of DIMACS literals), free variables (every other variable is quantified) and
targets (0-based positions in clauses). Keywords:
  max_clauses  stop once the solution has this many clauses (positive)
  time_limit   stop past this many seconds of this solve's own CPU time (its thread's, from the call on)
  engine       one of vorbix.engines(), "points" by default
  bdd_nodes    the BDD node limit of the engines bdd and auto
Returns a vorbix.Result. The interpreter lock is released while it solves; Ctrl-C stops the run
and returns its partial result (verdict "not finished", stopped_by "SIGINT"). Faults raise
vorbix.Error with the command line's message.)";

}  // namespace

PYBIND11_MODULE(_vorbix, m) {
  m.doc() = "The extension module behind the package vorbix: see help(vorbix).";
  py::object error = py::register_exception<vorbix::Error>(m, "Error", PyExc_ValueError);
  error.attr("__module__") = "vorbix";
  error.attr("__doc__") = "A fault of vorbix (a file that cannot be read, a malformed input, a bad option): "
                          "its message is the one the command line prints.";

  py::class_<Problem> problem(m, "Problem", R"(A vorbix problem: a CNF formula, its free variables and its target clauses.

Problem(clauses, free, targets, num_vars=0) builds one from clauses of DIMACS literals, the free
variables and the targets (0-based positions in clauses); num_vars 0 takes the largest variable.
A repeated literal counts once; a literal 0, a clause with complementary literals or a variable
above num_vars raises vorbix.Error. vorbix.read_problem(root) reads one from its three files.)");
  in_package(problem);
  problem
      .def(py::init(&problem_from_clauses), py::arg("clauses"), py::arg("free"), py::arg("targets"),
           py::arg("num_vars") = 0)
      .def_readonly("num_vars", &Problem::num_vars, "the variable count of the formula's header")
      .def_property_readonly("clauses", [](const Problem& p) { return clause_list(p.clauses); },
                             "the stored clauses, each a list of DIMACS literals; position = clause index")
      .def_property_readonly("free", [](const Problem& p) { return std::vector<int>(p.free_vars.begin(), p.free_vars.end()); },
                             "the free variables, in the order given")
      .def_property_readonly("targets", [](const Problem& p) { return std::vector<int>(p.targets.begin(), p.targets.end()); },
                             "the targets, 0-based clause positions in the order given (those that select no clause included)")
      .def("__repr__", &problem_repr);

  py::class_<Result> result(m, "Result", "The answer of vorbix.solve(): the solution and the run's figures.");
  in_package(result);
  result.def_readonly("solution", &Result::solution, "the solution's clauses, in order of derivation")
      .def_readonly("stats", &Result::stats,
                    "the run's figures, as the command line's statistics file names them: engine, verdict "
                    "(\"finished\" or \"not finished\"), stopped_by, removable_points, unremovable_points, "
                    "solution_clauses, targets_total, targets_done, unmatched_targets, solver_calls, cpu_time")
      .def("__repr__", [](const Result& r) {
        return "<vorbix.Result " + py::str(r.stats["verdict"]).cast<std::string>() + ", " +
               plural(r.solution.size(), "clause") + ">";
      });

  py::class_<CheckResult> check_result(m, "Check", R"(The verdict of vorbix.check(), as vorbix-check gives it.

verdict is "verified" or "failed"; failed_property the property that failed (1: a clause has a
variable that is not free, 2: the formula does not imply a clause, 3: the solution with the
non-target clauses is not equivalent to the formula once the quantified variables are
eliminated), None when verified; message the line vorbix-check prints, with the evidence.)");
  in_package(check_result);
  check_result.def_readonly("verdict", &CheckResult::verdict, "\"verified\" or \"failed\"")
      .def_readonly("failed_property", &CheckResult::failed_property, "1, 2 or 3, or None when verified")
      .def_readonly("message", &CheckResult::message, "the line vorbix-check prints: \"verified\" or the failure with its evidence")
      .def_readonly("solution_clauses", &CheckResult::solution_clauses, "the solution's clauses")
      .def_readonly("targets_total", &CheckResult::targets_total, "the clauses selected as targets")
      .def_readonly("unmatched_targets", &CheckResult::unmatched_targets, "target numbers that select no clause, in given order")
      .def_property_readonly("verified", [](const CheckResult& r) { return !r.failed_property; }, "whether every property held")
      .def("__repr__", [](const CheckResult& r) { return "<vorbix.Check " + r.message + ">"; });

  py::class_<Circuit> circuit_class(m, "Circuit", R"(A problem built from a circuit by vorbix.circuit(), with the circuit's names.

problem is the vorbix.Problem; names maps each free variable to what it stands for (a latch's,
input's or output's name, else l, i or o and its index); explain(solution) gives a solution's
clauses in those names; write(root) writes ROOT.cnf, ROOT.txt, ROOT.clauses and ROOT.map as
vorbix-aig does.)");
  in_package(circuit_class);
  circuit_class.def_readonly("design", &Circuit::design, "the design's file")
      .def_readonly("frames", &Circuit::frames, "the number of time frames unrolled")
      .def_readonly("inputs", &Circuit::inputs, "the design's primary inputs")
      .def_readonly("latches", &Circuit::latches, "the design's latches")
      .def_readonly("outputs", &Circuit::outputs, "the design's primary outputs")
      .def_property_readonly("problem", [](const Circuit& c) { return c.unrolling.problem; }, "the vorbix.Problem")
      .def_property_readonly("names", [](const Circuit& c) {
        std::map<int, std::string> names;
        for (const MapEntry& e : c.unrolling.map) names[e.var] = label(e);
        return names;
      }, "each free variable's name, as ROOT.map gives it")
      .def("explain", &explain, py::arg("solution"),
           "The solution's clauses in the circuit's names, as vorbix-aig --explain prints them: \"!\" before a "
           "false literal, \" | \" between literals, \"false\" for the empty clause, v and its number for a "
           "variable that is not free.")
      .def("write", &write_circuit, py::arg("root"),
           "Writes ROOT.cnf, ROOT.txt, ROOT.clauses and ROOT.map as vorbix-aig writes them.")
      .def("__repr__", [](const Circuit& c) {
        return "<vorbix.Circuit " + c.design + ", " + plural(c.frames, "frame") + ", " + problem_repr(c.unrolling.problem) + ">";
      });

  m.def("read_problem", &read_problem, py::arg("root"),
        "Reads root.cnf, root.txt and root.clauses as the command line reads them: a vorbix.Problem.");
  m.def("write_problem", [](const Problem& p, const std::string& root) { write_problem(root, p); },
        py::arg("problem"), py::arg("root"),
        "Writes the problem's root.cnf, root.txt and root.clauses, each replacing its file only once complete.");

  m.def("solve", [](const Problem& p, std::optional<int> max_clauses, std::optional<double> time_limit,
                    const std::string& engine, std::optional<long long> bdd_nodes) {
          return solve_problem(p, {max_clauses, time_limit, engine, bdd_nodes});
        },
        py::arg("problem"), py::kw_only(), py::arg("max_clauses") = py::none(), py::arg("time_limit") = py::none(),
        py::arg("engine") = "points", py::arg("bdd_nodes") = py::none(), kSolveDoc);
  m.def("solve", [](const ClauseList& clauses, const std::vector<int>& free_vars, const std::vector<int>& targets,
                    std::optional<int> max_clauses, std::optional<double> time_limit, const std::string& engine,
                    std::optional<long long> bdd_nodes) {
          return solve_lists(clauses, free_vars, targets, {max_clauses, time_limit, engine, bdd_nodes});
        },
        py::arg("clauses"), py::arg("free"), py::arg("targets"), py::arg("max_clauses") = py::none(),
        py::arg("time_limit") = py::none(), py::arg("engine") = "points", py::arg("bdd_nodes") = py::none(),
        "The same for a problem given as its three lists.");
  m.def("engines", &vorbix::Solver::engines, "The engine names vorbix.solve() accepts.");

  m.def("check", &check, py::arg("problem"), py::arg("solution"), py::kw_only(), py::arg("partial") = false,
        py::arg("method") = "sat", R"(Checks a solution of the problem as vorbix-check does: a vorbix.Check.

solution is a list of clauses (vorbix.Result.solution, say). Property 3 is left out with partial
(for a run that did not finish); method "bdd" decides it with BDDs instead of the SAT solver.
Faults (a problem too large for the BDD method) raise vorbix.Error with vorbix-check's message.)");

  m.def("circuit", &circuit, py::arg("design"), py::kw_only(), py::arg("frames"), py::arg("targets") = py::none(),
        py::arg("latches") = py::none(), py::arg("free_latches") = py::none(), py::arg("seed") = py::none(),
        py::arg("free_inputs") = false, py::arg("free_outputs") = false, py::arg("top") = py::none(),
        R"(Builds a property-generation problem from a circuit as vorbix-aig does: a vorbix.Circuit.

design is an AIGER file (.aag, .aig), a Verilog design (.v, .sv, read with yosys; top names its
top module) or a .bench netlist, unrolled for frames time frames from reset. The targets are the
reset clauses of all latches (targets "all", the default), of N of them drawn with seed
(targets=N), or of the latches listed; the free variables are the latches after the last
frame, or only those of free_latches, and with free_inputs and free_outputs the last frame's
inputs and outputs too. A latch list is a list of latch names or 0-based indices, or one string
of them separated by commas. Faults raise vorbix.Error with vorbix-aig's message.)");
}
