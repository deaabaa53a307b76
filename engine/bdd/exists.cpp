// ∃X[clauses] by clustered conjunction with early quantification (see exists.h).
#include "engine/bdd/exists.h"

#include <algorithm>
#include <cstdlib>

namespace {

const int kClusterNodes = 2000;  // a cluster is closed once its BDD has this many nodes
const size_t kClusterClauses = 256;

}  // namespace

bdd exists_cnf(BddKernel& k, const std::vector<LITS>& clauses, const std::vector<char>& is_free) {
  // The last clause that mentions each variable.
  std::vector<size_t> last(is_free.size(), 0);
  for (size_t i = 0; i < clauses.size(); i++)
    for (int l : clauses[i]) last[std::abs(l)] = i;

  bdd product = bddtrue;
  std::vector<int> dying;  // CNF variables quantified with the current cluster
  std::vector<int> slots;
  for (size_t i = 0; i < clauses.size() && product != bddfalse;) {
    k.poll();
    bdd cluster = bddtrue;
    size_t j = i;
    do {
      cluster &= clause_bdd(k, clauses[j++]);
    } while (j < clauses.size() && j - i < kClusterClauses && bdd_nodecount(cluster) < kClusterNodes);
    dying.clear();
    slots.clear();
    for (size_t c = i; c < j; c++)
      for (int l : clauses[c]) {
        int v = std::abs(l);
        if (is_free[v] || last[v] >= j || last[v] != c) continue;  // each variable once, at its last clause
        dying.push_back(v);
      }
    std::sort(dying.begin(), dying.end());
    dying.erase(std::unique(dying.begin(), dying.end()), dying.end());
    for (int v : dying) slots.push_back(k.slot_of(v));
    bdd cube = bdd_makeset(slots.data(), (int)slots.size());
    product = bdd_appex(product, cluster, bddop_and, cube);
    for (int v : dying) k.release(v);
    i = j;
  }
  return product;
}
