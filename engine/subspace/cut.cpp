#include "engine/subspace/cut.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/record.h"

namespace {

// A search asks its caller's keep_going once every this many steps (arcs or clause literals
// looked at).
const uint64_t kPollSteps = 1u << 14;
// A search (a whole chain) takes at most this many steps per literal of the formula, and at
// least kMinBudget: past them it ends as if no further cut existed. The cuts far from the
// targets of a large formula would take a maximum flow of hundreds of paths over all of it,
// which costs many times the reading of the formula, for cuts that matter least.
const uint64_t kStepsPerLiteral = 2;
const uint64_t kMinBudget = 1u << 23;
// The first ball holds about this many variables; each further round's kGrowth times more.
const size_t kFirstBall = 1024;
const size_t kGrowth = 4;

// The steps of a search against its budget, and the caller's check, asked every kPollSteps
// steps; once either said stop, stopped() stays true (and exhausted() tells which).
class Poll {
 public:
  Poll(const std::function<bool()>& keep_going, uint64_t budget) : keep_going_(keep_going), budget_(budget) {}
  // Counts n steps; true once the search must end.
  bool charge(uint64_t n) {
    steps_ += n;
    if (steps_ < next_check_) return stopped_;
    next_check_ = steps_ + kPollSteps;
    if (steps_ > budget_) exhausted_ = true;
    if (!stopped_ && keep_going_) stopped_ = !keep_going_();
    return stopped();
  }
  bool stopped() const { return stopped_ || exhausted_; }
  bool exhausted() const { return exhausted_ && !stopped_; }

 private:
  const std::function<bool()>& keep_going_;
  uint64_t budget_;
  uint64_t steps_ = 0, next_check_ = kPollSteps;
  bool stopped_ = false;    // keep_going said stop
  bool exhausted_ = false;  // the budget is spent
};

// What augment returns when the caller's check stopped it.
const int kStopped = -1;

// The flow network of a ball (see CutSearch): nodes 2i and 2i+1 for the ball's variable i (in
// and out), then one node per clause, then the source and the sink. The arcs between
// variables, source and sink are given: in two passes over the same arcs in the same order,
// count() for each, then place() for each. The arcs between variables and clauses are
// implied by the clauses' variables: each incidence k (clause j, variable at place s) stands
// for the unbounded arcs out_s -> C_j (flow 2k) and C_j -> in_s (flow 2k+1) and their
// reverses, and keeps only the two flows. Every node lists its arcs in the order they would
// have been made: the given ones first, then for a variable its incidences in clause order,
// and for a clause, literal by literal, the reverse of out_s -> C_j and then C_j -> in_s. The
// searches meet them in that order, each the arc at a place of its tail's list.
class Network {
 public:
  // The places of the clauses' variables, clause after clause (clause j's from starts[j] to
  // starts[j+1]-1).
  Network(int vars, const std::vector<int>& slots, const std::vector<size_t>& starts, Poll& poll)
      : clauses_(2 * vars), nodes_(2 * vars + (int)starts.size() + 1), poll_(poll), slots_(slots),
        starts_(starts), first_(nodes_ + 1, 0), var_first_(vars + 1, 0), flow_(2 * slots.size(), 0) {
    for (int s : slots) var_first_[s + 1]++;
    for (int i = 0; i < vars; i++) var_first_[i + 1] += var_first_[i];
    incidence_.resize(slots.size()), incidence_clause_.resize(slots.size());
    std::vector<size_t> at(var_first_.begin(), var_first_.end() - 1);
    for (size_t j = 0; j + 1 < starts.size(); j++)
      for (size_t k = starts[j]; k < starts[j + 1]; k++) {
        size_t i = at[slots[k]]++;
        incidence_[i] = (int)k, incidence_clause_[i] = (int)j;
      }
  }
  int source() const { return nodes_ - 2; }
  int sink() const { return nodes_ - 1; }
  // The first pass: a given arc from from to to, and its reverse.
  void count(int from, int to) { first_[from + 1]++, first_[to + 1]++; }
  // Between the passes.
  void start_placing() {
    for (int u = 0; u < nodes_; u++) first_[u + 1] += first_[u];
    next_.assign(first_.begin(), first_.end() - 1);
    to_.resize(first_[nodes_]), cap_.resize(first_[nodes_]), rev_.resize(first_[nodes_]);
  }
  // The second pass: the arcs of count() in the same order, each with its capacity (its
  // reverse has none).
  void place(int from, int to, int cap) {
    int a = next_[from]++, r = next_[to]++;
    to_[a] = to, cap_[a] = cap, rev_[a] = r;
    to_[r] = from, cap_[r] = 0, rev_[r] = a;
  }
  // One phase of Dinic's algorithm: the shortest augmenting paths from s to t, as many as
  // fit side by side, found by depth-first search in the breadth-first levels. Returns the
  // flow they add (0: no path is left; INT_MAX: a path of unbounded arcs only; kStopped: the
  // caller's check said stop). reached then marks the nodes the breadth-first search reached.
  int augment(int s, int t) {
    if (!levels(s, t)) return poll_.stopped() ? kStopped : 0;
    next_.assign(nodes_, 0);
    path_.clear(), tails_.clear();
    int u = s, added = 0;
    for (;;) {
      if (poll_.charge(1)) return kStopped;
      if (u == t) {
        int bottleneck = INT_MAX;
        for (const Arc& arc : path_) bottleneck = std::min(bottleneck, arc.residual);
        // Finite flow is at most one unit per node, so a larger bottleneck is a path of
        // unbounded arcs only (some of them carrying flow already).
        if (bottleneck > nodes_) return INT_MAX;
        for (const Arc& arc : path_) push(arc.handle, bottleneck);
        added += bottleneck;
        path_.clear(), tails_.clear();
        u = s;
        continue;
      }
      int& j = next_[u];
      int from = j, end = degree(u);
      Arc arc;
      for (; j < end; j++) {
        arc = arc_at(u, j);
        if (arc.residual > 0 && level_[arc.head] == level_[u] + 1) break;
      }
      poll_.charge((uint64_t)(j - from));
      if (j < end) {
        path_.push_back(arc), tails_.push_back(u);
        u = arc.head;
        continue;
      }
      if (u == s) return added;
      level_[u] = -1;  // a dead end for the rest of the phase
      u = tails_.back();
      path_.pop_back(), tails_.pop_back();
      next_[u]++;
    }
  }
  std::vector<char> reached;

 private:
  // An arc as a search meets it: where it leads, its capacity left, and how to push flow on
  // it: a given arc's place, or for flow f the number of given arcs + 2f (the unbounded arc)
  // or + 2f + 1 (its reverse).
  struct Arc {
    int head = 0, residual = 0;
    int64_t handle = 0;
  };
  Arc unbounded(int head, size_t f) const { return Arc{head, INT_MAX - flow_[f], (int64_t)(to_.size() + 2 * f)}; }
  Arc reverse(int head, size_t f) const { return Arc{head, flow_[f], (int64_t)(to_.size() + 2 * f + 1)}; }

  int degree(int u) const {
    int given = first_[u + 1] - first_[u];
    if (u < clauses_) return given + (int)(var_first_[u / 2 + 1] - var_first_[u / 2]);
    if (u < source()) return given + 2 * (int)(starts_[u - clauses_ + 1] - starts_[u - clauses_]);
    return given;
  }
  // The arc at place p of node u's list.
  Arc arc_at(int u, int p) const {
    int given = first_[u + 1] - first_[u];
    if (p < given) {
      int a = first_[u] + p;
      return Arc{to_[a], cap_[a], a};
    }
    p -= given;
    if (u < clauses_) {
      size_t i = var_first_[u / 2] + (size_t)p, k = (size_t)incidence_[i];
      int clause = clauses_ + incidence_clause_[i];
      return u % 2 == 0 ? reverse(clause, 2 * k + 1) : unbounded(clause, 2 * k);
    }
    size_t k = starts_[u - clauses_] + (size_t)(p / 2);
    int s = slots_[k];
    return p % 2 == 0 ? reverse(2 * s + 1, 2 * k) : unbounded(2 * s, 2 * k + 1);
  }
  void push(int64_t h, int b) {
    if (h < (int64_t)to_.size()) {
      cap_[h] -= b, cap_[rev_[h]] += b;
      return;
    }
    int64_t x = h - (int64_t)to_.size();
    flow_[x / 2] += x % 2 ? -b : b;
  }

  // The breadth-first levels from s over the arcs with capacity left; true when t has one
  // (false too when the caller's check said stop). Only the nodes the last phase reached
  // need their marks cleared.
  bool levels(int s, int t) {
    if (reached.empty()) reached.assign(nodes_, 0), level_.assign(nodes_, -1);
    for (int v : queue_) reached[v] = 0, level_[v] = -1;
    queue_.assign(1, s);
    level_[s] = 0;
    reached[s] = 1;
    for (size_t i = 0; i < queue_.size(); i++) {
      int u = queue_[i], end = degree(u);
      if (poll_.charge((uint64_t)end + 1)) return false;
      if (reached[t] && level_[u] >= level_[t]) break;  // no shortest path goes on from here
      for (int p = 0; p < end; p++) {
        Arc arc = arc_at(u, p);
        if (arc.residual == 0 || reached[arc.head]) continue;
        reached[arc.head] = 1;
        level_[arc.head] = level_[u] + 1;
        queue_.push_back(arc.head);
      }
    }
    return reached[t];
  }

  int clauses_, nodes_;  // clauses_: the first clause node
  Poll& poll_;
  const std::vector<int>& slots_;
  const std::vector<size_t>& starts_;
  std::vector<int> first_, to_, cap_, rev_;  // the given arcs, by tail
  // By variable, its incidences in clause order: var_first_[i] to var_first_[i+1]-1 of
  // incidence_ (the incidence's place in slots_) and incidence_clause_ (its clause).
  std::vector<size_t> var_first_;
  std::vector<int> incidence_, incidence_clause_;
  std::vector<int> flow_;                   // by incidence k: 2k on out_s -> C_j, 2k+1 on C_j -> in_s
  std::vector<int> level_, queue_, next_;   // scratch of the building and of augment
  std::vector<Arc> path_;                   // the arcs from s to the node augment is at
  std::vector<int> tails_;                  // their tails
};

// The cut search: the sources are the targets' variables at first, the last cut's variables
// once it was passed; the variables behind them (the sources and the sides of the cuts
// passed) are never entered again. Each round takes a ball of variables around the sources
// (met through clauses, never through a free variable; see take_ball) and its network:
// variable v of the ball has an in and an out node, joined by an arc of capacity 1 unless v
// is a source or free; each clause of the ball is a node joined to its variables both ways; a
// source's in node hangs off the network's source, and a free variable's out node, or one on
// the ball's edge (where the formula goes on), feeds the sink. A minimum cut of the ball's
// network is then a cut of the whole formula.
class CutSearch {
 public:
  CutSearch(const DNF& clauses, const std::vector<int>& targets, const std::vector<char>& quant_flags, int num_vars,
            const CutOptions& options)
      : clauses_(clauses), quant_(quant_flags),
        poll_(options.keep_going, std::max(kMinBudget, kStepsPerLiteral * (uint64_t)clauses.num_items())),
        neg_(options.neg_occs),
        pos_(options.pos_occs) {
    int n = num_vars > 0 ? num_vars : 0;
    if (!neg_ || !pos_) {
      own_neg_ = DNF(std::vector<int>(), std::vector<size_t>(n + 1, 0));
      own_pos_ = DNF(std::vector<int>(), std::vector<size_t>(n + 1, 0));
      initialize_cube_vects(clauses, own_neg_, own_pos_);
      neg_ = &own_neg_, pos_ = &own_pos_;
    }
    behind_.assign(n + 1, 0);
    slot_.assign(n + 1, -1);
    clause_in_.assign(clauses.size(), 0);
    for (int k : targets)
      for (int l : clauses[k]) {
        int v = std::abs(l);
        if (quant_[v - 1] == 0) touches_free_ = true;
        if (!behind_[v]) behind_[v] = 1, sources_.push_back(v);
      }
  }

  // The cut nearest the sources of at most max_size variables: the ball's, from the first
  // round whose ball holds everything reachable, or whose cut lies inside the ball and is no
  // larger than the cut of the round before (a kGrowth times smaller ball).
  Cut next(size_t max_size) {
    Cut cut;
    if (touches_free_) return cut;
    size_t before = SIZE_MAX;  // the cut of the round before, inside its ball
    for (size_t size = std::max(kFirstBall, kGrowth * sources_.size());; size *= kGrowth) {
      bool complete = take_ball(size);
      Round r = poll_.stopped() ? Round::Stopped : flow_round(complete, max_size, cut);
      // A spent budget ends the search as if there were no cut.
      if (r == Round::Stopped && poll_.exhausted()) r = Round::Decided, cut = Cut();
      clear_ball();
      if (r == Round::Stopped) cut.kind = Cut::Kind::Stopped;
      if (r == Round::Inside && !complete && cut.vars.size() < before) {
        before = cut.vars.size();
        continue;
      }
      if (r == Round::Grow && !complete) {
        before = SIZE_MAX;
        continue;
      }
      if (r == Round::Grow) cut = Cut();  // the whole formula has no cut of at most max_size
      return cut;
    }
  }

  // Makes the last cut found the sources, and the side before it a place never entered again.
  void pass(const Cut& cut) {
    for (int v : side_) behind_[v] = 1;
    sources_ = cut.vars;
    for (int v : sources_) behind_[v] = 1;
  }

 private:
  enum class Round {
    Decided,  // cut is the answer (None, Separated or Found in a ball that holds everything)
    Inside,   // cut was found inside the ball
    Grow,     // the cut touches the ball's edge or is too large: a larger ball may do better
    Stopped
  };

  // The ball: the variables met by a breadth-first search from the sources through the
  // clauses, which takes the clauses of each variable it meets (its expanded ones, the first
  // expanded_) until it has met size variables; true when it holds every variable reachable
  // from the sources. The rest are its edge.
  bool take_ball(size_t size) {
    for (int v : sources_) enter(v);
    for (expanded_ = 0; expanded_ < ball_vars_.size(); expanded_++) {
      if (poll_.charge(1)) return false;
      if (expanded_ >= sources_.size() && ball_vars_.size() >= size) return false;
      int u = ball_vars_[expanded_];
      if (quant_[u - 1] == 0) continue;  // a free variable ends every path through it
      for (const DNF* occs : {neg_, pos_})
        for (int k : (*occs)[u - 1]) {
          if (clause_in_[k]) continue;
          clause_in_[k] = 1;
          ball_clauses_.push_back(k);
          poll_.charge(clauses_[k].size());
          for (int l : clauses_[k]) {
            int w = std::abs(l);
            if (slot_[w] < 0 && !behind_[w]) enter(w);
            if (slot_[w] >= 0) clause_slots_.push_back(slot_[w]);
          }
          clause_starts_.push_back(clause_slots_.size());
        }
    }
    return true;
  }
  void enter(int v) {
    slot_[v] = (int)ball_vars_.size();
    ball_vars_.push_back(v);
  }
  // A variable of the ball whose clauses are not all in it.
  bool on_edge(int i) const { return (size_t)i >= expanded_ && quant_[ball_vars_[i] - 1] != 0 && !behind_[ball_vars_[i]]; }
  void clear_ball() {
    for (int v : ball_vars_) slot_[v] = -1;
    for (int k : ball_clauses_) clause_in_[k] = 0;
    ball_vars_.clear();
    ball_clauses_.clear();
    clause_slots_.clear();
    clause_starts_.assign(1, 0);
  }

  // The maximum flow of the ball's network and its cut nearest the sources, in cut; side_
  // gets the variables before the cut.
  Round flow_round(bool complete, size_t max_size, Cut& cut) {
    cut = Cut();
    int nb = (int)ball_vars_.size();
    Network net(nb, clause_slots_, clause_starts_, poll_);
    int source = net.source(), sink = net.sink();
    // The arcs of the variables, given twice in the same order: counted, then placed.
    auto arcs = [&](auto&& arc) {
      for (int i = 0; i < nb; i++) {
        int v = ball_vars_[i];
        bool src = behind_[v], free = quant_[v - 1] == 0;
        arc(2 * i, 2 * i + 1, src || free ? INT_MAX : 1);
        if (src) arc(source, 2 * i, INT_MAX);
        if (free || on_edge(i)) arc(2 * i + 1, sink, INT_MAX);
      }
    };
    arcs([&](int from, int to, int) { net.count(from, to); });
    net.start_placing();
    arcs([&](int from, int to, int cap) { net.place(from, to, cap); });
    size_t flow = 0;
    for (;;) {
      int b = net.augment(source, sink);
      if (b == kStopped) return Round::Stopped;
      if (b == 0) break;
      if (b == INT_MAX) return Round::Decided;  // a path of unbounded arcs: a target next to a free variable
      flow += (size_t)b;
      if (flow > max_size) return Round::Grow;
    }
    if (flow == 0) {
      cut.kind = Cut::Kind::Separated;
      return Round::Decided;
    }
    bool edge = false;
    side_.clear();
    for (int i = 0; i < nb; i++) {
      if (!net.reached[2 * i]) continue;
      if (net.reached[2 * i + 1]) {
        side_.push_back(ball_vars_[i]);
      } else {
        cut.vars.push_back(ball_vars_[i]);
        edge = edge || on_edge(i);
      }
    }
    std::sort(cut.vars.begin(), cut.vars.end());
    cut.kind = cut.vars.empty() ? Cut::Kind::None : Cut::Kind::Found;
    if (complete) return Round::Decided;
    return edge ? Round::Grow : Round::Inside;
  }

  const DNF& clauses_;
  const std::vector<char>& quant_;
  Poll poll_;
  const DNF* neg_;
  const DNF* pos_;
  DNF own_neg_, own_pos_;        // the occurrence lists, when the options give none
  std::vector<int> sources_;
  std::vector<char> behind_;     // by variable: a source, or on the sources' side of a passed cut
  std::vector<int> slot_;        // by variable: its place in ball_vars_, -1 outside the ball
  std::vector<char> clause_in_;  // by clause: in the ball
  std::vector<int> ball_vars_, ball_clauses_;  // the ball's variables, in the order met, and its clauses
  // The places in ball_vars_ of the variables of the ball's clauses, clause after clause (the
  // j-th clause's from clause_starts_[j] to clause_starts_[j+1]-1), those behind a passed cut
  // left out.
  std::vector<int> clause_slots_;
  std::vector<size_t> clause_starts_ = {0};
  size_t expanded_ = 0;          // the ball's variables whose clauses it holds: the first ones
  std::vector<int> side_;        // the variables before the last cut found
  bool touches_free_ = false;    // a target holds a free variable
};

}  // namespace

Cut separating_cut(const DNF& clauses, const std::vector<int>& targets, const std::vector<char>& quant_flags,
                   int num_vars, size_t max_size, const CutOptions& options) {
  return CutSearch(clauses, targets, quant_flags, num_vars, options).next(max_size);
}

namespace {

// The chain as a search that goes on where it stopped.
class ChainSearch final : public CutChain {
 public:
  ChainSearch(const DNF& clauses, const std::vector<int>& targets, const std::vector<char>& quant_flags, int num_vars,
              size_t max_size, size_t max_cuts, const CutOptions& options)
      : options_(options), search_(clauses, targets, quant_flags, num_vars, options_), max_size_(max_size),
        max_cuts_(max_cuts) {}
  Cut next() override {
    if (ended_ || given_ >= max_cuts_) return Cut();
    Cut cut = search_.next(max_size_);
    // An entry that is not a cut ends the chain; it is one only as the first, or a stop.
    if (cut.kind != Cut::Kind::Found) {
      ended_ = true;
      if (given_ > 0 && cut.kind != Cut::Kind::Stopped) return Cut();
    } else {
      search_.pass(cut);
    }
    given_++;
    return cut;
  }

 private:
  CutOptions options_;  // the search keeps a reference to its check
  CutSearch search_;
  size_t max_size_, max_cuts_, given_ = 0;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<CutChain> start_cut_chain(const DNF& clauses, const std::vector<int>& targets,
                                          const std::vector<char>& quant_flags, int num_vars, size_t max_size,
                                          size_t max_cuts, const CutOptions& options) {
  return std::make_unique<ChainSearch>(clauses, targets, quant_flags, num_vars, max_size, max_cuts, options);
}

std::vector<Cut> cut_chain(const DNF& clauses, const std::vector<int>& targets, const std::vector<char>& quant_flags,
                           int num_vars, size_t max_size, size_t max_cuts, const CutOptions& options) {
  ChainSearch search(clauses, targets, quant_flags, num_vars, max_size, max_cuts, options);
  std::vector<Cut> chain;
  while (chain.size() < max_cuts) {
    Cut cut = search.next();
    bool last = cut.kind != Cut::Kind::Found;
    if (!last || chain.empty() || cut.kind == Cut::Kind::Stopped) chain.push_back(std::move(cut));
    if (last) break;
  }
  return chain;
}
