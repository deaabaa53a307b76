// The largest inductive subset of a set of state properties, by iterative weakening.
#include "tools/aig/inductive.h"

#include <cadical.hpp>

#include <cstdlib>
#include <stdexcept>

namespace {

// One transition of an and-gate circuit in a solver: a variable for each input, latch and
// and-gate of the current step; not-gates are negated literals. The circuit's constraints
// hold in the current step. A latch's next value is the
// literal of its next-state signal, so both states read off the same variables.
class Step {
 public:
  Step(const Netlist& net, CaDiCaL::Solver& s);
  int now(int lit) const { return lit > 0 ? latch_now(lit - 1) : -latch_now(-lit - 1); }
  int next(int lit) const { return lit > 0 ? latch_next(lit - 1) : -latch_next(-lit - 1); }
  int fresh() { return ++vars_; }

 private:
  int latch_now(int i) const { return var_[net_.latches[i]]; }
  int latch_next(int i) const { return lit(net_.signals[net_.latches[i]].ins.at(0)); }
  int lit(int signal) const;

  const Netlist& net_;
  std::vector<int> var_;  // by signal: its variable, 0 for not-gates
  int vars_ = 0;
};

Step::Step(const Netlist& net, CaDiCaL::Solver& s) : net_(net), var_(net.num_signals(), 0) {
  using Kind = Netlist::Kind;
  int one = fresh();
  s.add(one), s.add(0);
  for (int i = 0; i < net.num_signals(); i++) {
    Kind k = net.signals[i].kind;
    if (k == Kind::Const0 || k == Kind::Const1)
      var_[i] = k == Kind::Const1 ? one : -one;
    else if (k == Kind::Input || k == Kind::Latch || k == Kind::And)
      var_[i] = fresh();
    else if (k != Kind::Not)
      throw std::logic_error("the transition encoding takes and-gate circuits only");
  }
  for (int i = 0; i < net.num_signals(); i++) {
    if (net.signals[i].kind != Kind::And) continue;
    int g = var_[i], a = lit(net.signals[i].ins.at(0)), b = lit(net.signals[i].ins.at(1));
    s.add(-g), s.add(a), s.add(0);
    s.add(-g), s.add(b), s.add(0);
    s.add(g), s.add(-a), s.add(-b), s.add(0);
  }
  for (int c : net.constraints) s.add(lit(c)), s.add(0);
  s.reserve(vars_);  // inputs that feed nothing are variables too
}

// The literal of a signal: its variable, negated once for every not-gate in front of it.
int Step::lit(int signal) const {
  int sign = 1;
  while (net_.signals[signal].kind == Netlist::Kind::Not) {
    sign = -sign;
    signal = net_.signals[signal].ins.at(0);
  }
  return sign * var_[signal];
}

// Whether some initial state falsifies the clause.
bool fails_initially(CaDiCaL::Solver& s, const Step& step, const Netlist& net, const StateClause& c) {
  for (size_t i = 0; i < net.latches.size(); i++) {
    int reset = net.signals[net.latches[i]].reset;
    if (reset >= 0) s.assume(step.now(reset ? (int)i + 1 : -(int)i - 1));
  }
  for (int l : c) s.assume(-step.now(l));
  return s.solve() == 10;
}

}  // namespace

std::vector<Verdict> largest_inductive(const Netlist& net, const std::vector<StateClause>& clauses) {
  CaDiCaL::Solver s;
  Step step(net, s);
  std::vector<Verdict> verdict(clauses.size(), Verdict::Invariant);
  std::vector<int> act(clauses.size(), 0);  // activation literal of each clause still kept
  for (size_t j = 0; j < clauses.size(); j++) {
    if (fails_initially(s, step, net, clauses[j])) {
      verdict[j] = Verdict::NotInitial;
      continue;
    }
    act[j] = step.fresh();
    s.add(-act[j]);
    for (int l : clauses[j]) s.add(step.now(l));
    s.add(0);
  }
  // Each kept clause must hold after a transition from any state where all kept clauses
  // hold. A counterexample drops every kept clause that its next state breaks; repeat
  // until no kept clause can be broken.
  for (bool dropped = true; dropped;) {
    dropped = false;
    for (size_t j = 0; j < clauses.size(); j++) {
      if (verdict[j] != Verdict::Invariant) continue;
      for (size_t k = 0; k < clauses.size(); k++)
        if (verdict[k] == Verdict::Invariant) s.assume(act[k]);
      for (int l : clauses[j]) s.assume(-step.next(l));
      if (s.solve() != 10) continue;
      for (size_t k = 0; k < clauses.size(); k++) {
        if (verdict[k] != Verdict::Invariant) continue;
        bool holds = false;
        for (int l : clauses[k]) holds = holds || s.val(step.next(l)) > 0;
        if (!holds) verdict[k] = Verdict::NotPreserved, dropped = true;
      }
    }
  }
  return verdict;
}
