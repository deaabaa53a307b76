// The BDD computation in a child process: its answer and its faults reach the caller, and the
// caller stops it in the middle of work that never polls.
#include <gtest/gtest.h>

#include <signal.h>

#include <new>
#include <stdexcept>
#include <thread>

#include "engine/bdd/child.h"
#include "engine/bdd/exists.h"
#include "engine/bdd/kernel.h"

namespace {

bool never(double) { return false; }

// More cubes than a pipe holds, the empty cube among them: the caller reads while it waits.
TEST(CubesInChild, TheCubesComeBackWhole) {
  std::vector<CLAUSE> cubes;
  for (int i = 0; i < 50000; i++) cubes.push_back(i % 7 == 0 ? CLAUSE{} : CLAUSE{i, -(i + 1), i + 2});
  double cpu = 0;
  EXPECT_EQ(cubes_in_child([&] { return cubes; }, never, cpu), cubes);
  EXPECT_EQ(cubes_in_child([] { return std::vector<CLAUSE>{}; }, never, cpu), std::vector<CLAUSE>{});
}

// A real kernel in the child: ∃x2[(x1 ∨ x2) ∧ (¬x2 ∨ x3)] = x1 ∨ x3, whose one falsifying cube
// is ¬x1 ∧ ¬x3.
TEST(CubesInChild, AKernelWorksInTheChild) {
  double cpu = 0;
  std::vector<CLAUSE> cubes = cubes_in_child(
      [] {
        BddKernel k(BddLimits{});
        std::vector<CLAUSE> f{{1, 2}, {-2, 3}};
        std::vector<LITS> clauses(f.begin(), f.end());
        bdd q = exists_cnf(k, clauses, {0, 1, 0, 1});
        std::vector<CLAUSE> out;
        for (int a = 0; a < 2; a++)
          for (int b = 0; b < 2; b++) {
            bdd point = (a ? bdd_ithvar(k.slot_of(1)) : bdd_nithvar(k.slot_of(1))) &
                        (b ? bdd_ithvar(k.slot_of(3)) : bdd_nithvar(k.slot_of(3)));
            if ((point & q) == bddfalse) out.push_back({a ? 1 : -1, b ? 3 : -3});
          }
        return out;
      },
      never, cpu);
  EXPECT_EQ(cubes, (std::vector<CLAUSE>{{-1, -3}}));
}

// What the child throws, or how it dies, is what the caller sees.
TEST(CubesInChild, TheChildsFaultsReachTheCaller) {
  double cpu = 0;
  auto nodes = [] () -> std::vector<CLAUSE> { throw BddAbort{BddAbort::Cause::Nodes}; };
  try {
    cubes_in_child(nodes, never, cpu);
    FAIL() << "no BddAbort";
  } catch (const BddAbort& a) {
    EXPECT_EQ(a.cause, BddAbort::Cause::Nodes);
  }
  EXPECT_THROW(cubes_in_child([]() -> std::vector<CLAUSE> { throw std::bad_alloc(); }, never, cpu), std::bad_alloc);
  try {
    cubes_in_child([]() -> std::vector<CLAUSE> { throw std::logic_error("BuDDy: broken"); }, never, cpu);
    FAIL() << "no logic_error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "BuDDy: broken");
  }
  // Killed from outside (as by the out-of-memory killer): the kernel ran out.
  try {
    cubes_in_child([]() -> std::vector<CLAUSE> { raise(SIGKILL); return {}; }, never, cpu);
    FAIL() << "no BddAbort";
  } catch (const BddAbort& a) {
    EXPECT_EQ(a.cause, BddAbort::Cause::Nodes);
  }
}

// Work that never returns and polls nothing (as a BuDDy operation that makes no new node) is
// stopped once the caller's condition holds on the child's CPU time, which the caller gets.
TEST(CubesInChild, StopsWorkThatNeverPolls) {
  double cpu = 0;
  auto spin = []() -> std::vector<CLAUSE> {
    volatile unsigned long i = 0;
    for (;;) {
      unsigned long next = i + 1;
      i = next;
    }
  };
  try {
    cubes_in_child(spin, [](double used) { return used > 0.2; }, cpu);
    FAIL() << "no BddAbort";
  } catch (const BddAbort& a) {
    EXPECT_EQ(a.cause, BddAbort::Cause::Stop);
  }
  EXPECT_GT(cpu, 0.2);
}

// Children of several threads run at once, each with a kernel of its own.
TEST(CubesInChild, ChildrenOfSeveralThreadsRunAtOnce) {
  std::vector<std::vector<CLAUSE>> got(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++)
    threads.emplace_back([&got, t] {
      double cpu = 0;
      got[t] = cubes_in_child(
          [t] {
            BddKernel k(BddLimits{});
            int a = k.slot_for(t + 1), b = k.slot_for(t + 2);  // a above b
            bdd f = bdd_ithvar(a) & bdd_nithvar(b);
            return std::vector<CLAUSE>{{k.var_of(bdd_var(f)), bdd_nodecount(f)}};
          },
          never, cpu);
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 4; t++) EXPECT_EQ(got[t], (std::vector<CLAUSE>{{t + 1, 2}})) << t;
}

// A child is not forked while a thread of this process holds the kernel (its copy of BuDDy's
// state would be mid-use); the wait ends with a stop.
TEST(CubesInChild, WaitsForTheProcesssOwnKernel) {
  BddKernel held(BddLimits{});
  double cpu = 0;
  int polls = 0;
  try {
    cubes_in_child([] { return std::vector<CLAUSE>{}; }, [&](double) { return ++polls > 3; }, cpu);
    FAIL() << "no BddAbort";
  } catch (const BddAbort& a) {
    EXPECT_EQ(a.cause, BddAbort::Cause::Stop);
  }
  EXPECT_EQ(cpu, 0);
}

}  // namespace
