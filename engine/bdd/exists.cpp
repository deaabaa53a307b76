// ∃X[clauses] by gate substitution, then clustered conjunction with early quantification
// (see exists.h).
#include "engine/bdd/exists.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

namespace {

const int kFunctionNodes = 3000;  // a gate whose function is larger stays a variable of its own
const int kClusterNodes = 5000;   // a cluster is closed once its BDD has this many nodes
const size_t kClusterClauses = 512;
// The elimination schedule is weighed against the linear one up to this many clauses left after
// substitution: each of its steps looks at every part.
const size_t kEliminationParts = 1000;

// The clauses' gate definitions and the function of every gate substituted: the literal o is
// the AND of the literals ¬m of a clause (o ∨ m1 ∨ ... ∨ mn) whose binary clauses (¬o ∨ ¬mi)
// are all there, a unit clause (o) is o ≡ true; the first such clause of a quantified variable
// defines it. A gate is built after the gates it reads, whatever the clause order (a netlist's
// clauses may read a gate before they define it), so every function is over the variables that
// stay (free, undefined, too large, or on a cycle of definitions); then
// ∃D[∧(d ↔ f_d) ∧ R] = R[D := f] takes the definitions' clauses out exactly.
class Gates {
 public:
  Gates(BddKernel& k, const std::vector<LITS>& clauses, const std::vector<char>& is_free);

  bool used(size_t clause) const { return used_[clause]; }  // a clause of a substituted gate
  bdd literal(int l) {  // the function of a literal
    int v = std::abs(l);
    bdd f = state_[v] == State::Defined ? fn_[v] : bdd_ithvar(k_.slot_for(v));
    return l > 0 ? f : !f;
  }

 private:
  enum class State : char { Open, Building, Defined, Kept };

  static uint64_t key(int a, int b) {
    if (a > b) std::swap(a, b);
    return ((uint64_t)(uint32_t)a << 32) | (uint32_t)b;
  }
  bool binaries_of(int o, LITS c, std::vector<size_t>* parts) const;
  void build(int v);
  void finish(int v);

  BddKernel& k_;
  const std::vector<LITS>& clauses_;
  std::vector<int> out_;         // by variable: the output literal of its defining clause, 0 none
  std::vector<size_t> def_;      // by variable: that clause
  std::vector<State> state_;     // by variable
  std::vector<char> cyclic_;     // by variable: read while it was being built
  std::vector<bdd> fn_;          // by variable: its function, when Defined
  std::vector<char> used_;       // by clause
  std::unordered_map<uint64_t, size_t> binary_;  // the binary clauses by their literals
  std::vector<size_t> parts_;
};

Gates::Gates(BddKernel& k, const std::vector<LITS>& clauses, const std::vector<char>& is_free)
    : k_(k), clauses_(clauses), out_(is_free.size(), 0), def_(is_free.size(), 0), state_(is_free.size(), State::Open),
      cyclic_(is_free.size(), 0), fn_(is_free.size()), used_(clauses.size(), 0) {
  for (size_t i = 0; i < clauses.size(); i++)
    if (clauses[i].size() == 2) binary_.emplace(key(clauses[i][0], clauses[i][1]), i);
  for (size_t i = 0; i < clauses.size(); i++)
    for (int o : clauses[i]) {
      int v = std::abs(o);
      if (!is_free[v] && out_[v] == 0 && binaries_of(o, clauses[i], nullptr)) {
        out_[v] = o;
        def_[v] = i;
      }
    }
  for (size_t v = 1; v < out_.size(); v++)
    if (out_[v] != 0 && state_[v] == State::Open) build((int)v);
}

// Whether the binary clauses (¬o ∨ ¬m) of every other literal m of c are there and unused;
// their positions go to parts.
bool Gates::binaries_of(int o, LITS c, std::vector<size_t>* parts) const {
  if (parts) parts->clear();
  for (int m : c) {
    if (m == o) continue;
    auto b = binary_.find(key(-o, -m));
    if (b == binary_.end() || used_[b->second]) return false;
    if (parts) parts->push_back(b->second);
  }
  return true;
}

// Builds v's function after those of the gates it reads, depth first with a stack of its own
// (a netlist's gates may be thousands deep). A gate met again while it is being built is on a
// cycle: it is read as a variable, and so it stays one.
void Gates::build(int v) {
  std::vector<std::pair<int, size_t>> stack{{v, 0}};  // a gate and the next literal to look at
  state_[v] = State::Building;
  while (!stack.empty()) {
    auto& [u, next] = stack.back();
    LITS c = clauses_[def_[u]];
    if (next < c.size()) {
      int w = std::abs(c[next++]);
      if (w == u) continue;
      if (state_[w] == State::Building) cyclic_[w] = 1;
      if (state_[w] == State::Open && out_[w] != 0) {
        state_[w] = State::Building;
        stack.push_back({w, 0});
      }
      continue;
    }
    int done = u;
    stack.pop_back();
    finish(done);
  }
}

// Every gate that u reads is built or stays a variable: u's function, unless it is on a cycle,
// passes kFunctionNodes, or its clauses went to another gate meanwhile.
void Gates::finish(int u) {
  k_.poll();
  int o = out_[u];
  LITS c = clauses_[def_[u]];
  state_[u] = State::Kept;
  if (cyclic_[u] || used_[def_[u]] || !binaries_of(o, c, &parts_)) return;
  bdd f = bddtrue;
  for (int m : c)
    if (m != o) f &= literal(-m);
  if (bdd_nodecount(f) > kFunctionNodes) return;
  fn_[u] = o > 0 ? f : !f;
  state_[u] = State::Defined;
  used_[def_[u]] = 1;
  for (size_t p : parts_) used_[p] = 1;
}

// The slots of a BDD's support, by a walk over its nodes (BuDDy's bdd_support keeps a table
// across kernels that a restarted kernel must not reach).
std::vector<int> support_slots(const bdd& f) {
  std::vector<int> slots;
  std::unordered_set<int> seen_nodes, seen_slots;
  std::vector<bdd> todo{f};
  while (!todo.empty()) {
    bdd n = todo.back();
    todo.pop_back();
    if (n == bddtrue || n == bddfalse || !seen_nodes.insert(n.id()).second) continue;
    if (seen_slots.insert(bdd_var(n)).second) slots.push_back(bdd_var(n));
    todo.push_back(bdd_low(n));
    todo.push_back(bdd_high(n));
  }
  return slots;
}

// The most variables that the product of the linear schedule holds at once: those the parts up
// to a point mention, but the quantified ones whose last part came before it.
size_t linear_width(const std::vector<std::vector<int>>& supports, const std::vector<size_t>& last,
                    const std::vector<char>& quantified) {
  size_t live = 0, widest = 0;
  std::vector<char> seen(quantified.size(), 0);
  for (size_t i = 0; i < supports.size(); i++) {
    for (int s : supports[i])
      if (!seen[s]) seen[s] = 1, live++;
    widest = std::max(widest, live);
    for (int s : supports[i])
      if (quantified[s] && last[s] == i) live--;
  }
  return widest;
}

// The parts of the elimination schedule: BDDs whose conjunction, once the quantified variables
// that no live part mentions are taken out, is the result; each with its support and size.
struct Parts {
  std::vector<bdd> fn;
  std::vector<std::vector<int>> support;
  std::vector<int> nodes;
  std::vector<char> alive;
  std::vector<std::vector<size_t>> of_slot;  // by slot: the parts that mention it, dead ones too

  explicit Parts(size_t slots) : of_slot(slots) {}
  void add(bdd f, std::vector<int> sup, int n) {
    for (int s : sup) of_slot[s].push_back(fn.size());
    fn.push_back(std::move(f));
    support.push_back(std::move(sup));
    nodes.push_back(n);
    alive.push_back(1);
  }
  void kill(size_t i) {
    alive[i] = 0;
    fn[i] = bddtrue;
  }
  std::vector<size_t> alive_of(int s) const {
    std::vector<size_t> out;
    for (size_t i : of_slot[s])
      if (alive[i]) out.push_back(i);
    return out;
  }
  // The quantified slots that the parts mine mention and no other live part does.
  std::vector<int> local_to(const std::vector<size_t>& mine, const std::vector<char>& quantified) const {
    std::vector<int> local;
    std::unordered_set<int> seen;
    for (size_t i : mine)
      for (int s : support[i]) {
        if (!quantified[s] || !seen.insert(s).second) continue;
        bool elsewhere = false;
        for (size_t j : of_slot[s])
          if (alive[j] && std::find(mine.begin(), mine.end(), j) == mine.end()) elsewhere = true;
        if (!elsewhere) local.push_back(s);
      }
    return local;
  }
  // The quantified slot to take out next, -1 when none is left: the one whose live parts are
  // the smallest, in nodes (by_nodes) or in the union of their supports.
  int cheapest(const std::vector<int>& slots, bool by_nodes) const {
    int best = -1;
    double best_cost = 0;
    std::unordered_set<int> joint;
    for (int s : slots) {
      std::vector<size_t> mine = alive_of(s);
      if (mine.empty()) continue;
      double cost = 0;
      joint.clear();
      for (size_t i : mine)
        if (by_nodes) cost += nodes[i];
        else joint.insert(support[i].begin(), support[i].end());
      if (!by_nodes) cost = (double)joint.size();
      if (best < 0 || cost < best_cost) best = s, best_cost = cost;
    }
    return best;
  }
};

// The most variables that one step of the elimination schedule holds, simulated on the
// supports alone: each step takes out the slot whose parts' supports have the smallest union.
size_t elimination_width(const std::vector<std::vector<int>>& supports, const std::vector<int>& slots,
                         const std::vector<char>& quantified) {
  Parts parts(quantified.size());
  for (const std::vector<int>& s : supports) parts.add(bddtrue, s, 0);
  size_t widest = 0;
  for (int x; (x = parts.cheapest(slots, false)) >= 0;) {
    std::vector<size_t> mine = parts.alive_of(x);
    std::vector<int> local = parts.local_to(mine, quantified);
    std::unordered_set<int> joint;
    for (size_t i : mine) joint.insert(parts.support[i].begin(), parts.support[i].end());
    widest = std::max(widest, joint.size());
    for (int s : local) joint.erase(s);
    for (size_t i : mine) parts.kill(i);
    parts.add(bddtrue, std::vector<int>(joint.begin(), joint.end()), 0);
  }
  return widest;
}

// The elimination schedule. It takes out one quantified variable after another, the one whose
// parts are smallest in nodes, by conjoining the parts that mention it (the smallest first) with
// one and-exists over every quantified variable that no other part mentions. A part over free
// variables only goes into care, the conjunction of such parts, which is a factor of the
// result: every new part is simplified within care (Coudert and Madre's restrict, which
// keeps its values where care holds), which leaves the result the same and prunes the parts
// of assignments that care rules out.
bdd eliminate(BddKernel& k, std::vector<bdd>& rel, std::vector<std::vector<int>>& supports, const std::vector<int>& slots,
              const std::vector<char>& quantified) {
  bdd care = bddtrue;
  auto free_only = [&](const std::vector<int>& sup) {
    return std::none_of(sup.begin(), sup.end(), [&](int s) { return quantified[s]; });
  };
  Parts parts(quantified.size());
  for (size_t i = 0; i < rel.size(); i++)
    if (free_only(supports[i])) care &= rel[i];
    else parts.add(rel[i], std::move(supports[i]), bdd_nodecount(rel[i]));
  rel.clear();
  for (int x; care != bddfalse && (x = parts.cheapest(slots, true)) >= 0;) {
    k.poll();
    std::vector<size_t> mine = parts.alive_of(x);
    std::vector<int> local = parts.local_to(mine, quantified);
    std::sort(mine.begin(), mine.end(), [&](size_t a, size_t b) { return parts.nodes[a] < parts.nodes[b]; });
    bdd product = bddtrue;
    for (size_t j = 0; j + 1 < mine.size(); j++) product &= parts.fn[mine[j]];
    bdd r = bdd_appex(product, parts.fn[mine.back()], bddop_and, bdd_makeset(local.data(), (int)local.size()));
    product = bddtrue;
    for (size_t i : mine) parts.kill(i);
    r = bdd_simplify(r, care);
    if (r == bddfalse) return bddfalse;
    std::vector<int> sup = support_slots(r);
    if (free_only(sup)) care &= r;
    else parts.add(r, std::move(sup), bdd_nodecount(r));
  }
  for (size_t i = 0; i < parts.fn.size() && care != bddfalse; i++)
    if (parts.alive[i]) {  // only parts without quantified variables are left
      k.poll();
      care &= parts.fn[i];
    }
  return care;
}

// The linear schedule: the parts in their order, grouped into clusters of consecutive ones,
// each conjoined to the product with one and-exists over the quantified variables that no later
// part mentions.
bdd conjoin_in_order(BddKernel& k, std::vector<bdd>& rel, const std::vector<std::vector<int>>& supports,
                     const std::vector<size_t>& last, const std::vector<char>& quantified) {
  bdd product = bddtrue;
  std::vector<int> dying;  // slots quantified with the current cluster
  for (size_t i = 0; i < rel.size() && product != bddfalse;) {
    k.poll();
    bdd cluster = bddtrue;
    size_t j = i;
    do {
      cluster &= rel[j];
      rel[j] = bddtrue;
      j++;
    } while (j < rel.size() && j - i < kClusterClauses && bdd_nodecount(cluster) < kClusterNodes);
    dying.clear();
    for (size_t c = i; c < j; c++)
      for (int s : supports[c])
        if (last[s] == c && quantified[s]) dying.push_back(s);
    product = bdd_appex(product, cluster, bddop_and, bdd_makeset(dying.data(), (int)dying.size()));
    i = j;
  }
  return product;
}

}  // namespace

bdd exists_cnf(BddKernel& k, const std::vector<LITS>& clauses, const std::vector<char>& is_free) {
  // The clauses left after substitution, as BDDs over the variables left.
  std::vector<bdd> rel;
  {
    Gates gates(k, clauses, is_free);
    for (size_t i = 0; i < clauses.size(); i++) {
      if (gates.used(i)) continue;
      k.poll();
      bdd c = bddfalse;
      for (int l : clauses[i]) c |= gates.literal(l);
      if (c == bddfalse) return bddfalse;
      if (c != bddtrue) rel.push_back(c);
    }
  }
  // Each BDD's support, the quantified slots among them, and the last BDD that mentions each
  // slot (a quantified one dies there in the linear schedule).
  std::vector<std::vector<int>> supports(rel.size());
  std::vector<size_t> last(bdd_varnum(), 0);
  std::vector<char> quantified(bdd_varnum(), 0), seen(bdd_varnum(), 0);  // by slot
  std::vector<int> slots;  // the quantified slots in use
  for (size_t i = 0; i < rel.size(); i++) {
    supports[i] = support_slots(rel[i]);
    for (int s : supports[i]) {
      if (!seen[s] && !is_free[k.var_of(s)]) slots.push_back(s), quantified[s] = 1;
      seen[s] = 1;
      last[s] = i;
    }
  }
  bool by_elimination = rel.size() <= kEliminationParts &&
                        elimination_width(supports, slots, quantified) < linear_width(supports, last, quantified);
  bdd result = by_elimination ? eliminate(k, rel, supports, slots, quantified)
                              : conjoin_in_order(k, rel, supports, last, quantified);
  // Every quantified variable is gone from every live BDD: their slots go back.
  for (LITS c : clauses)
    for (int l : c)
      if (!is_free[std::abs(l)] && k.slot_of(std::abs(l)) >= 0) k.release(std::abs(l));
  return result;
}
