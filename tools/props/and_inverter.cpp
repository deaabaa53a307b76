// Rewriting a netlist's gates into and- and not-gates.
#include "tools/props/and_inverter.h"

#include <stdexcept>

namespace {

using Kind = Netlist::Kind;

// Copies a netlist depth first, with done_ mapping each old signal to its new one. A Rewriter
// serves a single run, since run appends to new_, and it only refers to the old netlist, which
// must outlive it.
class Rewriter {
 public:
  explicit Rewriter(const Netlist& net) : old_(net), done_(net.num_signals(), -1), busy_(net.num_signals(), 0) {}

  Netlist run() {
    // Inputs and latches first, so that they keep their places in the lists.
    for (int s : old_.inputs) done_[s] = add({old_.signals[s].name, Kind::Input, {}, 0});
    for (int s : old_.latches) done_[s] = add({old_.signals[s].name, Kind::Latch, {}, old_.signals[s].reset});
    // Also visits gates that no output needs, so a loop among those throws too. The recursion ends
    // at latches, which are already in done_, so feedback through a latch is no loop.
    for (int s = 0; s < old_.num_signals(); s++) signal(s);
    for (int s : old_.inputs) new_.inputs.push_back(done_[s]);
    for (int s : old_.latches) {
      new_.latches.push_back(done_[s]);
      // Set last, as a latch may feed the very gates that compute its input.
      new_.signals[done_[s]].ins = {done_[old_.signals[s].ins.at(0)]};
    }
    for (int s : old_.outputs) new_.outputs.push_back(done_[s]);
    new_.output_names = old_.output_names;
    for (int s : old_.constraints) new_.constraints.push_back(done_[s]);
    new_.skipped_justice = old_.skipped_justice;
    new_.skipped_fairness = old_.skipped_fairness;
    return new_;
  }

 private:
  int add(Netlist::Signal sig) {
    new_.signals.push_back(std::move(sig));
    return new_.num_signals() - 1;
  }
  int neg(int s) { return add({"", Kind::Not, {s}, 0}); }
  int and2(int a, int b) { return add({"", Kind::And, {a, b}, 0}); }
  int or2(int a, int b) { return neg(and2(neg(a), neg(b))); }
  int xor2(int a, int b) { return or2(and2(a, neg(b)), and2(neg(a), b)); }

  // The new signal of old signal s, made once its fan-ins are.
  int signal(int s) {
    if (done_[s] >= 0) return done_[s];
    // With g = And(a, h) and h = Not(g), signal(g) marks g, goes on to h and meets g again still
    // marked.
    if (busy_[s]) throw std::invalid_argument("a loop of gates through signal '" + old_.signals[s].name + "'");
    busy_[s] = 1;
    const Netlist::Signal& g = old_.signals[s];
    std::vector<int> ins;
    for (int i : g.ins) ins.push_back(signal(i));
    int out = -1;
    // Folds from the left: a Nand of a, b, c becomes not(and(and(a, b), c)), negated once at the
    // end because Nand itself does not chain. A single input comes back unchanged; with none, at
    // throws.
    auto chain = [&](int (Rewriter::*op)(int, int)) {
      int acc = ins.at(0);
      for (size_t k = 1; k < ins.size(); k++) acc = (this->*op)(acc, ins[k]);
      return acc;
    };
    switch (g.kind) {
      case Kind::Const0: case Kind::Const1: out = add({"", g.kind, {}, 0}); break;
      case Kind::And: out = chain(&Rewriter::and2); break;
      case Kind::Nand: out = neg(chain(&Rewriter::and2)); break;
      case Kind::Or: out = chain(&Rewriter::or2); break;
      case Kind::Nor: out = neg(chain(&Rewriter::or2)); break;
      case Kind::Xor: out = chain(&Rewriter::xor2); break;
      case Kind::Xnor: out = neg(chain(&Rewriter::xor2)); break;
      case Kind::Not: out = neg(ins.at(0)); break;
      case Kind::Buf: out = ins.at(0); break;
      // Reached only by a signal of these kinds that is missing from the inputs or latches list.
      case Kind::Input: case Kind::Latch: throw std::logic_error("inputs and latches are made first");
    }
    busy_[s] = 0;
    return done_[s] = out;
  }

  const Netlist& old_;
  Netlist new_;
  std::vector<int> done_;   // by old signal: its new signal, -1 until made
  std::vector<char> busy_;  // by old signal: being made (a loop when met again)
};

}  // namespace

Netlist to_and_inverter(const Netlist& net) { return Rewriter(net).run(); }
