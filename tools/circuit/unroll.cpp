// Unrolling a netlist into time frames, with the Tseitin encoding of every gate.
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tools/circuit/cone.h"
#include "tools/circuit/netlist.h"

namespace {

using Kind = Netlist::Kind;

class Unroller {
 public:
  Unroller(const Netlist& net, int frames) : net_(net), frames_(frames), n_(net.num_signals()) {}

  Unrolling run(const UnrollOptions& opts) {
    number_variables(opts);
    add_resets(opts.target_latches);
    for (int f = 0; f < frames_; f++) {
      for (int s = 0; s < n_; s++) {
        counting_ = !number_[f * n_ + s];
        encode(f, s);
      }
      counting_ = false;
      for (int s : net_.constraints) emit({var(f, s)});
      for (size_t i = 0; i < net_.latches.size(); i++) {
        counting_ = !kept_state(f + 1, i);
        gate_and(state_var(f + 1, i), {var(f, next_state(i))});
      }
      counting_ = false;
    }
    choose_free(opts);
    Unrolling u;
    u.problem = std::move(p_);
    u.map = std::move(map_);
    u.all_vars = frames_ * n_ + (int)net_.latches.size() + all_fresh_;
    u.all_clauses = all_clauses_;
    u.targets_outside = std::move(targets_outside_);
    return u;
  }

 private:
  // Numbers the signals of each frame and the latches after the last, in that order, all of
  // them or those in the cone.
  void number_variables(const UnrollOptions& opts) {
    Cone cone;
    if (opts.cone) cone = cone_of_influence(net_, opts);
    number_.assign((size_t)frames_ * n_, 0);
    after_last_.assign(net_.latches.size(), 0);
    int next = 0;
    for (int f = 0; f < frames_; f++)
      for (int s = 0; s < n_; s++)
        if (!opts.cone || cone.in_frame[f][s]) number_[(size_t)f * n_ + s] = ++next;
    for (size_t i = 0; i < net_.latches.size(); i++)
      if (!opts.cone || cone.after_last[i]) after_last_[i] = ++next;
    p_.num_vars = next;
  }

  // While counting_, clauses are only counted (they lie outside the cone), and variables take
  // the whole unrolling's numbers, so that repeated and complementary literals are told apart
  // as they would be there.
  int var(int frame, int s) const {
    size_t k = (size_t)frame * n_ + s;
    return counting_ ? (int)k + 1 : number_[k];
  }
  int next_state(size_t latch) const { return net_.signals[net_.latches[latch]].ins[0]; }
  // The variable of latch i at the start of a frame; frame == frames_ is after the last.
  int state_var(int frame, size_t i) const {
    if (frame < frames_) return var(frame, net_.latches[i]);
    return counting_ ? frames_ * n_ + (int)i + 1 : after_last_[i];
  }
  bool kept_state(int frame, size_t i) const {
    return frame < frames_ ? number_[(size_t)frame * n_ + net_.latches[i]] != 0 : after_last_[i] != 0;
  }
  // A fresh variable of an XOR chain.
  int fresh() {
    all_fresh_++;
    return counting_ ? frames_ * n_ + (int)net_.latches.size() + all_fresh_ : ++p_.num_vars;
  }

  // Stores a clause without repeated literals (counts it while counting_); a clause with
  // complementary ones is dropped.
  void emit(const std::vector<int>& lits) {
    std::vector<int> c;
    for (int l : lits) {
      if (std::find(c.begin(), c.end(), -l) != c.end()) return;
      if (std::find(c.begin(), c.end(), l) == c.end()) c.push_back(l);
    }
    all_clauses_++;
    if (!counting_) p_.clauses.push_back(c);
  }

  // out <-> AND(ins), where out and ins are literals (so NAND, OR and NOR are this with
  // negations); AND of nothing is true.
  void gate_and(int out, const std::vector<int>& ins) {
    std::vector<int> wide{out};
    for (int a : ins) {
      emit({-out, a});
      wide.push_back(-a);
    }
    emit(wide);
  }

  // out <-> XOR(ins) as a chain of two-input XORs through fresh variables.
  void gate_xor(int out, const std::vector<int>& ins) {
    if (ins.size() < 2) {
      gate_and(ins.empty() ? -out : out, ins);
      return;
    }
    int acc = ins[0];
    for (size_t i = 1; i < ins.size(); i++) {
      int t = i + 1 == ins.size() ? out : fresh();
      int b = ins[i];
      emit({-t, acc, b});
      emit({-t, -acc, -b});
      emit({t, -acc, b});
      emit({t, acc, -b});
      acc = t;
    }
  }

  void encode(int f, int s) {
    const Netlist::Signal& sig = net_.signals[s];
    int o = var(f, s);
    std::vector<int> ins, negs;
    for (int in : sig.ins) {
      ins.push_back(var(f, in));
      negs.push_back(-var(f, in));
    }
    switch (sig.kind) {
      case Kind::Input: case Kind::Latch: break;
      case Kind::Const0: gate_and(-o, {}); break;
      case Kind::Const1: gate_and(o, {}); break;
      case Kind::And: case Kind::Buf: gate_and(o, ins); break;
      case Kind::Nand: case Kind::Not: gate_and(-o, ins); break;
      case Kind::Or: gate_and(-o, negs); break;
      case Kind::Nor: gate_and(o, negs); break;
      case Kind::Xor: gate_xor(o, ins); break;
      case Kind::Xnor: gate_xor(-o, ins); break;
    }
  }

  // The reset unit clauses of frame 0, first in the clause list; the chosen ones are targets.
  void add_resets(const std::optional<std::vector<int>>& chosen) {
    std::vector<char> is_target = chosen_latches(chosen, "target");
    for (size_t i = 0; i < net_.latches.size(); i++)
      if (is_target[i] && chosen && net_.signals[net_.latches[i]].reset < 0)
        throw std::invalid_argument("target latch " + std::to_string(i) + " has no reset value");
    for (size_t i = 0; i < net_.latches.size(); i++) {
      int reset = net_.signals[net_.latches[i]].reset;
      if (reset < 0) continue;
      counting_ = !kept_state(0, i);
      if (is_target[i] && counting_) targets_outside_.push_back((int)i);
      if (is_target[i] && !counting_) p_.targets.push_back((int)p_.clauses.size());
      emit({reset ? var(0, net_.latches[i]) : -var(0, net_.latches[i])});
    }
    counting_ = false;
  }

  // By latch index: whether the list names it (every latch when there is no list).
  std::vector<char> chosen_latches(const std::optional<std::vector<int>>& list, const std::string& what) const {
    std::vector<char> chosen(net_.latches.size(), !list);
    for (int i : list.value_or(std::vector<int>{})) {
      if (i < 0 || (size_t)i >= net_.latches.size())
        throw std::invalid_argument(what + " latch " + std::to_string(i) + " is outside 0 to " +
                                    std::to_string((int)net_.latches.size() - 1));
      chosen[i] = 1;
    }
    return chosen;
  }

  // The free variables, ascending, and a map entry for each: the chosen latches after the
  // last frame, then the last frame's inputs and outputs when asked; a variable that two of
  // them share keeps the first.
  void choose_free(const UnrollOptions& opts) {
    using Of = MapEntry::Of;
    std::vector<MapEntry> fv;
    std::vector<char> free_latch = chosen_latches(opts.free_latches, "free");
    for (size_t i = 0; i < net_.latches.size(); i++)
      if (free_latch[i]) fv.push_back({state_var(frames_, i), Of::Latch, (int)i, net_.signals[net_.latches[i]].name});
    if (opts.free_last_inputs)
      for (size_t k = 0; k < net_.inputs.size(); k++)
        fv.push_back({var(frames_ - 1, net_.inputs[k]), Of::Input, (int)k, net_.signals[net_.inputs[k]].name});
    if (opts.free_last_outputs)
      for (size_t k = 0; k < net_.outputs.size(); k++)
        fv.push_back({var(frames_ - 1, net_.outputs[k]), Of::Output, (int)k, output_name(k)});
    std::stable_sort(fv.begin(), fv.end(), [](auto& a, auto& b) { return a.var < b.var; });
    for (MapEntry& f : fv)
      if (p_.free_vars.empty() || p_.free_vars.back() != f.var) {
        p_.free_vars.push_back(f.var);
        map_.push_back(std::move(f));
      }
  }

  std::string output_name(size_t k) const { return k < net_.output_names.size() ? net_.output_names[k] : ""; }

  const Netlist& net_;
  int frames_, n_;
  Problem p_;
  std::vector<MapEntry> map_;
  std::vector<int> number_;      // by frame * n_ + signal: its variable, 0 when left out
  std::vector<int> after_last_;  // by latch: its variable after the last frame, 0 when left out
  bool counting_ = false;        // the clauses being made lie outside the cone
  int all_fresh_ = 0;            // fresh variables of the whole unrolling
  size_t all_clauses_ = 0;       // clauses of the whole unrolling
  std::vector<int> targets_outside_;
};

void check_arity(const Netlist& net, int s) {
  const Netlist::Signal& sig = net.signals[s];
  auto bad = [&](const std::string& what) {
    throw std::invalid_argument("signal " + std::to_string(s) + " ('" + sig.name + "') " + what);
  };
  for (int in : sig.ins)
    if (in < 0 || in >= net.num_signals()) bad("reads the signal " + std::to_string(in) + ", which does not exist");
  bool one = sig.kind == Kind::Latch || sig.kind == Kind::Not || sig.kind == Kind::Buf;
  bool none = sig.kind == Kind::Input || sig.kind == Kind::Const0 || sig.kind == Kind::Const1;
  if (one && sig.ins.size() != 1) bad("needs exactly one input");
  if (none && !sig.ins.empty()) bad("has inputs but is no gate");
}

// Throws std::invalid_argument when the netlist breaks its own rules.
void validate(const Netlist& net) {
  for (int s = 0; s < net.num_signals(); s++) check_arity(net, s);
  for (const std::vector<int>* list : {&net.inputs, &net.latches, &net.outputs, &net.constraints})
    for (int s : *list)
      if (s < 0 || s >= net.num_signals()) throw std::invalid_argument("the port list names the signal " + std::to_string(s) + ", which does not exist");
  std::vector<char> listed(net.num_signals(), 0);
  for (int s : net.latches) {
    if (net.signals[s].kind != Kind::Latch || listed[s])
      throw std::invalid_argument("signal " + std::to_string(s) + " is listed as a latch but is none, or twice");
    listed[s] = 1;
  }
  for (int s = 0; s < net.num_signals(); s++)
    if (net.signals[s].kind == Kind::Latch && !listed[s])
      throw std::invalid_argument("latch signal " + std::to_string(s) + " is missing from the latch list");
}

}  // namespace

Unrolling unroll(const Netlist& net, const UnrollOptions& opts) {
  if (opts.frames < 1) throw std::invalid_argument("the number of frames must be at least 1");
  validate(net);
  return Unroller(net, opts.frames).run(opts);
}
