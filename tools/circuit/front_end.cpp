// Reading circuits and choosing their latches for both circuit tools.
#include "tools/circuit/front_end.h"

#include <algorithm>
#include <cstdio>

#include "core/fault.h"
#include "tools/circuit/aiger.h"
#include "tools/circuit/bench.h"
#include "tools/circuit/verilog.h"
#include "tools/gen/rng.h"
#include "tools/problem/option_value.h"

namespace {

// The index of the latch named or numbered tok, or -1.
int find_latch(const Netlist& net, const std::string& tok) {
  // Labels such as l3 for nameless latches are matched in the first lookup, so only a bare number
  // is left for the second.
  int named = latch_labelled(net, tok);
  return named >= 0 ? named : latch_numbered(net, tok);
}

// N latches with a reset value, drawn with the seed.
std::vector<int> drawn_latches(const Netlist& net, const std::string& count, uint64_t seed) {
  // Holds latch indices, while the sample below draws positions in this list, hence the lookup
  // through resettable[k]. If latches 0, 2 and 5 have reset values, a drawn position 1 means latch
  // 2.
  std::vector<int> resettable;
  for (size_t i = 0; i < net.latches.size(); i++)
    if (net.signals[net.latches[i]].reset >= 0) resettable.push_back((int)i);
  int n = parse_number<int>("targets", count, 0, (int)resettable.size());
  std::vector<int> chosen;
  Rng rng(seed);
  for (int k : rng.sample((int)resettable.size(), n)) chosen.push_back(resettable[k]);
  return chosen;
}

}  // namespace

bool is_aiger(const std::string& path) {
  // The length test keeps the subtraction from wrapping on short paths, and a file called just
  // .aag does not count. Case matters.
  for (const char* ext : {".aag", ".aig"})
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ext) == 0) return true;
  return false;
}

Netlist read_circuit(const std::string& path, const std::string& top) {
  // Verilog comes first because its reader alone takes top; past this line a given top is an
  // error.
  if (is_verilog(path)) return read_verilog(path, top);
  if (!top.empty()) throw OptionError("--top names the top module of a Verilog design (.v or .sv), not of " + path);
  Netlist net = is_aiger(path) ? read_aiger(path) : read_bench(path);
  if (net.skipped_justice + net.skipped_fairness > 0)
    fprintf(stderr, "note: %s: %llu justice propert%s and %llu fairness constraint%s left out (only safety matters here)\n",
            path.c_str(), (unsigned long long)net.skipped_justice, net.skipped_justice == 1 ? "y" : "ies",
            (unsigned long long)net.skipped_fairness, net.skipped_fairness == 1 ? "" : "s");
  return net;
}

bool is_and_inverter(const std::string& path) { return is_aiger(path) || is_verilog(path); }

std::vector<int> latch_list(const Netlist& net, const std::string& option, const std::string& list,
                            bool need_reset) {
  std::vector<int> out;
  size_t start = 0;
  while (start <= list.size()) {
    // After the last comma find gives npos, which min cuts to the list's size, so start ends up
    // past it and the loop stops. Uncut, npos + 1 would wrap to 0 and the loop would never end.
    size_t comma = std::min(list.find(',', start), list.size());
    std::string tok = list.substr(start, comma - start);
    start = comma + 1;
    int found = find_latch(net, tok);
    if (found < 0) throw OptionError("--" + option + ": no latch is named or numbered '" + tok + "'");
    // unroll rejects such a target too, but knows only its index; here the message can quote the
    // option and the user's own text.
    if (need_reset && net.signals[net.latches[found]].reset < 0)
      throw OptionError("--" + option + ": latch '" + tok + "' is uninitialised, so it has no reset clause");
    // Compares indices, not text, so "l3,3" gives one entry when latch 3 is nameless and no latch
    // is called 3.
    if (std::find(out.begin(), out.end(), found) == out.end()) out.push_back(found);
  }
  return out;
}

UnrollOptions unroll_options(const Netlist& net, const CircuitOptions& o) {
  if (o.targets && o.latches) throw OptionError("--targets and --latches exclude each other");
  UnrollOptions u;
  u.frames = o.frames;
  // Parsed even when nothing is drawn, so a bad seed is reported with --latches as well.
  uint64_t seed = o.seed ? parse_number<uint64_t>("seed", *o.seed, 0, UINT64_MAX) : 1;
  // An unset target_latches means every latch with a reset value, whereas --targets 0 sets an
  // empty list, meaning none.
  if (o.latches)
    u.target_latches = latch_list(net, "latches", *o.latches, true);
  else if (o.targets && *o.targets != "all")
    u.target_latches = drawn_latches(net, *o.targets, seed);
  if (o.free_latches) u.free_latches = latch_list(net, "free-latches", *o.free_latches, false);
  u.free_last_inputs = o.free_inputs;
  u.free_last_outputs = o.free_outputs;
  u.cone = !o.keep_all;
  return u;
}

void save_unrolling(const std::string& root, const Unrolling& u, const std::string& comment) {
  write_problem(root, u.problem, comment);
  write_map(root + ".map", u.map);
}

std::string cone_summary(const Unrolling& u, bool keep_all) {
  if (keep_all) return "whole unrolling kept (--keep-all)";
  const Problem& p = u.problem;
  // u.problem is already cut to the cone, so its own sizes are the kept counts; all_vars and
  // all_clauses also count what was left out.
  std::string text = strprintf("cone of influence: %d of %d variables and %zu of %zu clauses kept", p.num_vars,
                               u.all_vars, p.clauses.size(), u.all_clauses);
  size_t out = u.targets_outside.size();
  if (out > 0) text += strprintf("; %zu target%s outside it, redundant, left out", out, out == 1 ? "" : "s");
  return text;
}
