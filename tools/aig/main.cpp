// vorbix-aig: builds a property-generation problem from a circuit (AIGER, Verilog or .bench),
// prints a solution in the circuit's names, tells which of its properties are inductive
// invariants, and writes them as AIGER bad-state properties for a model checker.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/aig/export.h"
#include "tools/aig/inductive.h"
#include "tools/aig/properties.h"
#include "tools/circuit/front_end.h"
#include "tools/problem/option_value.h"

namespace {

// Command-line front end with four modes chosen by the first argument. A build parses its options,
// reads the circuit, unrolls it and saves the problem files under ROOT. The other modes start from
// the solution in ROOT.res.cnf and the names in ROOT.map: one prints the clauses, and the two that
// also take a circuit share judge(), which matches the map to the circuit, keeps the clauses over
// latches and gets a verdict for each. Clause positions in the solution travel along in an origin
// list, so that reports can go back from a state clause to the clause it came from. Errors in the
// command line exit at once, while other failures travel as exceptions to main.
const char kUsage[] =
    "usage: vorbix-aig ROOT CIRCUIT --frames K [--targets all|N [--seed S] | --latches LATCHES]\n"
    "                  [--free-latches LATCHES] [--free-inputs] [--free-outputs] [--top MODULE]\n"
    "                  [--keep-all]\n"
    "       vorbix-aig --explain ROOT\n"
    "       vorbix-aig --inductive ROOT CIRCUIT [--top MODULE]\n"
    "       vorbix-aig --write-aiger OUT ROOT CIRCUIT [--invariants] [--top MODULE]\n"
    "The first form unrolls the circuit (AIGER .aag or .aig, a Verilog design .v or .sv read\n"
    "with yosys, its top module MODULE, or a .bench netlist) for K frames\n"
    "and writes ROOT.cnf, ROOT.txt, ROOT.clauses and ROOT.map. The targets are the reset\n"
    "clauses of all latches (default), of N of them drawn with the seed, or of the LATCHES\n"
    "listed; the free variables are the latches after the last frame, or only the LATCHES of\n"
    "--free-latches. LATCHES is a comma-separated list of latch names (lI for latch I if it\n"
    "has none, as --explain shows it) or 0-based indices.\n"
    "Only the cone of influence of the free variables and the constraints is written: the\n"
    "gates and latches that reach neither change nothing, and a target outside the cone is\n"
    "redundant and left out; --keep-all writes the whole unrolling.\n"
    "--explain prints the clauses of ROOT.res.cnf in the circuit's names; --inductive prints\n"
    "which of them form the largest set of inductive invariants of the circuit; --write-aiger\n"
    "writes the circuit to OUT (.aag text, else binary) with one AIGER bad-state property per\n"
    "clause over latches, or per clause of the largest inductive invariant with --invariants.\n";

// Exits with status 1 after the message and the usage text. Being noreturn, it lets callers go on
// without an else branch, as if the bad case could not occur past the call.
[[noreturn]] void usage_error(const std::string& msg) {
  fprintf(stderr, "vorbix-aig: %s\n%s", msg.c_str(), kUsage);
  exit(1);
}

struct BuildArgs {
  std::string root, circuit;
  std::optional<std::string> top;
  CircuitOptions opts;
  bool frames_given = false;
};

// Takes ROOT and CIRCUIT by position and the options after them in any order. A repeated option
// overwrites its earlier value, so the last one counts. Values other than the frame count are
// stored as text here; unroll_options receives them later, together with the netlist.
BuildArgs parse_build_args(int argc, char** argv) {
  if (argc < 3) usage_error("expected ROOT and CIRCUIT");
  BuildArgs a;
  a.root = argv[1];
  a.circuit = argv[2];
  CircuitOptions& o = a.opts;
  // Options that take a text value, each paired with the field it fills. The pointers lead into
  // the local a and o, so the table must not outlive this call. An optional left empty means the
  // option was not given.
  const std::pair<const char*, std::optional<std::string>*> valued[] = {
      {"--targets", &o.targets}, {"--latches", &o.latches}, {"--free-latches", &o.free_latches}, {"--seed", &o.seed},
      {"--top", &a.top}};
  for (int i = 3; i < argc; i++) {
    std::string arg = argv[i];
    // An option that needs a value but stands last fails this test, matches no branch below and
    // ends in the usage error.
    bool has_value = i + 1 < argc;
    auto option = std::find_if(std::begin(valued), std::end(valued), [&](auto& v) { return arg == v.first; });
    if (arg == "--frames" && has_value) {
      char* end = nullptr;
      long k = strtol(argv[++i], &end, 10);
      // The end pointer rejects trailing text such as "12x" and the empty string, where nothing
      // was converted. A number too large for long comes back from strtol as its limit value and
      // fails the range test, so the cast to int below cannot lose digits.
      if (*end != 0 || end == argv[i] || k < 1 || k > 1000000)
        usage_error(std::string("bad frame count '") + argv[i] + "'");
      o.frames = (int)k;
      a.frames_given = true;
    } else if (option != std::end(valued) && has_value) {
      *option->second = argv[++i];
    } else if (arg == "--free-inputs") {
      o.free_inputs = true;
    } else if (arg == "--free-outputs") {
      o.free_outputs = true;
    } else if (arg == "--keep-all") {
      o.keep_all = true;
    } else {
      usage_error("unknown or incomplete option '" + arg + "'");
    }
  }
  if (!a.frames_given) usage_error("--frames K is required");
  return a;
}

// "1 latch", "2 latches", "0 inputs".
std::string count(size_t n, const std::string& noun) {
  // A noun ending in h takes "es": count(2, "latch") gives "2 latches" and count(0, "input") gives
  // "0 inputs". The rule looks at the last letter alone, which is enough for the nouns passed in
  // run_build.
  bool es = noun.back() == 'h';
  return std::to_string(n) + " " + noun + (n == 1 ? "" : es ? "es" : "s");
}

int run_build(int argc, char** argv) {
  BuildArgs a = parse_build_args(argc, argv);
  Netlist net;
  UnrollOptions opts;
  // Only these two calls can turn a bad option value into a usage error, since the values are
  // checked against the circuit that was just read. Other exceptions pass through to main, which
  // prints them without the usage text.
  try {
    net = read_circuit(a.circuit, a.top.value_or(""));
    opts = unroll_options(net, a.opts);
  } catch (const OptionError& e) {
    usage_error(e.what());
  }
  Unrolling u = unroll(net, opts);
  const Problem& p = u.problem;
  // The command line is rebuilt as a description for the saved files, with the frame count taken
  // from the resolved options.
  save_unrolling(a.root, u, "vorbix-aig " + a.circuit + " --frames " + std::to_string(opts.frames));
  printf("%s: %s, %s, %s; %s\n", a.circuit.c_str(), count(net.inputs.size(), "input").c_str(),
         count(net.latches.size(), "latch").c_str(), count(net.outputs.size(), "output").c_str(),
         count(opts.frames, "frame").c_str());
  printf("wrote %s.cnf (%s, %s), %s.txt (%s), %s.clauses (%s), %s.map\n", a.root.c_str(),
         count(p.num_vars, "variable").c_str(), count(p.clauses.size(), "clause").c_str(), a.root.c_str(),
         count(p.free_vars.size(), "free variable").c_str(), a.root.c_str(),
         count(p.targets.size(), "target").c_str(), a.root.c_str());
  printf("%s\n", cone_summary(u, a.opts.keep_all).c_str());
  return 0;
}

// Needs no circuit: the map alone translates the variables. Inputs and outputs are printed as well
// as latches, because no clause is filtered here.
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
    // The bound is tested first, so that a map from a larger circuit is reported instead of
    // indexing past the latches. The name test catches a circuit that has enough latches but
    // different ones.
    if (e.index >= (int)net.latches.size() || e.name != net.signals[net.latches[e.index]].name)
      throw std::runtime_error(map + " names latch " + std::to_string(e.index) + " '" + e.name + "', which " +
                               circuit + " does not have: was the problem built from another circuit?");
  }
}

// The solution clauses over latches only, as state clauses, and the index of each in the
// solution; the others speak of inputs or outputs and are no properties of the state.
std::vector<StateClause> state_clauses(const std::vector<std::vector<int>>& clauses, const VarNames& names,
                                       std::vector<size_t>& origin) {
  // The result and origin grow together: state[i] is the translation of clauses[origin[i]]. origin
  // is appended to, so the caller must pass it empty for the indices to match.
  std::vector<StateClause> state;
  for (size_t j = 0; j < clauses.size(); j++) {
    StateClause sc;
    for (int lit : clauses[j]) {
      const MapEntry* e = names.find(abs(lit));
      if (e == nullptr || e->of != MapEntry::Of::Latch) break;
      // The index is shifted by one because latch 0 could not carry a sign. For latch 0 a positive
      // literal becomes 1 and a negative one -1; for latch 4 they become 5 and -5.
      sc.push_back(lit > 0 ? e->index + 1 : -e->index - 1);
    }
    // The loop above stops at the first literal that is not a named latch, which leaves sc shorter
    // than the clause, and such a clause is dropped whole. An empty clause has equal sizes, zero
    // and zero, and is kept as a state clause.
    if (sc.size() < clauses[j].size()) continue;
    state.push_back(sc);
    origin.push_back(j);
  }
  return state;
}

// The positional arguments and the options of --inductive and --write-aiger.
struct CheckArgs {
  std::vector<std::string> words;
  std::string top;
  bool invariants = false;
};

// Starts at index 2 because argv[1] is the mode itself. Positional words are collected without
// counting them, since the two modes need different numbers and check that themselves. With write
// false, --invariants is refused as an unknown option.
CheckArgs parse_check_args(int argc, char** argv, bool write) {
  CheckArgs a;
  for (int i = 2; i < argc; i++) {
    std::string arg = argv[i];
    if (arg == "--top" && i + 1 < argc)
      a.top = argv[++i];
    else if (arg == "--invariants" && write)
      a.invariants = true;
    else if (arg.rfind("--", 0) == 0)
      usage_error("unknown or incomplete option '" + arg + "'");
    else
      a.words.push_back(arg);
  }
  return a;
}

// A solution judged against its circuit: which clauses speak of the state alone and which of
// those form the largest inductive invariant.
struct Judgement {
  Netlist net;
  std::vector<MapEntry> entries;
  std::vector<std::vector<int>> clauses;
  std::vector<size_t> origin;       // by state clause: its index among clauses
  std::vector<StateClause> state;
  std::vector<Verdict> verdict;     // by state clause
};

// The common first half of --inductive and --write-aiger; option is the mode's name for the error
// text. The kind of circuit is checked before any file is read, and the map is checked against the
// circuit before its latch indices are used to build state clauses.
Judgement judge(const std::string& root, const std::string& circuit, const std::string& top, const char* option) {
  if (!is_and_inverter(circuit))
    throw std::runtime_error(std::string(option) +
                             " takes an AIGER circuit (.aag or .aig) or a Verilog design (.v or .sv), not " + circuit);
  Judgement j;
  j.net = read_circuit(circuit, top);
  j.entries = read_map(root + ".map");
  check_map_fits(j.entries, j.net, root + ".map", circuit);
  // This lookup points into j.entries and ends with the call, so each caller builds its own from
  // the Judgement it receives.
  VarNames names(j.entries);
  j.clauses = read_solution(root);
  j.state = state_clauses(j.clauses, names, j.origin);
  j.verdict = largest_inductive(j.net, j.state);
  return j;
}

int run_inductive(const CheckArgs& a) {
  if (a.words.size() != 2) usage_error("--inductive takes ROOT and CIRCUIT");
  Judgement j = judge(a.words[0], a.words[1], a.top, "--inductive");
  VarNames names(j.entries);  // points into j.entries
  // Starts every clause as not a state property; the loop then overwrites the entries that have a
  // verdict, found through origin. The words are padded to one width so that the clauses line up
  // in a column.
  std::vector<const char*> word(j.clauses.size(), "not a state  ");
  size_t invariants = 0;
  for (size_t i = 0; i < j.state.size(); i++) {
    // Indexed by the numeric value of Verdict, so the order must stay that of the enumerators:
    // Invariant, NotInitial, NotPreserved.
    const char* w[] = {"invariant    ", "not initial  ", "not preserved"};
    word[j.origin[i]] = w[(int)j.verdict[i]];
    invariants += j.verdict[i] == Verdict::Invariant;
  }
  for (size_t k = 0; k < j.clauses.size(); k++)
    printf("%s  %s\n", word[k], property_text(j.clauses[k], names).c_str());
  // The total counts the whole solution, including clauses over inputs or outputs that were never
  // judged.
  printf("%zu of %zu properties form the largest inductive invariant\n", invariants, j.clauses.size());
  return 0;
}

// Writes text to path through a temporary file renamed over it, so that a failed write
// leaves no partial circuit. Throws std::runtime_error.
void write_whole_file(const std::string& path, const std::string& text) {
  std::string tmp = path + ".tmp";
  FILE* fp = fopen(tmp.c_str(), "wb");
  bool ok = fp != nullptr && fwrite(text.data(), 1, text.size(), fp) == text.size();
  // fclose stands before ok in the condition so that the file is closed even after a short write.
  // Its result matters too, because buffered data may fail to reach the disk only at that point.
  ok = fp != nullptr && fclose(fp) == 0 && ok;
  // Until the rename succeeds path itself is untouched, so a failure leaves an existing file there
  // as it was. The temporary file is removed in either failing case.
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    remove(tmp.c_str());
    throw std::runtime_error("cannot write " + path);
  }
}

// Turns the state clauses into named properties, in solution order, and writes the circuit with
// them. The verdicts are computed for the whole set even without --invariants; that option just
// decides whether they filter the output.
int run_write_aiger(const CheckArgs& a) {
  if (a.words.size() != 3) usage_error("--write-aiger takes OUT, ROOT and CIRCUIT");
  const std::string &out = a.words[0], &root = a.words[1], &circuit = a.words[2];
  Judgement j = judge(root, circuit, a.top, "--write-aiger");
  VarNames names(j.entries);  // points into j.entries
  std::vector<NamedClause> props;
  std::vector<std::string> comments{"bad-state properties from " + root + ".res.cnf on " + circuit +
                                    (a.invariants ? ", the largest inductive invariant only" : "") +
                                    ": property K is true exactly in the states that violate clause K"};
  for (size_t i = 0; i < j.state.size(); i++) {
    if (a.invariants && j.verdict[i] != Verdict::Invariant) continue;
    std::string text = property_text(j.clauses[j.origin[i]], names);
    // Must run before the push below, because props.size() is then the index this property will
    // get. Property numbers count from 0 and clause numbers from 1: if the first clause is skipped
    // and the second kept, the line begins "b0: clause 2".
    comments.push_back("b" + std::to_string(props.size()) + ": clause " + std::to_string(j.origin[i] + 1) + " of " +
                       root + ".res.cnf, " + text);
    props.push_back({j.state[i], text});
  }
  // The length test comes first because out.size() - 4 would wrap around for a shorter name and
  // make compare throw. "x.aag" compares its last four characters and gives text; "x.aig" or "x"
  // gives binary.
  bool binary = out.size() < 4 || out.compare(out.size() - 4, 4, ".aag") != 0;
  write_whole_file(out, aiger_with_properties(j.net, props, binary, comments));
  // Clauses lost in state_clauses, not those filtered out by --invariants. The note goes to
  // standard error and does not change the exit status.
  size_t skipped = j.clauses.size() - j.state.size();
  if (skipped > 0)
    fprintf(stderr, "vorbix-aig: %zu clause%s of %s.res.cnf speak%s of inputs or outputs, not of the state alone: left out\n",
            skipped, skipped == 1 ? "" : "s", root.c_str(), skipped == 1 ? "s" : "");
  printf("wrote %s (%zu bad-state propert%s)\n", out.c_str(), props.size(), props.size() == 1 ? "y" : "ies");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // An empty string stands in for a missing argument, so the comparisons below need no check of
  // argc.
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
    if (first == "--inductive") return run_inductive(parse_check_args(argc, argv, false));
    if (first == "--write-aiger") return run_write_aiger(parse_check_args(argc, argv, true));
    // A mistyped mode would otherwise be taken for ROOT by the build form.
    if (first.rfind("--", 0) == 0) usage_error("unknown option '" + first + "'");
    return run_build(argc, argv);
  } catch (const std::bad_alloc&) {
    // Caught apart from the general case to print a fixed text, without building a string when
    // memory has run out.
    fprintf(stderr, "vorbix-aig: out of memory\n");
    return 1;
  } catch (const std::exception& e) {
    fprintf(stderr, "vorbix-aig: %s\n", e.what());
    return 1;
  }
}
