// The extension module vorbix._vorbix, which the package vorbix (python/vorbix/) exports: the
// classes and calls with their documentation (help(vorbix)) over the code behind them,
// python/solve.h, python/check.h, python/circuit.h and python/props.h; the problem and its files are
// io/problem.h's. Every fault raises vorbix.Error with the message the command line prints for
// it (without the tool's name before it).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <map>

#include "io/problem.h"
#include "python/check.h"
#include "python/circuit.h"
#include "python/props.h"
#include "python/solve.h"
#include "python/tool_faults.h"
#include "tools/circuit/problem_map.h"
#include "vorbix/vorbix.hpp"

namespace py = pybind11;

namespace {

// Count and noun for the __repr__ texts. An s is added unless n is 1 or nouns gives the plural: 1
// and "run" give "1 run", 0 and "run" give "0 runs", 2 with "property" and "properties" gives "2
// properties". n is unsigned, so a negative count would print as a huge number.
std::string plural(size_t n, const std::string& noun, const std::string& nouns = "") {
  return std::to_string(n) + " " + (n == 1 ? noun : nouns.empty() ? noun + "s" : nouns);
}

// Also used inside the text of a Circuit, so a change here shows in both. A problem of 3
// variables, 1 clause, 2 free variables and 1 target reads "<vorbix.Problem 3 variables, 1 clause,
// 2 free, 1 target>".
std::string problem_repr(const Problem& p) {
  return "<vorbix.Problem " + plural(p.num_vars, "variable") + ", " + plural(p.clauses.size(), "clause") + ", " +
         std::to_string(p.free_vars.size()) + " free, " + plural(p.targets.size(), "target") + ">";
}

// The classes' and functions' module is the package, where users find them.
template <typename T>
void in_package(T& cls) {
  // Changes only the name that help() and the class's default texts show; the class is still an
  // attribute of the extension module, and the package has to export it for that name to hold.
  cls.attr("__module__") = "vorbix";
}

// Attached to the first overload of solve only. pybind11 joins the texts of overloads into one
// docstring, so the second overload needs no more than a line that refers back to this one.
const char kSolveDoc[] = R"(Takes the targets out of the quantifier's scope: derives clauses over the free variables.

solve(problem, ...) solves a vorbix.Problem; solve(clauses, free, targets, ...) a problem of
clauses (lists of DIMACS literals), free variables (every other variable is quantified) and
targets (0-based positions in clauses). Keywords:
  max_clauses  stop once the solution has this many clauses (positive)
  time_limit   stop past this many seconds of this solve's own CPU time (its thread's, from the call on)
  engine       one of vorbix.engines(), "points" by default
  bdd_nodes    the BDD node limit of the engines bdd and auto
  engines_at_once  the engines auto runs side by side (default: the processors, at most 2),
               which share the time limit
Returns a vorbix.Result. The interpreter lock is released while it solves; Ctrl-C stops the run
and returns its partial result (verdict "not finished", stopped_by "SIGINT"). Faults raise
vorbix.Error with the command line's message.)";

}  // namespace

// Runs once, at the first import. The name has to match the built module's file, since Python
// looks for the function PyInit__vorbix in it. Classes are registered before the functions that
// take or return them, because pybind11 writes a signature when it meets the def and would show a
// C++ type name for a class it does not know yet.
PYBIND11_MODULE(_vorbix, m) {
  m.doc() = "The extension module behind the package vorbix: see help(vorbix).";
  // Registers a translator as well as a class: a vorbix::Error that leaves a bound function
  // becomes this exception, with what() as its message; the status is not passed on. As a subclass
  // of ValueError it is also caught by "except ValueError". Exceptions of other C++ types do not
  // pass through it, so code that throws its own types has to convert them first.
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
  // The constructor is the factory problem_from_clauses, which check() also uses for a solution,
  // so both get the same clause checks. The properties are read-only and build a new list at each
  // access: changing p.clauses in Python leaves the problem as it was, and a loop that reads
  // p.clauses[i] converts the whole formula every time round, so callers should keep the list in a
  // variable.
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

  // No constructor is bound for this class or for those below, so Python gets their objects from
  // the module's functions and calling vorbix.Result() raises TypeError.
  py::class_<Result> result(m, "Result", "The answer of vorbix.solve(): the solution and the run's figures.");
  in_package(result);
  // The two fields behave differently: solution is converted to a new list at each read, while
  // stats is already a Python object and is handed out itself, so changes that a caller makes to
  // it stay.
  result.def_readonly("solution", &Result::solution, "the solution's clauses, in order of derivation")
      .def_readonly("stats", &Result::stats,
                    "the run's figures, as the command line's statistics file names them: engine, answered_by, attempts, verdict "
                    "(\"finished\" or \"not finished\"), stopped_by, removable_points, unremovable_points, "
                    "solution_clauses, targets_total, targets_done, unmatched_targets, solver_calls, cpu_time")
      .def("__repr__", [](const Result& r) {
        // Reads the verdict from the live stats object, so the text follows it and raises KeyError
        // if the caller has removed the key. A stopped run with 3 clauses reads "<vorbix.Result
        // not finished, 3 clauses>".
        return "<vorbix.Result " + py::str(r.stats["verdict"]).cast<std::string>() + ", " +
               plural(r.solution.size(), "clause") + ">";
      });

  py::class_<CheckResult> check_result(m, "Check", R"(The verdict of vorbix.check(), as vorbix-check gives it.

verdict is "verified" or "failed"; failed_property the property that failed (1: a clause has a
variable that is not free, 2: the formula does not imply a clause, 3: the solution with the
non-target clauses is not equivalent to the formula once the quantified variables are
eliminated), None when verified; message the line vorbix-check prints, with the evidence.)");
  in_package(check_result);
  // solution_clauses and targets_total are counts, not lists. verified is derived from the missing
  // property number rather than from the verdict text; the two agree because check() stores a
  // number only when it also sets the verdict to "failed", and code that fills a CheckResult
  // elsewhere must keep to that.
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
  // inputs, latches and outputs are counts, not names. problem returns a copy of the stored
  // problem at each read: it stays valid after the circuit is gone, but two reads give two objects
  // and each costs a copy of the formula. explain and write are free functions whose first
  // parameter is the circuit, which Python passes as self.
  circuit_class.def_readonly("design", &Circuit::design, "the design's file")
      .def_readonly("frames", &Circuit::frames, "the number of time frames unrolled")
      .def_readonly("inputs", &Circuit::inputs, "the design's primary inputs")
      .def_readonly("latches", &Circuit::latches, "the design's latches")
      .def_readonly("outputs", &Circuit::outputs, "the design's primary outputs")
      .def_property_readonly("problem", [](const Circuit& c) { return c.unrolling.problem; }, "the vorbix.Problem")
      .def_property_readonly("names", [](const Circuit& c) {
        // An ordered map, so the Python dict lists the variables in ascending order whatever the
        // order of the entries. It is built anew at each read, and if two entries had the same
        // variable the later name would stay.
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
        // Nests the problem's own text, so the result has the form "<vorbix.Circuit a.aag, 1
        // frame, <vorbix.Problem ...>>".
        return "<vorbix.Circuit " + c.design + ", " + plural(c.frames, "frame") + ", " + problem_repr(c.unrolling.problem) + ">";
      });

  py::class_<RunResult> run(m, "PropsRun", R"(One run of vorbix.props(): the reset clause of one latch taken out.)");
  in_package(run);
  // clauses, cpu_time and check_cpu_time mean little without verdict and verified: a run can end
  // at its time limit and still have a verified partial answer, so callers should look at both.
  run.def_readonly("target", &RunResult::target, "the latch whose reset clause the run takes out, in the design's names")
      .def_readonly("latch", &RunResult::latch, "its 0-based index")
      .def_readonly("verdict", &RunResult::verdict, "\"finished\", \"time limit\", \"failed\" or \"stopped\" (Ctrl-C)")
      .def_readonly("verified", &RunResult::verified, "whether vorbix-check verified its answer (with --partial for \"time limit\")")
      .def_readonly("cpu_time", &RunResult::cpu_time, "vorbix's CPU seconds (user and system)")
      .def_readonly("check_cpu_time", &RunResult::check_cpu_time, "vorbix-check's CPU seconds")
      .def_readonly("clauses", &RunResult::clauses, "the solution's clauses of a verified run")
      .def_readonly("message", &RunResult::message, "what went wrong, \"\" when nothing did")
      .def("__repr__", [](const RunResult& r) { return "<vorbix.PropsRun " + r.target + " " + r.verdict + ">"; });

  py::class_<Property> property(m, "Property", R"(A property of vorbix.props(): a clause over latches that holds after the frames.)");
  in_package(property);
  // The C++ field from is exposed as from_targets because from is a Python keyword and p.from
  // would not parse. In clause the latch index is shifted by one, since 0 cannot carry a sign: [1,
  // -3] says that latch 0 is 1 or latch 2 is 0. proved has three values, and None counts as false
  // in a condition, so a refuted property has to be told by "is False".
  property.def_readonly("text", &Property::text, "the clause in the design's names, as vorbix-aig --explain prints it")
      .def_readonly("clause", &Property::clause, "its literals over latches: +(i+1) for latch i at 1, -(i+1) at 0")
      .def_readonly("from_targets", &Property::from, "the targets whose runs gave it or a clause it subsumes")
      .def_readonly("invariant", &Property::invariant, "whether it is part of the largest inductive invariant")
      .def_readonly("violated_by", &Property::violated_by, "the reachable states given that violate it")
      .def_property_readonly("unwanted", &Property::unwanted, "whether a reachable state given violates it")
      .def_readonly("proved", &Property::proved, "ABC's PDR: True proved, False refuted, None undecided or not asked")
      .def("__repr__", [](const Property& p) { return "<vorbix.Property " + p.text + ">"; });

  py::class_<Report> report(m, "PropsReport", R"(The report of vorbix.props(), as vorbix-props writes it.

complete is False when a stop (Ctrl-C) cut the call short; runs holds one vorbix.PropsRun per
target, properties the merged vorbix.Property list (unwanted first). table(), json() and csv()
give the report's forms as vorbix-props prints and writes them; write_aiger(path) the
properties as bad-state outputs of the design.)");
  in_package(report);
  // runs and properties are converted to new lists at each read, so sorting or cutting one in
  // Python does not change what table(), json(), csv() or write_aiger() give. Those work on the
  // C++ report, which each of the bound functions takes as its first parameter.
  report.def_readonly("design", &Report::design)
      .def_readonly("frames", &Report::frames)
      .def_readonly("engine", &Report::engine)
      .def_readonly("free_latches", &Report::free_latches, "the latches the properties speak of")
      .def_readonly("reachable", &Report::reachable, "the reachable states given")
      .def_readonly("complete", &Report::complete, "whether every run went its course and was classified")
      .def_readonly("runs", &Report::runs)
      .def_readonly("properties", &Report::properties)
      .def_readonly("wall_time", &Report::wall_time)
      .def_readonly("cpu_time", &Report::cpu_time, "of every child process and of the call")
      .def_readonly("prove_message", &Report::prove_message, "what went wrong with ABC, \"\" when nothing did")
      .def("table", &report_table, "The report as vorbix-props prints it on the terminal.")
      .def("json", &report_json, "The report as vorbix-props --json writes it.")
      .def("csv", &report_csv, "The report as vorbix-props --csv writes it.")
      .def("write_aiger", [](const Report& r, const std::string& path) {
             // Wrapped here because write_report_aiger is called directly; explicit conversion
             // makes the tool code's faults arrive as vorbix.Error. The C++ function takes the
             // path first, the Python method the report.
             as_vorbix_error([&] { write_report_aiger(path, r); });
           }, py::arg("path"), "Writes the properties as AIGER bad-state outputs of the design, as vorbix-props --aiger.")
      .def("__repr__", [](const Report& r) {
        // The counts come from summarize rather than from the lists' lengths. A report that was
        // cut short reads, for instance, "<vorbix.PropsReport a.aag, 4 runs, 1 property,
        // incomplete>".
        Summary s = summarize(r);
        return "<vorbix.PropsReport " + r.design + ", " + plural(s.runs, "run") + ", " + plural(s.properties, "property", "properties") +
               (r.complete ? "" : ", incomplete") + ">";
      });

  m.def("read_problem", [](const std::string& root) { return read_problem(root); }, py::arg("root"),
        "Reads root.cnf, root.txt and root.clauses as the command line reads them: a vorbix.Problem.");
  // The lambda swaps the arguments: Python gives the problem first, the C++ function takes the
  // root first.
  m.def("write_problem", [](const Problem& p, const std::string& root) { write_problem(root, p); },
        py::arg("problem"), py::arg("root"),
        "Writes the problem's root.cnf, root.txt and root.clauses, each replacing its file only once complete.");

  // pybind11 tries overloads in the order of their definition. No conversion from a list to
  // Problem is registered, so a call with three lists fails to match here and goes on to the next
  // overload; arguments that fit neither raise TypeError. None arrives as an empty optional, which
  // keeps "not given" apart from a number such as 0.
  m.def("solve", [](const Problem& p, std::optional<int> max_clauses, std::optional<double> time_limit,
                    const std::string& engine, std::optional<long long> bdd_nodes, std::optional<int> engines_at_once) {
          // The braces fill the options by position. max_clauses and engines_at_once have the same
          // type, so swapping them here or in the py::arg list would compile and quietly exchange
          // their meanings.
          return solve_problem(p, {max_clauses, time_limit, engine, bdd_nodes, engines_at_once});
        },
        py::arg("problem"), py::kw_only(), py::arg("max_clauses") = py::none(), py::arg("time_limit") = py::none(),
        py::arg("engine") = "points", py::arg("bdd_nodes") = py::none(), py::arg("engines_at_once") = py::none(),
        kSolveDoc);
  // This overload has no kw_only(), so the options may also follow targets by position,
  // max_clauses first; their order is therefore part of the Python interface and cannot be changed
  // without breaking such calls.
  m.def("solve", [](const ClauseList& clauses, const std::vector<int>& free_vars, const std::vector<int>& targets,
                    std::optional<int> max_clauses, std::optional<double> time_limit, const std::string& engine,
                    std::optional<long long> bdd_nodes, std::optional<int> engines_at_once) {
          return solve_lists(clauses, free_vars, targets, {max_clauses, time_limit, engine, bdd_nodes, engines_at_once});
        },
        py::arg("clauses"), py::arg("free"), py::arg("targets"), py::arg("max_clauses") = py::none(),
        py::arg("time_limit") = py::none(), py::arg("engine") = "points", py::arg("bdd_nodes") = py::none(),
        py::arg("engines_at_once") = py::none(), "The same for a problem given as its three lists.");
  // Asks the library at each call, as the command line does when it checks --engine, so both
  // accept the same names.
  m.def("engines", &vorbix::Solver::engines, "The engine names vorbix.solve() accepts.");

  // The method is checked before the solution is looked at, so an unknown one raises even with
  // partial or with a malformed solution. solution has to be the list of clauses: a whole
  // vorbix.Result does not convert and raises TypeError.
  m.def("check", &check, py::arg("problem"), py::arg("solution"), py::kw_only(), py::arg("partial") = false,
        py::arg("method") = "sat", R"(Checks a solution of the problem as vorbix-check does: a vorbix.Check.

solution is a list of clauses (vorbix.Result.solution, say). Property 3 is left out with partial
(for a run that did not finish); method "bdd" decides it with BDDs instead of the SAT solver.
Faults (a problem too large for the BDD method) raise vorbix.Error with vorbix-check's message.)");

  // frames is keyword-only yet has no default, so it has to be given by name in every call. Types
  // are checked by pybind11 before circuit() runs: a negative seed does not fit the unsigned
  // parameter and raises TypeError, whereas frames=0 converts and is refused inside with
  // vorbix.Error. targets=5 and targets="5" end as the same option text.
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
  // latches comes before targets here but after it in circuit(), so argument lists cannot be
  // copied from one to the other. time_limit is a plain number with a default of 60, unlike the
  // optional one of solve, so passing None raises TypeError. progress stays a Python object, which
  // may be called or released only while the interpreter lock is held.
  m.def("props", [](const std::string& design, int frames, std::optional<LatchList> latches,
                    std::optional<std::variant<std::string, int>> targets, std::optional<unsigned long long> seed,
                    std::optional<LatchList> free_latches, std::vector<std::string> reachable, bool prove,
                    std::optional<double> prove_time, std::optional<int> jobs, std::string engine, double time_limit,
                    std::optional<std::string> top, std::optional<std::string> bin_dir, py::object progress) {
          // Filled by position, so this order must follow the fields of the struct that props
          // takes. latches and free_latches share a type, as do top and bin_dir, and the compiler
          // would not notice if two of them changed places.
          return props({design, frames, latches, targets, seed, free_latches, reachable, prove, prove_time, jobs, engine,
                        time_limit, top, bin_dir, progress});
        },
        py::arg("design"), py::kw_only(), py::arg("frames"), py::arg("latches") = py::none(), py::arg("targets") = py::none(),
        py::arg("seed") = py::none(), py::arg("free_latches") = py::none(),
        py::arg("reachable") = std::vector<std::string>(), py::arg("prove") = false, py::arg("prove_time") = py::none(),
        py::arg("jobs") = py::none(), py::arg("engine") = "frames", py::arg("time_limit") = 60.0,
        py::arg("top") = py::none(), py::arg("bin_dir") = py::none(), py::arg("progress") = py::none(),
        R"(A design's properties as vorbix-props reports them: a vorbix.PropsReport.

The design (AIGER, Verilog with top, or .bench) is unrolled frames time frames; each target
latch's reset clause is taken out in a run of its own (vorbix with engine and time_limit CPU
seconds, its answer checked by vorbix-check), jobs runs at once (default: the cores). The
targets: latches (names, bits such as "count[2]" or indices, a list or one comma-separated
string), or targets "all" (the default) or N drawn with seed. free_latches: the latches the
properties speak of (default all). reachable: states a correct design reaches ("count=4",
"full=1,count[0]=0"); a property that one violates is unwanted. prove asks ABC's PDR of each
property (prove_time seconds each, default time_limit). progress, if given, is called with a
dict (phase, runs_done, runs_total, properties, elapsed) as runs end. vorbix and vorbix-check
come from bin_dir, else from PATH, else from the install's bin folder. Ctrl-C stops the runs
and returns the report of those that ended (complete False). Bad input raises vorbix.Error
with vorbix-props's message, before any run.)");
}
