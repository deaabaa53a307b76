// The AIGER writer: variables numbered inputs, latches, then and-gates in fan-in order.
#include "tools/aig/export.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

using Kind = Netlist::Kind;
typedef uint64_t Lit;  // 2 * variable, plus 1 when negated

struct AndGate {
  Lit lhs, rhs0, rhs1;  // rhs0 >= rhs1
};

// The circuit's and-inverter graph in AIGER numbering. An uninitialised latch L becomes a
// latch reset to 0 whose value is read through a multiplexer: a fresh input in the first
// step, L afterwards, told by one more latch, "initialised", reset to 0 and then 1. So every
// model checker reads the same initial states, whether or not it handles uninitialised
// latches (some take them as 0).
class AigBuilder {
 public:
  explicit AigBuilder(const Netlist& net);
  // The value of latch i in the current state.
  Lit latch_value(size_t i) const { return lit_[net_.latches[i]]; }
  Lit signal(int s) const { return lit_[s]; }
  // A new and-gate over two literals that exist; returns its literal.
  Lit add_and(Lit a, Lit b);
  // The literal that is true when the state violates the clause.
  Lit violation(const StateClause& clause);
  uint64_t max_var() const { return next_var_ - 1; }
  const std::vector<AndGate>& ands() const { return ands_; }

  struct LatchOut {
    Lit lit, next;
    int reset;  // 0 or 1
    std::string name;
  };
  std::vector<std::string> input_names;  // of the inputs 2, 4, ...: the circuit's, then the first values
  std::vector<LatchOut> latches;         // the circuit's, then "initialised" when there is any

 private:
  void add_initialisation();
  void define_gates();
  Lit resolve(int s) const;

  const Netlist& net_;
  std::vector<Lit> lit_;  // by signal; kUnset until known
  std::vector<AndGate> ands_;
  uint64_t next_var_ = 1;
  static constexpr Lit kUnset = UINT64_MAX;
};

AigBuilder::AigBuilder(const Netlist& net) : net_(net), lit_(net.num_signals(), kUnset) {
  for (int s = 0; s < net.num_signals(); s++) {
    Kind k = net.signals[s].kind;
    if (k == Kind::Const0 || k == Kind::Const1) lit_[s] = k == Kind::Const1;
    if (k != Kind::Input && k != Kind::Latch && k != Kind::Const0 && k != Kind::Const1 && k != Kind::And &&
        k != Kind::Not)
      throw std::invalid_argument("the AIGER writer takes and-inverter circuits only");
  }
  add_initialisation();
  define_gates();
  for (size_t i = 0; i < net.latches.size(); i++) latches[i].next = lit_[net.signals[net.latches[i]].ins.at(0)];
}

// Numbers the inputs, the first values of the uninitialised latches, the latches and
// "initialised", and makes the multiplexers.
void AigBuilder::add_initialisation() {
  std::vector<size_t> uninit;
  for (size_t i = 0; i < net_.latches.size(); i++)
    if (net_.signals[net_.latches[i]].reset < 0) uninit.push_back(i);
  for (int s : net_.inputs) {
    lit_[s] = 2 * next_var_++;
    input_names.push_back(net_.signals[s].name);
  }
  std::vector<Lit> first;
  for (size_t i : uninit) {
    first.push_back(2 * next_var_++);
    const std::string& name = net_.signals[net_.latches[i]].name;
    input_names.push_back("first value of " + (name.empty() ? "l" + std::to_string(i) : name));
  }
  for (int s : net_.latches) {
    latches.push_back({2 * next_var_++, 0, std::max(net_.signals[s].reset, 0), net_.signals[s].name});
    lit_[s] = latches.back().lit;
  }
  if (uninit.empty()) return;
  Lit started = 2 * next_var_++;
  latches.push_back({started, 1, 0, "initialised"});
  for (size_t k = 0; k < uninit.size(); k++) {
    Lit& value = lit_[net_.latches[uninit[k]]];
    // started ? value : first, as !(!(started & value) & !(!started & first))
    value = add_and(add_and(started, value) ^ 1, add_and(started ^ 1, first[k]) ^ 1) ^ 1;
  }
}

// The literal of signal s once its fan-ins are known, or kUnset.
Lit AigBuilder::resolve(int s) const {
  const Netlist::Signal& sig = net_.signals[s];
  if (sig.kind == Kind::Not) return lit_[sig.ins.at(0)] == kUnset ? kUnset : lit_[sig.ins[0]] ^ 1;
  return lit_[s];
}

// Gives every and- and not-gate its literal, fan-ins first: an iterative depth-first search
// from each gate; a gate met again while it waits for its fan-ins closes a cycle.
void AigBuilder::define_gates() {
  std::vector<char> waiting(net_.num_signals(), 0);
  for (int root = 0; root < net_.num_signals(); root++) {
    std::vector<int> stack{root};
    while (!stack.empty()) {
      int s = stack.back();
      if (lit_[s] != kUnset) {
        stack.pop_back();
        continue;
      }
      const Netlist::Signal& sig = net_.signals[s];
      size_t pending = stack.size();
      for (int in : sig.ins)
        if (lit_[in] == kUnset) stack.push_back(in);
      if (stack.size() > pending) {
        if (waiting[s]) throw std::invalid_argument("cycle through the gate of signal " + std::to_string(s));
        waiting[s] = 1;
        continue;
      }
      stack.pop_back();
      if (sig.kind == Kind::Not)
        lit_[s] = resolve(s);
      else
        lit_[s] = add_and(lit_[sig.ins.at(0)], lit_[sig.ins.at(1)]);
    }
  }
}

Lit AigBuilder::add_and(Lit a, Lit b) {
  Lit lhs = 2 * next_var_++;
  ands_.push_back({lhs, a > b ? a : b, a > b ? b : a});
  return lhs;
}

Lit AigBuilder::violation(const StateClause& clause) {
  Lit bad = 1;
  for (int l : clause) {
    Lit falsified = latch_value((size_t)abs(l) - 1) ^ (l > 0 ? 1 : 0);
    bad = bad == 1 ? falsified : add_and(bad, falsified);
  }
  return bad;
}

// 7 bits a byte, low bits first, the top bit set on every byte but the last.
void put_delta(std::string& out, uint64_t x) {
  while (x >= 0x80) {
    out += (char)(0x80 | (x & 0x7f));
    x >>= 7;
  }
  out += (char)x;
}

}  // namespace

std::string aiger_with_properties(const Netlist& net, const std::vector<NamedClause>& props, bool binary,
                                  const std::vector<std::string>& comments) {
  AigBuilder aig(net);
  std::vector<Lit> bad;
  for (const NamedClause& p : props) {
    for (int l : p.clause)
      if (l == 0 || (size_t)abs(l) > net.latches.size())
        throw std::invalid_argument("clause '" + p.text + "' names a latch the circuit does not have");
    bad.push_back(aig.violation(p.clause));
  }
  auto num = [](uint64_t n) { return std::to_string(n); };
  std::string out = std::string(binary ? "aig " : "aag ") + num(aig.max_var()) + " " + num(aig.input_names.size()) +
                    " " + num(aig.latches.size()) + " 0 " + num(aig.ands().size()) + " " + num(bad.size()) + " " +
                    num(net.constraints.size()) + "\n";
  if (!binary)
    for (size_t i = 0; i < aig.input_names.size(); i++) out += num(2 * (i + 1)) + "\n";
  for (const AigBuilder::LatchOut& l : aig.latches) {
    if (!binary) out += num(l.lit) + " ";
    out += num(l.next) + (l.reset ? " 1\n" : "\n");
  }
  for (Lit b : bad) out += num(b) + "\n";
  for (int c : net.constraints) out += num(aig.signal(c)) + "\n";
  for (const AndGate& a : aig.ands())
    if (binary) {
      put_delta(out, a.lhs - a.rhs0);
      put_delta(out, a.rhs0 - a.rhs1);
    } else {
      out += num(a.lhs) + " " + num(a.rhs0) + " " + num(a.rhs1) + "\n";
    }
  for (size_t i = 0; i < aig.input_names.size(); i++)
    if (!aig.input_names[i].empty()) out += "i" + num(i) + " " + aig.input_names[i] + "\n";
  for (size_t i = 0; i < aig.latches.size(); i++)
    if (!aig.latches[i].name.empty()) out += "l" + num(i) + " " + aig.latches[i].name + "\n";
  for (size_t k = 0; k < props.size(); k++) out += "b" + num(k) + " violates " + props[k].text + "\n";
  out += "c\n";
  for (const std::string& line : comments) out += line + "\n";
  return out;
}
