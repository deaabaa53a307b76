// vorbix-gen: writes random k-CNF problems and problems unrolled from circuits (.bench netlists
// and AIGER files).
#include <charconv>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/circuit/aiger.h"
#include "tools/circuit/bench.h"
#include "tools/gen/random_cnf.h"
#include "tools/gen/rng.h"

namespace {

const char* kUsage =
    "vorbix-gen random ROOT --vars N --clauses M [--k K | --k MIN-MAX] [--free F]\n"
    "                       [--targets T] [--implied] [--negative] [--seed S]\n"
    "    random clauses of K (or MIN to MAX) distinct variables; the share F (0 to 1,\n"
    "    default 0.5) of the variables is free; T random clauses are targets; with\n"
    "    --implied each target is another clause widened by one literal; with --negative every\n"
    "    clause holds a negative literal, so that the all-false assignment satisfies them all\n"
    "vorbix-gen bench ROOT CIRCUIT [--frames K] [--targets all|N | --latches I,J,...]\n"
    "                      [--seed S] [--free-inputs] [--free-outputs]\n"
    "    K time frames (default 1) of the circuit (a .bench netlist, or AIGER: .aag, .aig)\n"
    "    from the reset state; the free variables\n"
    "    are the latches after the last frame (with its inputs and outputs, if asked); the\n"
    "    targets are the reset clauses of all latches, of N random ones, or of those listed\n"
    "    (0-based, in file order)\n"
    "Both write ROOT.cnf, ROOT.txt and ROOT.clauses; the same arguments give the same files.\n";

[[noreturn]] void usage_error(const std::string& what) {
  throw std::invalid_argument(what + " (run vorbix-gen without arguments for help)");
}

// The command line after the subcommand: positional words and --name [value] options.
struct Args {
  std::vector<std::string> words;
  std::map<std::string, std::string> opts;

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
      if (valued.count(name) && i + 1 == argc) usage_error("option " + a + " needs a value");
      opts[name] = valued.count(name) ? argv[++i] : "";
    }
  }
  bool has(const std::string& name) const { return opts.count(name) != 0; }
  const std::string& get(const std::string& name) const { return opts.at(name); }
};

template <typename T>
T parse_number(const std::string& name, const std::string& text, T lo, T hi) {
  T val{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), val);
  if (ec != std::errc() || end != text.data() + text.size() || val < lo || val > hi) {
    std::ostringstream msg;
    msg << "--" << name << " wants a number from " << lo << " to " << hi << ", not '" << text << "'";
    usage_error(msg.str());
  }
  return val;
}

int int_option(const Args& a, const std::string& name, int fallback, int lo = 0) {
  return a.has(name) ? parse_number<int>(name, a.get(name), lo, 1 << 30) : fallback;
}

uint64_t seed_option(const Args& a) { return a.has("seed") ? parse_number<uint64_t>("seed", a.get("seed"), 0, UINT64_MAX) : 1; }

Problem random_command(const Args& a) {
  if (!a.has("vars") || !a.has("clauses")) usage_error("random needs --vars and --clauses");
  RandomSpec s;
  s.vars = int_option(a, "vars", 0);
  s.clauses = int_option(a, "clauses", 0);
  if (a.has("k")) {
    const std::string& k = a.get("k");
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

// The latch indices of --latches I,J,... or of --targets N (a random choice among the
// latches that have a reset value); empty for all of them.
std::vector<int> target_latches(const Args& a, const Netlist& net) {
  std::vector<int> chosen;
  if (a.has("latches")) {
    std::string list = a.get("latches") + ",";
    for (size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
      chosen.push_back(parse_number<int>("latches", list.substr(start, comma - start), 0, (int)net.latches.size() - 1));
  } else if (a.has("targets") && a.get("targets") != "all") {
    std::vector<int> resettable;
    for (size_t i = 0; i < net.latches.size(); i++)
      if (net.signals[net.latches[i]].reset >= 0) resettable.push_back((int)i);
    int n = parse_number<int>("targets", a.get("targets"), 0, (int)resettable.size());
    Rng rng(seed_option(a));
    for (int k : rng.sample((int)resettable.size(), n)) chosen.push_back(resettable[k]);
  }
  return chosen;
}

// AIGER files are told from .bench netlists by their name's ending.
bool is_aiger(const std::string& path) {
  for (const char* ext : {".aag", ".aig"})
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ext) == 0) return true;
  return false;
}

Problem bench_command(const Args& a) {
  if (a.words.size() != 2) usage_error("bench needs ROOT and a circuit file");
  if (a.has("targets") && a.has("latches")) usage_error("--targets and --latches exclude each other");
  Netlist net = is_aiger(a.words[1]) ? read_aiger(a.words[1]).net : read_bench(a.words[1]);
  UnrollOptions opts;
  opts.frames = int_option(a, "frames", 1, 1);
  opts.target_latches = target_latches(a, net);
  opts.free_last_inputs = a.has("free-inputs");
  opts.free_last_outputs = a.has("free-outputs");
  UnrolledProblem u = unroll(net, opts);
  Problem p{u.num_vars, std::move(u.clauses), std::move(u.free_vars), std::move(u.targets)};
  if (a.has("targets") && a.get("targets") == "0") p.targets.clear();
  return p;
}

std::string joined(int argc, char** argv) {
  std::string s = "vorbix-gen";
  for (int i = 1; i < argc; i++) s += std::string(" ") + argv[i];
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs(kUsage, stdout);
    return 0;
  }
  try {
    std::string cmd = argv[1];
    Problem p;
    std::string root;
    if (cmd == "random") {
      Args a(argc, argv, {"vars", "clauses", "k", "free", "targets", "seed"}, {"implied", "negative"});
      if (a.words.size() != 1) usage_error("random needs ROOT and no other word");
      p = random_command(a);
      root = a.words[0];
    } else if (cmd == "bench") {
      Args a(argc, argv, {"frames", "targets", "latches", "seed"}, {"free-inputs", "free-outputs"});
      p = bench_command(a);
      root = a.words[0];
    } else {
      usage_error("unknown command '" + cmd + "'");
    }
    save_problem(root, p, joined(argc, argv));
    printf("%s: %d variables, %zu clauses, %zu free, %zu targets\n", root.c_str(), p.num_vars, p.clauses.size(),
           p.free_vars.size(), p.targets.size());
  } catch (const std::exception& e) {
    fprintf(stderr, "vorbix-gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
