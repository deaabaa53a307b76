// The BDD computation in a child process: its answers and its faults reach the caller, and the
// caller stops it in the middle of work that never polls.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>

#include "core/phase_times.h"
#include "engine/bdd/child.h"
#include "engine/bdd/exists.h"
#include "engine/bdd/kernel.h"

namespace {

typedef std::vector<CLAUSE> Cubes;
typedef std::function<void(const Offer&)> Work;

bool never(double, bool) { return false; }

// Work that never returns and polls nothing, as a BuDDy operation that makes no new node.
[[noreturn]] void spin() {
  volatile unsigned long i = 0;
  for (;;) {
    unsigned long next = i + 1;
    i = next;
  }
}

BddAbort::Cause abort_cause(const Work& work, const std::function<bool(double, bool)>& must_stop = never) {
  double cpu = 0;
  try {
    cubes_in_child(work, must_stop, cpu);
  } catch (const BddAbort& a) {
    return a.cause;
  }
  ADD_FAILURE() << "no BddAbort";
  return BddAbort::Cause::Soft;
}

// More cubes than a pipe holds, the empty cube among them: the caller reads while it waits.
TEST(CubesInChild, TheCubesComeBackWhole) {
  Cubes cubes;
  for (int i = 0; i < 50000; i++) cubes.push_back(i % 7 == 0 ? CLAUSE{} : CLAUSE{i, -(i + 1), i + 2});
  double cpu = 0;
  EXPECT_EQ(cubes_in_child([&](const Offer& offer) { offer(cubes); }, never, cpu), cubes);
  EXPECT_EQ(cubes_in_child([](const Offer& offer) { offer({}); }, never, cpu), Cubes{});
}

// A real kernel in the child: ∃x2[(x1 ∨ x2) ∧ (¬x2 ∨ x3)] = x1 ∨ x3, whose one falsifying cube
// is ¬x1 ∧ ¬x3.
TEST(CubesInChild, AKernelWorksInTheChild) {
  double cpu = 0;
  Cubes cubes = cubes_in_child(
      [](const Offer& offer) {
        BddKernel k(BddLimits{});
        std::vector<CLAUSE> f{{1, 2}, {-2, 3}};
        std::vector<LITS> clauses(f.begin(), f.end());
        bdd q = exists_cnf(k, clauses, {0, 1, 0, 1});
        Cubes out;
        for (int a = 0; a < 2; a++)
          for (int b = 0; b < 2; b++) {
            bdd point = (a ? bdd_ithvar(k.slot_of(1)) : bdd_nithvar(k.slot_of(1))) &
                        (b ? bdd_ithvar(k.slot_of(3)) : bdd_nithvar(k.slot_of(3)));
            if ((point & q) == bddfalse) out.push_back({a ? 1 : -1, b ? 3 : -3});
          }
        offer(out);
      },
      never, cpu);
  EXPECT_EQ(cubes, (Cubes{{-1, -3}}));
}

// The last answer counts: a later one replaces the first; work that goes on after an answer is
// stopped with that answer kept; an abort or a lack of memory after an answer keep it too.
TEST(CubesInChild, TheLastAnswerCounts) {
  double cpu = 0;
  Cubes first{{1}}, second{{2}, {3}};
  EXPECT_EQ(cubes_in_child([&](const Offer& offer) { offer(first), offer(second); }, never, cpu), second);
  bool answered_seen = false;
  auto stop_once_answered = [&](double, bool answered) { return answered_seen = answered_seen || answered; };
  EXPECT_EQ(cubes_in_child([&](const Offer& offer) { offer(first), spin(); }, stop_once_answered, cpu), first);
  Work then_abort = [&](const Offer& offer) { offer(first), throw BddAbort{BddAbort::Cause::Soft}; };
  EXPECT_EQ(cubes_in_child(then_abort, never, cpu), first);
  Work then_no_memory = [&](const Offer& offer) { offer(first), throw std::bad_alloc(); };
  EXPECT_EQ(cubes_in_child(then_no_memory, never, cpu), first);
  Work then_killed = [&](const Offer& offer) { offer(first), raise(SIGKILL); };
  EXPECT_EQ(cubes_in_child(then_killed, never, cpu), first);
}

// What the child throws before an answer, or how it dies, is what the caller sees.
TEST(CubesInChild, TheChildsFaultsReachTheCaller) {
  double cpu = 0;
  EXPECT_EQ(abort_cause([](const Offer&) { throw BddAbort{BddAbort::Cause::Nodes}; }), BddAbort::Cause::Nodes);
  EXPECT_THROW(cubes_in_child([](const Offer&) { throw std::bad_alloc(); }, never, cpu), std::bad_alloc);
  try {
    cubes_in_child([](const Offer&) { throw std::logic_error("BuDDy: broken"); }, never, cpu);
    ADD_FAILURE() << "no logic_error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "BuDDy: broken");
  }
  // A fault of this code stays one after an answer.
  EXPECT_THROW(cubes_in_child([](const Offer& offer) { offer({}), throw std::logic_error("x"); }, never, cpu), std::logic_error);
  // Killed from outside (as by the out-of-memory killer): the kernel ran out.
  EXPECT_EQ(abort_cause([](const Offer&) { raise(SIGKILL); }), BddAbort::Cause::Nodes);
}

// Work that never polls is stopped once the caller's condition holds on the child's CPU time,
// which the caller gets.
TEST(CubesInChild, StopsWorkThatNeverPolls) {
  double cpu = 0;
  try {
    cubes_in_child([](const Offer&) { spin(); }, [](double used, bool) { return used > 0.2; }, cpu);
    ADD_FAILURE() << "no BddAbort";
  } catch (const BddAbort& a) {
    EXPECT_EQ(a.cause, BddAbort::Cause::Stop);
  }
  EXPECT_GT(cpu, 0.2);
}

// Children of several threads run at once, each with a kernel of its own.
TEST(CubesInChild, ChildrenOfSeveralThreadsRunAtOnce) {
#ifdef VORBIX_SANITIZED
  // This toolchain's address sanitizer keeps its allocator's lock across fork: a child forked
  // while another thread allocates can wait on it for ever (seen once in the sanitized suite).
  GTEST_SKIP() << "fork in a multithreaded process does not mix with this address sanitizer's allocator";
#endif
  std::vector<Cubes> got(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++)
    threads.emplace_back([&got, t] {
      double cpu = 0;
      got[t] = cubes_in_child(
          [t](const Offer& offer) {
            BddKernel k(BddLimits{});
            int a = k.slot_for(t + 1), b = k.slot_for(t + 2);  // a above b
            bdd f = bdd_ithvar(a) & bdd_nithvar(b);
            offer({{k.var_of(bdd_var(f)), bdd_nodecount(f)}});
          },
          never, cpu);
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 4; t++) EXPECT_EQ(got[t], (Cubes{{t + 1, 2}})) << t;
}

// A child is not forked while a thread of this process holds the kernel (its copy of BuDDy's
// state would be mid-use); the wait ends with a stop.
TEST(CubesInChild, WaitsForTheProcesssOwnKernel) {
  BddKernel held(BddLimits{});
  int polls = 0;
  EXPECT_EQ(abort_cause([](const Offer& offer) { offer({}); }, [&](double, bool) { return ++polls > 3; }),
            BddAbort::Cause::Stop);
}

// The phase clock's ticks that the calling thread counts to its phases while f runs.
template <typename F>
uint64_t counted_ticks(F&& f) {
  PhaseTicks& t = phase_ticks();
  auto total = [&] {
    t.enter(t.current);
    uint64_t sum = 0;
    for (uint64_t k : t.ticks) sum += k;
    return sum;
  };
  uint64_t before = total();
  f();
  return total() - before;
}

// While the child works, the caller only waits: those ticks count to no phase, so that the
// caller's phases share its own CPU time (a run's reading, say, is not drowned by a long wait).
TEST(CubesInChild, TheWaitCountsToNoPhase) {
  using namespace std::chrono;
  auto work = [](const Offer& offer) {
    auto end = steady_clock::now() + milliseconds(200);
    while (steady_clock::now() < end) {
    }
    offer({});
  };
  double cpu = 0;
  uint64_t waited = counted_ticks([&] { cubes_in_child(work, never, cpu); });
  uint64_t slept = counted_ticks([] { std::this_thread::sleep_for(milliseconds(200)); });
  EXPECT_LT(waited, slept / 4);
}

}  // namespace
