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

// The clauses' gate definitions, taken in clause order, and the function of every gate
// substituted: the literal o is the AND of the literals ¬m of a clause (o ∨ m1 ∨ ... ∨ mn)
// whose binary clauses (¬o ∨ ¬mi) are all there, a unit clause (o) is o ≡ true. A gate's
// variable is quantified and no gate taken earlier reads it, so the gates form no cycle and
// ∃v[(v ↔ f) ∧ R] = R[v := f] takes the definition's clauses out exactly.
class Gates {
 public:
  Gates(BddKernel& k, const std::vector<LITS>& clauses, const std::vector<char>& is_free)
      : k_(k), clauses_(clauses), is_free_(is_free), fn_(is_free.size()), defined_(is_free.size(), 0),
        read_(is_free.size(), 0), used_(clauses.size(), 0) {
    for (size_t i = 0; i < clauses.size(); i++)
      if (clauses[i].size() == 2) binary_.emplace(key(clauses[i][0], clauses[i][1]), i);
    for (size_t i = 0; i < clauses.size(); i++) take_definition(i);
  }

  bool used(size_t clause) const { return used_[clause]; }  // a clause of a substituted gate
  bdd literal(int l) {  // the function of a literal
    int v = std::abs(l);
    bdd f = defined_[v] ? fn_[v] : bdd_ithvar(k_.slot_for(v));
    return l > 0 ? f : !f;
  }

 private:
  static uint64_t key(int a, int b) {
    if (a > b) std::swap(a, b);
    return ((uint64_t)(uint32_t)a << 32) | (uint32_t)b;
  }
  void take_definition(size_t i);

  BddKernel& k_;
  const std::vector<LITS>& clauses_;
  const std::vector<char>& is_free_;
  std::vector<bdd> fn_;          // by variable: its function, when defined_
  std::vector<char> defined_;    // by variable: substituted by fn_
  std::vector<char> read_;       // by variable: an input of a substituted gate
  std::vector<char> used_;       // by clause
  std::unordered_map<uint64_t, size_t> binary_;  // the binary clauses by their literals
  std::vector<size_t> parts_;
};

void Gates::take_definition(size_t i) {
  LITS c = clauses_[i];
  if (used_[i]) return;
  for (int o : c) {
    int v = std::abs(o);
    if (is_free_[v] || defined_[v] || read_[v]) continue;
    parts_.clear();
    bool gate = true;
    for (int m : c) {
      if (m == o) continue;
      auto b = binary_.find(key(-o, -m));
      if (b == binary_.end() || used_[b->second]) {
        gate = false;
        break;
      }
      parts_.push_back(b->second);
    }
    if (!gate) continue;
    bdd f = bddtrue;
    for (int m : c)
      if (m != o) f &= literal(-m);
    if (bdd_nodecount(f) > kFunctionNodes) continue;
    fn_[v] = o > 0 ? f : !f;
    defined_[v] = 1;
    for (int m : c) read_[std::abs(m)] = 1;
    used_[i] = 1;
    for (size_t p : parts_) used_[p] = 1;
    return;
  }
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
