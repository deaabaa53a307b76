// Unrolling a netlist into time frames, with the Tseitin encoding of every gate.
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tools/circuit/netlist.h"

namespace {

using Kind = Netlist::Kind;

class Unroller {
 public:
  Unroller(const Netlist& net, int frames) : net_(net), frames_(frames) {
    p_.num_vars = frames * net.num_signals() + (int)net.latches.size();
  }

  UnrolledProblem run(const UnrollOptions& opts) {
    add_resets(opts.target_latches);
    for (int f = 0; f < frames_; f++) {
      for (int s = 0; s < net_.num_signals(); s++) encode(f, s);
      for (size_t i = 0; i < net_.latches.size(); i++)
        gate_and(state_var(f + 1, i), {var(f, next_state(i))});
    }
    choose_free(opts);
    return std::move(p_);
  }

 private:
  int var(int frame, int s) const { return frame * net_.num_signals() + s + 1; }
  int next_state(size_t latch) const { return net_.signals[net_.latches[latch]].ins[0]; }
  // The variable of latch i at the start of a frame; frame == frames_ is after the last.
  int state_var(int frame, size_t i) const {
    return frame < frames_ ? var(frame, net_.latches[i]) : frames_ * net_.num_signals() + (int)i + 1;
  }

  // Stores a clause without repeated literals; a clause with complementary ones is dropped.
  void emit(const std::vector<int>& lits) {
    std::vector<int> c;
    for (int l : lits) {
      if (std::find(c.begin(), c.end(), -l) != c.end()) return;
      if (std::find(c.begin(), c.end(), l) == c.end()) c.push_back(l);
    }
    p_.clauses.push_back(std::move(c));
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
      int t = i + 1 == ins.size() ? out : ++p_.num_vars;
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
  void add_resets(const std::vector<int>& chosen) {
    std::vector<char> is_target(net_.latches.size(), chosen.empty());
    for (int i : chosen) {
      if (i < 0 || (size_t)i >= net_.latches.size())
        throw std::invalid_argument("target latch " + std::to_string(i) + " is outside 0 to " +
                                    std::to_string((int)net_.latches.size() - 1));
      if (net_.signals[net_.latches[i]].reset < 0)
        throw std::invalid_argument("target latch " + std::to_string(i) + " has no reset value");
      is_target[i] = 1;
    }
    for (size_t i = 0; i < net_.latches.size(); i++) {
      int reset = net_.signals[net_.latches[i]].reset;
      if (reset < 0) continue;
      if (is_target[i]) p_.targets.push_back((int)p_.clauses.size());
      emit({reset ? var(0, net_.latches[i]) : -var(0, net_.latches[i])});
    }
  }

  void choose_free(const UnrollOptions& opts) {
    std::vector<UnrolledProblem::FreeVar> fv;
    for (size_t i = 0; i < net_.latches.size(); i++) fv.push_back({state_var(frames_, i), (int)i});
    if (opts.free_last_inputs)
      for (int s : net_.inputs) fv.push_back({var(frames_ - 1, s), -1});
    if (opts.free_last_outputs)
      for (int s : net_.outputs) fv.push_back({var(frames_ - 1, s), -1});
    std::stable_sort(fv.begin(), fv.end(), [](auto& a, auto& b) { return a.var < b.var; });
    for (const UnrolledProblem::FreeVar& f : fv)
      if (p_.free_vars.empty() || p_.free_vars.back() != f.var) {
        p_.free_vars.push_back(f.var);
        p_.free_map.push_back(f);
      }
  }

  const Netlist& net_;
  int frames_;
  UnrolledProblem p_;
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
  for (const std::vector<int>* list : {&net.inputs, &net.latches, &net.outputs})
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

UnrolledProblem unroll(const Netlist& net, const UnrollOptions& opts) {
  if (opts.frames < 1) throw std::invalid_argument("the number of frames must be at least 1");
  validate(net);
  return Unroller(net, opts.frames).run(opts);
}
