// The process's BDD kernel: its lock, its start and end, its hooks and its variable slots.
#include "engine/bdd/kernel.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

std::timed_mutex kernel_lock;       // held by the one BddKernel that exists
BddKernel* active = nullptr;        // that kernel, for BuDDy's hooks
bool forked_child = false;          // this process is a child of fork_with_clean_kernel
bddsizehandler node_count = nullptr; // BuDDy's own reorder probe, which counts the nodes in use

// The first node table and caches grow with the problem (clauses × 64 nodes, × 16 cache
// entries) between these bounds: a small problem starts in a few milliseconds instead of 70,
// and a large one gets the caches that keep the operations of its first phase from thrashing
// them (s838 unrolled 3 times: 7.7 s with these, past 27 s with the smallest).
const int64_t kMinNodes = 1 << 14, kMaxNodes = 1 << 18;
const int64_t kMinCache = 1 << 12, kMaxCache = 1 << 16;
const int kCacheRatio = 8;          // the caches grow with the node table, one entry per 8 nodes
const int kMaxIncrease = 1 << 22;   // nodes added to the table at most per resize

void take_kernel_lock(const std::function<bool()>& must_stop) {
  while (!kernel_lock.try_lock_for(std::chrono::milliseconds(20)))
    if (must_stop && must_stop()) throw BddAbort{BddAbort::Cause::Stop};
}

}  // namespace

pid_t fork_with_clean_kernel(const std::function<bool()>& must_stop) {
  take_kernel_lock(must_stop);
  pid_t pid = fork();
  if (pid == 0) {
    forked_child = true;  // the lock's copy stays held: nobody here may take it
    return 0;
  }
  kernel_lock.unlock();
  return pid;
}

BddKernel::BddKernel(BddLimits limits) : limits_(std::move(limits)) {
  if (!forked_child) take_kernel_lock(limits_.must_stop);
  active = this;
  try {
    start();
  } catch (...) {
    if (bdd_isrunning()) bdd_done();
    active = nullptr;
    if (!forked_child) kernel_lock.unlock();
    throw;
  }
}

void BddKernel::start() {
  int64_t cap = std::clamp<int64_t>(limits_.max_nodes, 1000, INT32_MAX);
  // Reordering splits the table's hash among the variables: a few entries for each at least.
  int64_t nodes = std::max<int64_t>(std::clamp<int64_t>(limits_.clauses * 64, kMinNodes, kMaxNodes), 8 * (int64_t)limits_.slots);
  int64_t cache = std::clamp<int64_t>(limits_.clauses * 16, kMinCache, kMaxCache);
  bdd_init((int)std::min<int64_t>(nodes, cap / 2), (int)cache);
  bdd_error_hook(on_error);
  bdd_gbc_hook(on_gbc);
  bdd_reorder_hook(on_reorder);
  bddsizehandler probe = bdd_reorder_probe(on_probe);
  if (probe != on_probe) node_count = probe;
  bdd_setcacheratio(kCacheRatio);
  bdd_setmaxincrease(kMaxIncrease);
  bdd_setmaxnodenum((int)std::max<int64_t>(cap, bdd_getallocnum()));
  bdd_setvarnum(limits_.slots);
  bdd_varblockall();
  bdd_autoreorder(BDD_REORDER_SIFT);
  for (int s = limits_.slots; s-- > 0;) free_slots_.push_back(s);
  var_of_slot_.assign(limits_.slots, 0);
}

void with_kernel(BddLimits limits, const std::function<void(BddKernel&)>& work) {
  for (;; limits.slots *= 2) {
    try {
      BddKernel k(limits);
      work(k);
      return;
    } catch (const BddAbort& a) {
      if (a.cause != BddAbort::Cause::Slots) throw;
      if (limits.slots >= kMaxSlots) throw BddAbort{BddAbort::Cause::Nodes};
    }
  }
}

BddKernel::~BddKernel() {
  bdd_done();
  active = nullptr;
  if (!forked_child) kernel_lock.unlock();
}

void BddKernel::poll() {
  if (std::optional<BddAbort::Cause> cause = stop_cause()) throw BddAbort{*cause};
}

std::optional<BddAbort::Cause> BddKernel::stop_cause() const {
  if (limits_.must_stop && limits_.must_stop()) return BddAbort::Cause::Stop;
  if (soft_past_ && soft_past_()) return BddAbort::Cause::Soft;
  return std::nullopt;
}

void BddKernel::set_soft_limit(int64_t nodes, std::function<bool()> past) {
  soft_nodes_ = nodes;
  soft_past_ = std::move(past);
}

int BddKernel::slot_for(int cnf_var) {
  if ((size_t)cnf_var >= slot_of_var_.size()) slot_of_var_.resize(cnf_var + 1, -1);
  int& slot = slot_of_var_[cnf_var];
  if (slot >= 0) return slot;
  if (free_slots_.empty()) throw BddAbort{BddAbort::Cause::Slots};
  slot = free_slots_.back();
  free_slots_.pop_back();
  var_of_slot_[slot] = cnf_var;
  return slot;
}

int BddKernel::slot_of(int cnf_var) const {
  return (size_t)cnf_var < slot_of_var_.size() ? slot_of_var_[cnf_var] : -1;
}

void BddKernel::release(int cnf_var) {
  int& slot = slot_of_var_[cnf_var];
  var_of_slot_[slot] = 0;
  free_slots_.push_back(slot);
  slot = -1;
}

int64_t BddKernel::peak_nodes() const {
  bddStat st;
  bdd_stats(&st);
  return std::max<int64_t>(peak_, st.nodenum - st.freenodes);
}

// Node limit and memory end the use of the kernel; any other error is a fault of this code.
void BddKernel::on_error(int code) {
  if (code == BDD_NODENUM || code == BDD_MEMORY) throw BddAbort{BddAbort::Cause::Nodes};
  throw std::logic_error(std::string("BuDDy: ") + bdd_errstring(code));
}

// Before a collection: the table is full, so its size is the peak so far; and a chance to stop
// in the middle of a long operation.
void BddKernel::on_gbc(int pre, bddGbcStat* stat) {
  if (!pre || !active) return;
  int64_t used = stat->nodes - stat->freenodes;
  active->peak_ = std::max<int64_t>(active->peak_, used);
  if (active->soft_nodes_ > 0 && used > active->soft_nodes_) throw BddAbort{BddAbort::Cause::Soft};
  active->poll();
}

// After a reordering that the probe cut short: the kernel is whole again, so the stop can be
// thrown here.
void BddKernel::on_reorder(int pre) {
  if (pre || !active || !active->reorder_cut_) return;
  active->reorder_cut_ = false;
  active->poll();
}

// Sifting asks for the node count after every swap of two levels, and a reordering of a large
// BDD can take minutes without a collection, so this is where it polls. An exception here would
// leave BuDDy's reordering half done (its tables leaked, its nodes mid-move), so once the stop
// condition holds the probe reports a huge count: sifting then sees no gain anywhere, puts the
// blocks back after a few swaps and ends (a run stops within a tenth of a second of its limit),
// and on_reorder throws.
int BddKernel::on_probe() {
  if (active && !active->reorder_cut_ && ++active->probes_ % 16 == 0) active->reorder_cut_ = active->stop_cause().has_value();
  return active && active->reorder_cut_ ? INT_MAX / 2 : node_count();
}

bdd clause_bdd(BddKernel& k, LITS lits) {
  bdd c = bddfalse;
  for (int l : lits) {
    int s = k.slot_for(std::abs(l));
    c |= l > 0 ? bdd_ithvar(s) : bdd_nithvar(s);
  }
  return c;
}
