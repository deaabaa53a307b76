// vorbix-gen: writes random k-CNF problems and problems unrolled from circuits (.bench netlists,
// AIGER files and Verilog designs).
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/circuit/front_end.h"
#include "tools/gen/random_cnf.h"
#include "tools/problem/option_value.h"

namespace {

// Shown on standard output for help only; a bad call gets a one-line error that points here. The
// accepted option names are listed again where main builds Args, so a new option has to be added
// in both places.
const char* kUsage =
    "vorbix-gen random ROOT --vars N --clauses M [--k K | --k MIN-MAX] [--free F]\n"
    "                       [--targets T] [--implied] [--negative] [--seed S]\n"
    "    random clauses of K (or MIN to MAX) distinct variables; the share F (0 to 1,\n"
    "    default 0.5) of the variables is free; T random clauses are targets; with\n"
    "    --implied each target is another clause widened by one literal; with --negative every\n"
    "    clause holds a negative literal, so that the all-false assignment satisfies them all\n"
    "vorbix-gen bench ROOT CIRCUIT [--frames K] [--targets all|N | --latches LATCHES]\n"
    "                      [--free-latches LATCHES] [--seed S] [--free-inputs] [--free-outputs]\n"
    "                      [--top MODULE] [--keep-all]\n"
    "    K time frames (default 1) of the circuit (a .bench netlist, AIGER: .aag, .aig, or a\n"
    "    Verilog design: .v, .sv, read with yosys, MODULE its top module)\n"
    "    from the reset state, as vorbix-aig builds them; the free variables are the latches\n"
    "    after the last frame (only those of --free-latches, if given; with its inputs and\n"
    "    outputs, if asked); the targets are the reset clauses of all latches, of N random\n"
    "    ones (drawn with the seed), or of those listed. LATCHES is a comma-separated list of\n"
    "    latch names (lI for latch I if it has none) or 0-based indices in file order. Only the\n"
    "    cone of influence of the free variables and the constraints is written (a target\n"
    "    outside it is redundant and left out), unless --keep-all. Also writes ROOT.map\n"
    "Both write ROOT.cnf, ROOT.txt and ROOT.clauses; the same arguments give the same files.\n"
    "vorbix-gen -h | --help\n"
    "    prints this text, as vorbix-gen without arguments does\n";

[[noreturn]] void usage_error(const std::string& what) { throw OptionError(what); }

// The command line after the subcommand: positional words and --name [value] options.
struct Args {
  std::vector<std::string> words;
  // By name without the dashes. A flag is stored with an empty value, so has, not get, tells
  // whether it was given.
  std::map<std::string, std::string> opts;

  // Sorts the words from argv[2] on into positional words and options, in any order. valued names
  // the options that take the next word, flags those that take none; other names and repeats throw
  // OptionError.
  Args(int argc, char** argv, const std::set<std::string>& valued, const std::set<std::string>& flags) {
    for (int i = 2; i < argc; i++) {
      std::string a = argv[i];
      if (a.rfind("--", 0) != 0) {
        words.push_back(a);
        continue;
      }
      std::string name = a.substr(2);
      if (!valued.count(name) && !flags.count(name)) usage_error("unknown option " + a);
      if (opts.count(name)) usage_error("option " + a + " is given twice");
      // Without this test the ++i below would reach argv[argc], a null pointer. The next word is
      // taken as the value whatever it looks like: in "--seed --implied" the value is "--implied",
      // which then fails as a number.
      if (valued.count(name) && i + 1 == argc) usage_error("option " + a + " needs a value");
      opts[name] = valued.count(name) ? argv[++i] : "";
    }
  }
  bool has(const std::string& name) const { return opts.count(name) != 0; }
  const std::string& get(const std::string& name) const { return opts.at(name); }
};

// The fallback is returned without a range check; only a value from the command line must lie
// between lo and 2^30.
int int_option(const Args& a, const std::string& name, int fallback, int lo = 0) {
  return a.has(name) ? parse_number<int>(name, a.get(name), lo, 1 << 30) : fallback;
}

// Takes the full 64-bit range; a minus sign is refused by the unsigned parse, not wrapped round.
uint64_t seed_option(const Args& a) { return a.has("seed") ? parse_number<uint64_t>("seed", a.get("seed"), 0, UINT64_MAX) : 1; }

Problem random_command(const Args& a) {
  // Both would otherwise fall back to 0 below, which passes as an empty problem.
  if (!a.has("vars") || !a.has("clauses")) usage_error("random needs --vars and --clauses");
  RandomSpec s;
  s.vars = int_option(a, "vars", 0);
  s.clauses = int_option(a, "clauses", 0);
  if (a.has("k")) {
    const std::string& k = a.get("k");
    // "2-5" has its dash at 1 and splits into "2" and "5"; "3" has none, so substr takes it whole
    // and both bounds are 3. "-3" leaves an empty first part and throws. A reversed "5-2" parses
    // here and is refused by random_problem.
    size_t dash = k.find('-');
    s.min_width = parse_number<int>("k", k.substr(0, dash), 1, 1 << 30);
    s.max_width = dash == std::string::npos ? s.min_width : parse_number<int>("k", k.substr(dash + 1), 1, 1 << 30);
  }
  s.free_fraction = a.has("free") ? parse_number<double>("free", a.get("free"), 0.0, 1.0) : 0.5;
  s.targets = int_option(a, "targets", 0);
  s.implied_targets = a.has("implied");
  s.negative_literal = a.has("negative");
  s.seed = seed_option(a);
  return random_problem(s);
}

// Reads the circuit and unrolls it as the options ask.
Unrolling bench_command(const Args& a) {
  // Also guards main, which uses words[0] only after this call has returned.
  if (a.words.size() != 2) usage_error("bench needs ROOT and a circuit file");
  CircuitOptions o;
  o.frames = int_option(a, "frames", 1, 1);
  // Copies the given values as text and leaves the others at their CircuitOptions defaults;
  // unroll_options then gets them together with the netlist.
  for (auto [name, value] : {std::pair{"targets", &o.targets}, {"latches", &o.latches},
                             {"free-latches", &o.free_latches}, {"seed", &o.seed}})
    if (a.has(name)) *value = a.get(name);
  o.free_inputs = a.has("free-inputs");
  o.free_outputs = a.has("free-outputs");
  o.keep_all = a.has("keep-all");
  Netlist net = read_circuit(a.words[1], a.has("top") ? a.get("top") : "");
  return unroll(net, unroll_options(net, o));
}

// The command line as text, handed on with the problem when it is written. It starts with a fixed
// name, not argv[0], so it does not depend on the path the program was called by.
std::string joined(int argc, char** argv) {
  std::string s = "vorbix-gen";
  for (int i = 1; i < argc; i++) s += std::string(" ") + argv[i];
  return s;
}

// Prints what was written: "ROOT: V variables, C clauses, F free, T targets".
void report(const std::string& root, const Problem& p) {
  printf("%s: %d variables, %zu clauses, %zu free, %zu targets\n", root.c_str(), p.num_vars, p.clauses.size(),
         p.free_vars.size(), p.targets.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::string first = argc > 1 ? argv[1] : "";
  // Help counts only as the sole argument: "random --help" goes on to Args and is an unknown
  // option there.
  if (argc < 2 || (argc == 2 && (first == "-h" || first == "--help"))) {
    fputs(kUsage, stdout);
    return 0;
  }
  try {
    std::string cmd = argv[1];
    if (cmd == "random") {
      Args a(argc, argv, {"vars", "clauses", "k", "free", "targets", "seed"}, {"implied", "negative"});
      if (a.words.size() != 1) usage_error("random needs ROOT and no other word");
      Problem p = random_command(a);
      write_problem(a.words[0], p, joined(argc, argv));
      report(a.words[0], p);
    } else if (cmd == "bench") {
      Args a(argc, argv, {"frames", "targets", "latches", "free-latches", "seed", "top"},
             {"free-inputs", "free-outputs", "keep-all"});
      Unrolling u = bench_command(a);
      save_unrolling(a.words[0], u, joined(argc, argv));
      report(a.words[0], u.problem);
      printf("%s: %s\n", a.words[0].c_str(), cone_summary(u, a.has("keep-all")).c_str());
    } else {
      usage_error("unknown command '" + cmd + "'");
    }
  } catch (const OptionError& e) {
    // OptionError is itself a std::exception, so its handler must stand first or the hint would be
    // lost. A shape refused by random_problem is a plain std::invalid_argument and is reported
    // below without the hint.
    fprintf(stderr, "vorbix-gen: %s (run vorbix-gen without arguments for help)\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    fprintf(stderr, "vorbix-gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
