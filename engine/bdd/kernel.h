// The process's BDD kernel (BuDDy), held by one user at a time. BuDDy keeps its node table,
// caches and variable order in global state, so every use of it in a process (a whole check, or
// a solve's child process, see child.h) holds one process-wide lock from the start of the
// kernel to its end; a second user waits for it (and gives up when its own stop condition comes
// true meanwhile). A child of fork_with_clean_kernel has the kernel to itself and takes no lock.
//
//   BddKernel k({.max_nodes = 1 << 24, .must_stop = [&] { return stop.requested(); }});
//   int x = k.slot_for(7);                 // a BDD variable for CNF variable 7
//   bdd f = bdd_ithvar(x) | bdd_nithvar(k.slot_for(9));
//   k.poll();                              // throws BddAbort when must_stop() holds
//
// Any operation may throw BddAbort: when the node table would pass max_nodes (or memory runs
// out), when must_stop() holds at a garbage collection, during a reordering or at poll(), or
// past a soft limit that its holder set. The kernel is then in an undefined state: the holder
// lets every bdd go and ends the kernel (the destructor), which frees it whole; the next holder
// starts a fresh one.
//
// Variables are slots: a CNF variable gets a BDD variable when first asked for and gives it
// back with release() once no live BDD mentions it (it was quantified away), so that the
// kernel holds no more variables than are live at once and reordering stays cheap. The slots
// are fixed when the kernel starts: BuDDy's extension of the variable set (bdd_extvarnum), once
// the table holds nodes, leaves later reorderings with BDDs whose levels disagree with the
// order (seen as wrong cofactors in a cover, and so possibly wrong functions anywhere). Work
// that needs more slots throws BddAbort{Slots}, and with_kernel starts it again on a kernel
// with twice as many.
#pragma once

#include <bdd.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/clauses.h"

struct BddAbort {
  enum class Cause { Nodes, Stop, Soft, Slots };
  Cause cause;
};

struct BddLimits {
  int64_t max_nodes = 100000000;     // nodes of the table at most (about 32 bytes each, caches included)
  std::function<bool()> must_stop;   // polled while waiting, at collections, in reorderings and at poll()
  int64_t clauses = 0;               // the size of the problem, which sizes the first table and caches
  int slots = 64;                    // BDD variables, fixed at the start
};

class BddKernel {
 public:
  // Waits for the kernel and starts it; throws BddAbort{Stop} when must_stop() comes true
  // while waiting. Automatic reordering (sifting) is on.
  explicit BddKernel(BddLimits limits);
  ~BddKernel();
  BddKernel(const BddKernel&) = delete;
  BddKernel& operator=(const BddKernel&) = delete;

  void poll();  // throws BddAbort{Stop} when must_stop() holds, BddAbort{Soft} past the soft limit

  // A soft limit for what follows: past nodes in use, or once past() holds, the kernel throws
  // BddAbort{Soft} (at a collection or a poll). An empty past() and nodes 0: none.
  void set_soft_limit(int64_t nodes, std::function<bool()> past);

  int slot_for(int cnf_var);            // the BDD variable of cnf_var, given one if it has none
                                        // (BddAbort{Slots} when every slot is taken)
  int slot_of(int cnf_var) const;       // its BDD variable, or -1
  int var_of(int slot) const { return var_of_slot_[slot]; }  // the CNF variable a slot holds
  void release(int cnf_var);            // cnf_var has a slot and no live BDD mentions it

  int64_t peak_nodes() const;           // the most nodes the table held

 private:
  void start();  // the kernel's settings, its hooks and its first slots
  static void on_error(int code);
  static void on_gbc(int pre, bddGbcStat* stat);
  static void on_reorder(int pre);
  static int on_probe();
  std::optional<BddAbort::Cause> stop_cause() const;  // what poll() would throw, if anything

  BddLimits limits_;
  int64_t soft_nodes_ = 0;
  std::function<bool()> soft_past_;
  std::vector<int> slot_of_var_;  // by CNF variable: its slot, -1 none
  std::vector<int> var_of_slot_;  // by slot: its CNF variable, 0 free
  std::vector<int> free_slots_;   // slots without a variable, the last one given first
  int64_t peak_ = 0;
  int64_t probes_ = 0;            // reorder probes so far, to poll at every 16th
  bool reorder_cut_ = false;      // the probe is cutting the reordering short
};

// Runs work on a kernel with limits, and again on one with twice as many slots each time work
// throws BddAbort{Slots}, up to kMaxSlots (past them BddAbort{Nodes}). work starts afresh each
// time: the BDDs of an attempt die with its kernel.
const int kMaxSlots = 1 << 15;
void with_kernel(BddLimits limits, const std::function<void(BddKernel&)>& work);

// Forks the process while no thread holds the kernel, so that the child starts with BuDDy's
// state clean; in the child (which has no other threads) kernels start and end without the
// lock. Waits like the constructor, throwing BddAbort{Stop} when must_stop() comes true
// meanwhile; returns what fork() returned (-1: it failed, with errno set).
pid_t fork_with_clean_kernel(const std::function<bool()>& must_stop);

// The clause over slots of the kernel, each CNF literal's variable given a slot.
bdd clause_bdd(BddKernel& k, LITS lits);
