#include "engine/subspace_cut.h"

#include <climits>
#include <cstdlib>

namespace {

// A flow network in compressed form: the arcs of node u are first[u] to first[u+1]-1, and
// arc a's reverse is a ^ 1 (arcs are made in pairs).
class Network {
 public:
  explicit Network(int nodes) : nodes_(nodes) {}
  void arc(int from, int to, int cap) {
    from_.push_back(from), to_.push_back(to), cap_.push_back(cap);
    from_.push_back(to), to_.push_back(from), cap_.push_back(0);
  }
  void finish() {
    first_.assign(nodes_ + 1, 0);
    for (int f : from_) first_[f + 1]++;
    for (int u = 0; u < nodes_; u++) first_[u + 1] += first_[u];
    std::vector<int> next(first_.begin(), first_.end() - 1);
    order_.resize(from_.size());
    for (size_t a = 0; a < from_.size(); a++) order_[next[from_[a]]++] = (int)a;
  }
  // One augmenting path from s to t by breadth-first search: its bottleneck (0: none).
  // reached then marks the nodes the search reached.
  int augment(int s, int t) {
    reached.assign(nodes_, 0);
    std::vector<int> via(nodes_, -1), queue{s};
    reached[s] = 1;
    for (size_t i = 0; i < queue.size() && !reached[t]; i++)
      for (int j = first_[queue[i]]; j < first_[queue[i] + 1]; j++) {
        int a = order_[j];
        if (cap_[a] == 0 || reached[to_[a]]) continue;
        reached[to_[a]] = 1;
        via[to_[a]] = a;
        queue.push_back(to_[a]);
      }
    if (!reached[t]) return 0;
    int bottleneck = INT_MAX;
    for (int u = t; u != s; u = from_[via[u]]) bottleneck = std::min(bottleneck, cap_[via[u]]);
    if (bottleneck == INT_MAX) return INT_MAX;
    for (int u = t; u != s; u = from_[via[u]]) cap_[via[u]] -= bottleneck, cap_[via[u] ^ 1] += bottleneck;
    return bottleneck;
  }
  std::vector<char> reached;

 private:
  int nodes_;
  std::vector<int> from_, to_, cap_, first_, order_;
};

}  // namespace

// Variable v has the nodes 2(v-1) (in) and 2(v-1)+1 (out), joined by an arc of capacity 1
// unless v is a target's or a free variable; clause k is node 2n+k, joined to its variables
// both ways. A set of variables whose unit arcs the minimum cut crosses separates the source
// (every target's variable) from the sink (every free variable).
Cut separating_cut(const ClauseList& clauses, const std::vector<int>& targets, const std::vector<char>& quant_flags,
                   int num_vars, size_t max_size) {
  Cut cut;
  int n = num_vars > 0 ? num_vars : 0, m = (int)clauses.size();
  int source = 2 * n + m, sink = source + 1;
  Network net(sink + 1);
  std::vector<char> in_target(n + 1, 0);
  for (int k : targets)
    for (int l : clauses[k]) {
      if (quant_flags[std::abs(l) - 1] == 0) return cut;
      in_target[std::abs(l)] = 1;
    }
  for (int v = 1; v <= n; v++) {
    bool free = quant_flags[v - 1] == 0;
    net.arc(2 * (v - 1), 2 * (v - 1) + 1, in_target[v] || free ? INT_MAX : 1);
    if (in_target[v]) net.arc(source, 2 * (v - 1), INT_MAX);
    if (free) net.arc(2 * (v - 1) + 1, sink, INT_MAX);
  }
  for (int k = 0; k < m; k++)
    for (int l : clauses[k]) {
      net.arc(2 * (std::abs(l) - 1) + 1, 2 * n + k, INT_MAX);
      net.arc(2 * n + k, 2 * (std::abs(l) - 1), INT_MAX);
    }
  net.finish();
  size_t flow = 0;
  for (;;) {
    int b = net.augment(source, sink);
    if (b == 0) break;
    flow += (size_t)b;
    if (b == INT_MAX || flow > max_size) return cut;
  }
  if (flow == 0) {
    cut.kind = Cut::Kind::Separated;
    return cut;
  }
  for (int v = 1; v <= n; v++)
    if (net.reached[2 * (v - 1)] && !net.reached[2 * (v - 1) + 1]) cut.vars.push_back(v);
  cut.kind = Cut::Kind::Found;
  return cut;
}
