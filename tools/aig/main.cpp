// vorbix-aig: builds a property-generation problem from an AIGER circuit, prints a solution
// in the circuit's names, and tells which of its properties are inductive invariants.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/circuit/aiger.h"
#include "tools/aig/inductive.h"
#include "tools/aig/problem_map.h"
#include "tools/aig/properties.h"
#include "tools/circuit/netlist.h"
#include "tools/gen/problem.h"

namespace {

const char kUsage[] =
    "usage: vorbix-aig ROOT CIRCUIT --frames K [--targets LATCHES] [--free-inputs] [--free-outputs]\n"
    "       vorbix-aig --explain ROOT\n"
    "       vorbix-aig --inductive ROOT CIRCUIT\n"
    "The first form unrolls the AIGER circuit (.aag or .aig) for K frames and writes ROOT.cnf,\n"
    "ROOT.txt, ROOT.clauses and ROOT.map; LATCHES is a comma-separated list of latch names or\n"
    "indices whose reset clauses are the targets (default: all).\n"
    "--explain prints the clauses of ROOT.res.cnf in the circuit's names; --inductive prints\n"
    "which of them form the largest set of inductive invariants of the circuit.\n";

[[noreturn]] void usage_error(const std::string& msg) {
  fprintf(stderr, "vorbix-aig: %s\n%s", msg.c_str(), kUsage);
  exit(1);
}

struct BuildArgs {
  std::string root, circuit, targets;
  UnrollOptions opts;
  bool frames_given = false;
};

BuildArgs parse_build_args(int argc, char** argv) {
  if (argc < 3) usage_error("expected ROOT and CIRCUIT");
  BuildArgs a;
  a.root = argv[1];
  a.circuit = argv[2];
  for (int i = 3; i < argc; i++) {
    std::string arg = argv[i];
    bool has_value = i + 1 < argc;
    if (arg == "--frames" && has_value) {
      char* end = nullptr;
      long k = strtol(argv[++i], &end, 10);
      if (*end != 0 || end == argv[i] || k < 1 || k > 1000000)
        usage_error(std::string("bad frame count '") + argv[i] + "'");
      a.opts.frames = (int)k;
      a.frames_given = true;
    } else if (arg == "--targets" && has_value) {
      a.targets = argv[++i];
    } else if (arg == "--free-inputs") {
      a.opts.free_last_inputs = true;
    } else if (arg == "--free-outputs") {
      a.opts.free_last_outputs = true;
    } else {
      usage_error("unknown or incomplete option '" + arg + "'");
    }
  }
  if (!a.frames_given) usage_error("--frames K is required");
  return a;
}

// The latch indices of a comma-separated list of latch names or indices; a latch must have
// a reset value to give a target clause.
std::vector<int> target_latches(const Netlist& net, const std::string& list) {
  std::vector<int> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = std::min(list.find(',', start), list.size());
    std::string tok = list.substr(start, comma - start);
    start = comma + 1;
    int found = -1;
    for (size_t i = 0; i < net.latches.size() && found < 0; i++)
      if (net.signals[net.latches[i]].name == tok) found = (int)i;
    if (found < 0 && !tok.empty() && tok.find_first_not_of("0123456789") == std::string::npos &&
        tok.size() < 10 && std::stoul(tok) < net.latches.size())
      found = (int)std::stoul(tok);
    if (found < 0) throw std::runtime_error("--targets: no latch is named or numbered '" + tok + "'");
    if (net.signals[net.latches[found]].reset < 0)
      throw std::runtime_error("--targets: latch '" + tok + "' is uninitialised, so it has no reset clause");
    bool seen = false;
    for (int l : out) seen = seen || l == found;
    if (!seen) out.push_back(found);
  }
  return out;
}

// The index of s in list, or -1.
int index_in(const std::vector<int>& list, int s) {
  for (size_t i = 0; i < list.size(); i++)
    if (list[i] == s) return (int)i;
  return -1;
}

// What each free variable of the problem stands for, with the circuit's names: a latch after
// the last frame, or a freed input or output of the last frame, whose variable unroll
// numbers (frames - 1) * num_signals() + signal + 1.
std::vector<MapEntry> map_entries(const AigerCircuit& c, const UnrolledProblem& p, int frames) {
  const Netlist& net = c.net;
  std::vector<MapEntry> entries;
  for (const UnrolledProblem::FreeVar& f : p.free_map) {
    if (f.latch >= 0) {
      entries.push_back({f.var, MapEntry::Of::Latch, f.latch, net.signals[net.latches[f.latch]].name});
      continue;
    }
    int s = f.var - (frames - 1) * net.num_signals() - 1;
    int in = index_in(net.inputs, s), out = index_in(net.outputs, s);
    if (in >= 0)
      entries.push_back({f.var, MapEntry::Of::Input, in, net.signals[s].name});
    else if (out >= 0)
      entries.push_back({f.var, MapEntry::Of::Output, out, c.output_names[out]});
    else
      throw std::logic_error("free variable " + std::to_string(f.var) +
                             " is no input or output of the last frame");
  }
  return entries;
}

// "1 latch", "2 latches", "0 inputs".
std::string count(size_t n, const std::string& noun) {
  bool es = noun.back() == 'h';
  return std::to_string(n) + " " + noun + (n == 1 ? "" : es ? "es" : "s");
}

int run_build(int argc, char** argv) {
  BuildArgs a = parse_build_args(argc, argv);
  AigerCircuit c = read_aiger(a.circuit);
  if (!a.targets.empty()) a.opts.target_latches = target_latches(c.net, a.targets);
  UnrolledProblem p = unroll(c.net, a.opts);
  std::string comment = "vorbix-aig " + a.circuit + " --frames " + std::to_string(a.opts.frames);
  save_problem(a.root, Problem{p.num_vars, p.clauses, p.free_vars, p.targets}, comment);
  write_map(a.root + ".map", map_entries(c, p, a.opts.frames));
  printf("%s: %s, %s, %s; %s\n", a.circuit.c_str(), count(c.net.inputs.size(), "input").c_str(),
         count(c.net.latches.size(), "latch").c_str(), count(c.net.outputs.size(), "output").c_str(),
         count(a.opts.frames, "frame").c_str());
  printf("wrote %s.cnf (%s, %s), %s.txt (%s), %s.clauses (%s), %s.map\n", a.root.c_str(),
         count(p.num_vars, "variable").c_str(), count(p.clauses.size(), "clause").c_str(), a.root.c_str(),
         count(p.free_vars.size(), "free variable").c_str(), a.root.c_str(),
         count(p.targets.size(), "target").c_str(), a.root.c_str());
  return 0;
}

int run_explain(const std::string& root) {
  std::vector<MapEntry> entries = read_map(root + ".map");
  VarNames names(entries);  // points into entries
  std::vector<std::vector<int>> clauses = read_solution(root);
  for (const std::vector<int>& cl : clauses) printf("%s\n", property_text(cl, names).c_str());
  printf("%zu propert%s\n", clauses.size(), clauses.size() == 1 ? "y" : "ies");
  return 0;
}

// Throws unless every latch of the map is a latch of the circuit, under the same name.
void check_map_fits(const std::vector<MapEntry>& entries, const Netlist& net, const std::string& map,
                    const std::string& circuit) {
  for (const MapEntry& e : entries) {
    if (e.of != MapEntry::Of::Latch) continue;
    if (e.index >= (int)net.latches.size() || e.name != net.signals[net.latches[e.index]].name)
      throw std::runtime_error(map + " names latch " + std::to_string(e.index) + " '" + e.name + "', which " +
                               circuit + " does not have: was the problem built from another circuit?");
  }
}

// The solution clauses over latches only, as state clauses, and the index of each in the
// solution; the others speak of inputs or outputs and are no properties of the state.
std::vector<StateClause> state_clauses(const std::vector<std::vector<int>>& clauses, const VarNames& names,
                                       std::vector<size_t>& origin) {
  std::vector<StateClause> state;
  for (size_t j = 0; j < clauses.size(); j++) {
    StateClause sc;
    for (int lit : clauses[j]) {
      const MapEntry* e = names.find(abs(lit));
      if (e == nullptr || e->of != MapEntry::Of::Latch) break;
      sc.push_back(lit > 0 ? e->index + 1 : -e->index - 1);
    }
    if (sc.size() < clauses[j].size()) continue;
    state.push_back(sc);
    origin.push_back(j);
  }
  return state;
}

int run_inductive(const std::string& root, const std::string& circuit) {
  AigerCircuit c = read_aiger(circuit);
  std::vector<MapEntry> entries = read_map(root + ".map");
  check_map_fits(entries, c.net, root + ".map", circuit);
  VarNames names(entries);  // points into entries
  std::vector<std::vector<int>> clauses = read_solution(root);
  std::vector<size_t> origin;
  std::vector<StateClause> state = state_clauses(clauses, names, origin);
  std::vector<Verdict> verdict = largest_inductive(c.net, state);
  std::vector<const char*> word(clauses.size(), "not a state  ");
  size_t invariants = 0;
  for (size_t i = 0; i < state.size(); i++) {
    const char* w[] = {"invariant    ", "not initial  ", "not preserved"};
    word[origin[i]] = w[(int)verdict[i]];
    invariants += verdict[i] == Verdict::Invariant;
  }
  for (size_t j = 0; j < clauses.size(); j++)
    printf("%s  %s\n", word[j], property_text(clauses[j], names).c_str());
  printf("%zu of %zu properties form the largest inductive invariant\n", invariants, clauses.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string first = argc > 1 ? argv[1] : "";
  if (argc == 1 || first == "--help" || first == "-h") {
    fputs(kUsage, stdout);
    return 0;
  }
  try {
    if (first == "--explain") {
      if (argc != 3) usage_error("--explain takes ROOT");
      return run_explain(argv[2]);
    }
    if (first == "--inductive") {
      if (argc != 4) usage_error("--inductive takes ROOT and CIRCUIT");
      return run_inductive(argv[2], argv[3]);
    }
    if (first.rfind("--", 0) == 0) usage_error("unknown option '" + first + "'");
    return run_build(argc, argv);
  } catch (const std::bad_alloc&) {
    fprintf(stderr, "vorbix-aig: out of memory\n");
    return 1;
  } catch (const std::exception& e) {
    fprintf(stderr, "vorbix-aig: %s\n", e.what());
    return 1;
  }
}
