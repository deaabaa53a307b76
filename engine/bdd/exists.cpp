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
  // The last BDD whose support holds each slot; the quantified ones die there.
  std::vector<std::vector<int>> supports(rel.size());
  std::unordered_map<int, size_t> last;
  for (size_t i = 0; i < rel.size(); i++) {
    supports[i] = support_slots(rel[i]);
    for (int s : supports[i]) last[s] = i;
  }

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
        if (last[s] == c && !is_free[k.var_of(s)]) dying.push_back(s);
    bdd cube = bdd_makeset(dying.data(), (int)dying.size());
    product = bdd_appex(product, cluster, bddop_and, cube);
    i = j;
  }
  // Every quantified variable is gone from every live BDD: their slots go back.
  for (LITS c : clauses)
    for (int l : c)
      if (!is_free[std::abs(l)] && k.slot_of(std::abs(l)) >= 0) k.release(std::abs(l));
  return product;
}
