#include "engine/subspace/cut.h"

#include <climits>
#include <cstdlib>

namespace {

// A flow network in compressed form: the arcs of node u are first[u] to first[u+1]-1, and
// arc a's reverse is a ^ 1 (arcs are made in pairs).
class Network {
 public:
  explicit Network(int nodes) : nodes_(nodes) {}
  // Adds an arc and its reverse; returns the arc's index.
  int arc(int from, int to, int cap) {
    from_.push_back(from), to_.push_back(to), cap_.push_back(cap);
    from_.push_back(to), to_.push_back(from), cap_.push_back(0);
    return (int)from_.size() - 2;
  }
  // Gives arc a unbounded capacity, whatever flows through it.
  void open(int a) { cap_[a] = INT_MAX; }
  void finish() {
    first_.assign(nodes_ + 1, 0);
    for (int f : from_) first_[f + 1]++;
    for (int u = 0; u < nodes_; u++) first_[u + 1] += first_[u];
    std::vector<int> next(first_.begin(), first_.end() - 1);
    order_.resize(from_.size());
    for (size_t a = 0; a < from_.size(); a++) order_[next[from_[a]]++] = (int)a;
  }
  // One phase of Dinic's algorithm: the shortest augmenting paths from s to t, as many as
  // fit side by side, found by depth-first search in the breadth-first levels. Returns the
  // flow they add (0: no path is left; INT_MAX: a path of unbounded arcs only). reached then
  // marks the nodes the breadth-first search reached.
  int augment(int s, int t) {
    if (!levels(s, t)) return 0;
    next_.assign(first_.begin(), first_.end() - 1);
    std::vector<int> path;  // the arcs from s to u
    int u = s, added = 0;
    for (;;) {
      if (u == t) {
        int bottleneck = INT_MAX;
        for (int a : path) bottleneck = std::min(bottleneck, cap_[a]);
        // Finite flow is at most one unit per node, so a larger bottleneck is a path of
        // unbounded arcs only (some of them carrying flow already).
        if (bottleneck > nodes_) return INT_MAX;
        for (int a : path) cap_[a] -= bottleneck, cap_[a ^ 1] += bottleneck;
        added += bottleneck;
        path.clear();
        u = s;
        continue;
      }
      int& j = next_[u];
      while (j < first_[u + 1] && !(cap_[order_[j]] > 0 && level_[to_[order_[j]]] == level_[u] + 1)) j++;
      if (j < first_[u + 1]) {
        path.push_back(order_[j]);
        u = to_[order_[j]];
        continue;
      }
      if (u == s) return added;
      level_[u] = -1;  // a dead end for the rest of the phase
      u = from_[path.back()];
      path.pop_back();
      next_[u]++;
    }
  }
  std::vector<char> reached;

 private:
  // The breadth-first levels from s over the arcs with capacity left; true when t has one.
  bool levels(int s, int t) {
    reached.assign(nodes_, 0);
    level_.assign(nodes_, -1);
    queue_.assign(1, s);
    level_[s] = 0;
    reached[s] = 1;
    for (size_t i = 0; i < queue_.size(); i++) {
      if (reached[t] && level_[queue_[i]] >= level_[t]) break;  // no shortest path goes on from here
      for (int j = first_[queue_[i]]; j < first_[queue_[i] + 1]; j++) {
        int a = order_[j], v = to_[a];
        if (cap_[a] == 0 || reached[v]) continue;
        reached[v] = 1;
        level_[v] = level_[queue_[i]] + 1;
        queue_.push_back(v);
      }
    }
    return reached[t];
  }

  int nodes_;
  std::vector<int> from_, to_, cap_, first_, order_;
  std::vector<int> level_, queue_, next_;  // scratch of augment
};

// The network of the cut search. Variable v has the nodes 2(v-1) (in) and 2(v-1)+1 (out),
// joined by an arc of capacity 1 unless v is a target's or a free variable; clause k is node
// 2n+k, joined to its variables both ways. A set of variables whose unit arcs the minimum cut
// crosses separates the source (every target's variable) from the sink (every free variable).
// Each variable also has an arc from the source, closed (capacity 0) until the variable joins
// the source side, which moves the next cut past it.
class CutSearch {
 public:
  CutSearch(const DNF& clauses, const std::vector<int>& targets, const std::vector<char>& quant_flags, int num_vars)
      : n_(num_vars > 0 ? num_vars : 0), source_(2 * n_ + (int)clauses.size()), sink_(source_ + 1), net_(sink_ + 1) {
    std::vector<char> in_target(n_ + 1, 0);
    for (int k : targets)
      for (int l : clauses[k]) {
        if (quant_flags[std::abs(l) - 1] == 0) touches_free_ = true;
        in_target[std::abs(l)] = 1;
      }
    through_.assign(n_ + 1, -1);
    opener_.assign(n_ + 1, -1);
    for (int v = 1; v <= n_; v++) {
      bool free = quant_flags[v - 1] == 0;
      through_[v] = net_.arc(2 * (v - 1), 2 * (v - 1) + 1, in_target[v] || free ? INT_MAX : 1);
      opener_[v] = net_.arc(source_, 2 * (v - 1), in_target[v] ? INT_MAX : 0);
      if (free) net_.arc(2 * (v - 1) + 1, sink_, INT_MAX);
    }
    for (int k = 0; k < (int)clauses.size(); k++)
      for (int l : clauses[k]) {
        net_.arc(2 * (std::abs(l) - 1) + 1, 2 * n_ + k, INT_MAX);
        net_.arc(2 * n_ + k, 2 * (std::abs(l) - 1), INT_MAX);
      }
    net_.finish();
  }

  // The cut nearest the source side, of at most max_size variables beyond the flow so far.
  Cut next(size_t max_size) {
    Cut cut;
    if (touches_free_) return cut;
    for (;;) {
      int b = net_.augment(source_, sink_);
      if (b == 0) break;
      flow_ += (size_t)b;
      if (b == INT_MAX || flow_ > max_size) return cut;
    }
    if (flow_ == 0) {
      cut.kind = Cut::Kind::Separated;
      return cut;
    }
    for (int v = 1; v <= n_; v++)
      if (net_.reached[2 * (v - 1)] && !net_.reached[2 * (v - 1) + 1]) cut.vars.push_back(v);
    cut.kind = cut.vars.empty() ? Cut::Kind::None : Cut::Kind::Found;
    return cut;
  }

  // Puts the cut's variables on the source side, so that the next cut lies beyond them.
  void pass(const Cut& cut) {
    for (int v : cut.vars) {
      net_.open(through_[v]);
      net_.open(opener_[v]);
    }
  }

 private:
  int n_, source_, sink_;
  Network net_;
  std::vector<int> through_, opener_;  // by variable: its in-out arc and its arc from the source
  bool touches_free_ = false;          // a target holds a free variable
  size_t flow_ = 0;
};

}  // namespace

Cut separating_cut(const DNF& clauses, const std::vector<int>& targets, const std::vector<char>& quant_flags,
                   int num_vars, size_t max_size) {
  return CutSearch(clauses, targets, quant_flags, num_vars).next(max_size);
}

std::vector<Cut> cut_chain(const DNF& clauses, const std::vector<int>& targets, const std::vector<char>& quant_flags,
                           int num_vars, size_t max_size, size_t max_cuts) {
  CutSearch search(clauses, targets, quant_flags, num_vars);
  std::vector<Cut> chain;
  while (chain.size() < max_cuts) {
    Cut cut = search.next(max_size);
    if (cut.kind != Cut::Kind::Found) break;
    search.pass(cut);
    chain.push_back(std::move(cut));
  }
  return chain;
}
