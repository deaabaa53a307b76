// The engine's steps on small hand-made problems.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include <algorithm>

#include "core/fault.h"
#include "engine/auto/portfolio.h"
#include "engine/blocking_clause.h"
#include "engine/points/points.h"
#include "engine/record.h"
#include "engine/subspace/frames.h"
#include "tests/test_util.h"

namespace {


// A solver over n variables whose only model agrees with the given literals on their variables.
std::unique_ptr<Minisat::Solver> solved_with(int n, const CLAUSE& units) {
  std::unique_ptr<Minisat::Solver> s(init_sat_solver(n));
  for (int l : units) accept_new_clause(s.get(), CLAUSE{l});
  EXPECT_TRUE(s->solve());
  return s;
}

// The solver's model as literals of variables 1 to n.
CLAUSE assignment(const Minisat::Solver& s, int n) {
  CLAUSE a;
  for (int v = 1; v <= n; v++) a.push_back(is_true(s.model[v - 1]) ? v : -v);
  return a;
}

TEST(BlockingClause, NegatesRetainedInSignedOrder) {
  RetainedLits retained;
  retained.reset(std::vector<char>(9, 0));
  for (int l : {-1, 2, -4, 5, 7, -9}) retained.insert(l);
  CLAUSE blk;
  form_blocking_clause(blk, retained);
  EXPECT_EQ(blk, (CLAUSE{9, 4, 1, -2, -5, -7}));
}

// Quantified variables always cover a clause, free ones while they are retained.
TEST(BlockingClause, RetainedLitsCoverQuantifiedAndRetained) {
  RetainedLits retained;
  retained.reset(std::vector<char>{1, 0, 0, 1, 0});  // 1 and 4 quantified
  auto covering = [&] {
    std::string s;
    for (int v = 1; v <= 5; v++) s += retained.covers(v) ? '1' : '0';
    return s;
  };
  EXPECT_EQ(covering(), "10010");
  retained.insert(-3);
  retained.insert(5);
  EXPECT_EQ(covering(), "10111");
  EXPECT_EQ(retained.sorted(), (CLAUSE{-3, 5}));
  retained.clear();
  EXPECT_TRUE(retained.empty());
  EXPECT_EQ(covering(), "10010");
  retained.insert(3);  // free again after clear, with either sign
  EXPECT_EQ(retained.sorted(), (CLAUSE{3}));
}

// Every byte value a model entry can hold (true, false and both forms of undefined) reads
// the same through is_true as through the solver's own comparison.
TEST(BlockingClause, IsTrueAgreesWithLboolEquality) {
  for (int value = 0; value < 4; value++) {
    Minisat::lbool b((uint8_t)value);
    EXPECT_EQ(is_true(b), b == Mtrue) << value;
  }
}

// The model that gives each literal's variable the literal's sign, in variable order.
void set_model(Model& model, const CLAUSE& A) {
  model.clear();
  for (int l : A) model.push(l > 0 ? Mtrue : Minisat::lbool((uint8_t)1));
}

// Free 2, 3, 5; quantified 1, 4, 6; A sets 1, 2, 5 true and 3, 4, 6 false.
TEST(BlockingClause, RetainsLowestTrueFreeLiteralOfClausesWithoutTrueQuantified) {
  struct Row {
    std::string cnf;
    CLAUSE retained;  // ascending
  };
  const std::vector<Row> rows = {
      {"p cnf 6 1\n5 2 0\n", {2}},                      // lowest-numbered true free literal only
      {"p cnf 6 1\n1 -3 0\n", {}},                      // a true quantified literal covers it
      {"p cnf 6 2\n5 -6 0\n2 5 0\n", {2}},              // 5 needed by no clause of its own
      {"p cnf 6 2\n1 -3 0\n-3 4 0\n", {-3}},            // the only true literal: always retained
      {"p cnf 6 3\n2 5 0\n5 3 0\n-3 4 2 0\n", {2, 5}},  // 5 needed by (5 3), 3 false
      {"p cnf 6 1\n-2 3 0\n", {}},                      // no true literal at all
  };
  for (const Row& row : rows) {
    Vorbix vx;
    load_problem(vx, row.cnf, "2 3 5");
    Model model;
    set_model(model, CLAUSE{1, 2, -3, -4, 5, -6});
    RetainedLits reduced;
    reduced.reset(vx.quant_flags);
    BlockingClause(vx).reduce(reduced, model);
    EXPECT_EQ(reduced.sorted(), row.retained) << row.cnf;
  }
}

// The clause tried first for a literal is the one that it needed last time; a run of models
// through one record retains what a fresh record retains for each.
TEST(BlockingClause, SameRetainedWhateverTheEarlierModels) {
  const std::string cnf = "p cnf 6 7\n2 3 -1 0\n2 -5 4 0\n-3 5 0\n3 5 6 0\n-2 -3 0\n2 5 0\n-5 -6 1 0\n";
  Vorbix carried;
  load_problem(carried, cnf, "2 3 5");
  BlockingClause carried_blocking(carried);
  for (int bits = 0; bits < 64; bits++) {
    CLAUSE A;
    for (int v = 1; v <= 6; v++) A.push_back(((bits * 37 + 11) >> (v - 1)) & 1 ? v : -v);  // 64 models, shuffled
    Model model;
    set_model(model, A);
    Vorbix fresh;
    load_problem(fresh, cnf, "2 3 5");
    RetainedLits a, b;
    a.reset(carried.quant_flags);
    b.reset(fresh.quant_flags);
    carried_blocking.reduce(a, model);
    BlockingClause(fresh).reduce(b, model);
    EXPECT_EQ(a.sorted(), b.sorted()) << bits;
  }
}

TEST(BlockingClause, EmptyWithoutFreeVariables) {
  Vorbix vx;
  load_problem(vx, "p cnf 3 2\n1 2 0\n-3 0\n", "");
  ASSERT_TRUE(vx.glob_slvr->solve());
  CLAUSE blk;
  BlockingClause(vx).make(blk);
  EXPECT_TRUE(blk.empty());
}

TEST(BlockingClause, FromGlobalModel) {
  Vorbix vx;
  load_problem(vx, "p cnf 4 4\n-1 0\n2 0\n-3 0\n1 4 0\n", "1 2 3");
  ASSERT_TRUE(vx.glob_slvr->solve());
  EXPECT_EQ(assignment(*vx.glob_slvr, 4), (CLAUSE{-1, 2, -3, 4}));
  CLAUSE blk;
  BlockingClause(vx).make(blk);
  EXPECT_EQ(blk, (CLAUSE{3, 1, -2}));  // -1, -3 and 2 each the only true literal of a unit
}

// Removable points: the implied clause holds the complements of the assumptions used.
TEST(RemovablePoint, ImpliedClause) {
  struct Row {
    std::string cnf;
    CLAUSE point;    // forced in the local solver
    CLAUSE implied;  // expected
  };
  const std::vector<Row> rows = {
      {"p cnf 7 2\n-2 5 -7 0\n1 3 0\n", {2, -5, 7}, {-2, 5, -7}},
      {"p cnf 7 2\n-2 0\n1 3 0\n", {2, -5, 7}, {-2}},
      {"p cnf 7 3\n-5 1 0\n-5 -1 0\n4 6 0\n", {-2, 5, -7}, {-5}},
  };
  for (const Row& row : rows) {
    Vorbix vx;
    load_problem(vx, row.cnf, "2 5 7");
    auto local = solved_with(7, row.point);
    Minisat::vec<Mlit> assumps;
    ASSERT_TRUE(PointsEngine(vx).removable_bnd_pnt(assumps, local.get())) << row.cnf;
    EXPECT_EQ(assumps.size(), 3);
    CLAUSE implied;
    vx.gen_impl_cls(implied, assumps);
    EXPECT_EQ(implied, row.implied) << row.cnf;
  }
}

TEST(RemovablePoint, NoFreeVariables) {
  Vorbix sat, unsat;
  load_problem(sat, "p cnf 2 1\n1 2 0\n", "");
  load_problem(unsat, "p cnf 2 2\n1 0\n-1 0\n", "");
  auto local = solved_with(2, {});
  Minisat::vec<Mlit> a1, a2;
  EXPECT_FALSE(PointsEngine(sat).removable_bnd_pnt(a1, local.get()));
  EXPECT_TRUE(PointsEngine(unsat).removable_bnd_pnt(a2, local.get()));
  CLAUSE implied;
  unsat.gen_impl_cls(implied, a2);
  EXPECT_TRUE(implied.empty());
}

TEST(RemovablePoint, UnremovableLeavesModelAgreeingOnFreeVariables) {
  Vorbix vx;
  load_problem(vx, "p cnf 4 2\n1 -2 0\n3 4 0\n", "2 4");
  auto local = solved_with(4, {2, -4});
  Minisat::vec<Mlit> assumps;
  ASSERT_FALSE(PointsEngine(vx).removable_bnd_pnt(assumps, local.get()));
  CLAUSE A = assignment(*vx.glob_slvr, 4);
  EXPECT_EQ(A[1], 2);
  EXPECT_EQ(A[3], -4);
  EXPECT_EQ(A[0], 1);
  EXPECT_EQ(A[2], 3);
}

// glob_slvr's model: x1 true, y2 false, x3 false, x4 true.
const char* kXlitCnf = "p cnf 4 4\n1 0\n-2 0\n-3 0\n4 0\n";

TEST(SatXlit, SkipsFreeTakesFirstTrueQuantified) {
  Vorbix vx;
  load_problem(vx, kXlitCnf, "2");
  ASSERT_TRUE(vx.glob_slvr->solve());
  CLAUSE blk{2};
  PointsEngine(vx).add_sat_xlit(blk, CLAUSE{-2, -1, -3, 4});
  EXPECT_EQ(blk, (CLAUSE{2, -3}));
}

TEST(SatXlit, NoneTrueStopsWithDump) {
  for (CLAUSE targ : {CLAUSE{-1}, CLAUSE{}}) {
    Vorbix vx;
    load_problem(vx, kXlitCnf, "2");
    vx.glob_slvr->solve();
    CLAUSE blk{2};
    try {
      PointsEngine(vx).add_sat_xlit(blk, targ);
      ADD_FAILURE() << "no fault";
    } catch (const Fault& f) {
      EXPECT_EQ(f.status(), 1);
      EXPECT_EQ(f.out(), "p2rove_red, line 38\ny2\n" + std::string(targ.empty() ? "" : "~x1") + "\nx1 ~y2 ~x3 x4\n");
      EXPECT_EQ(f.err(), "");
    }
  }
}

TEST(Printers, SymbolicLiterals) {
  Vorbix vx;
  load_problem(vx, "p cnf 10 1\n1 0\n", "2 5");
  EXPECT_EQ(symbolic_text(CLAUSE{2, -10, -5, 3}, vx.quant_flags, true) + symbolic_text(CLAUSE{}, vx.quant_flags, true) +
                symbolic_text(CLAUSE{-2, 11}, vx.quant_flags, false),
            "y2 ~x10 ~y5 x3\n\n~y2 ?11");
}

TEST(CheckTime, ComparesUserTimeWithLimit) {
  Vorbix vx;
  EXPECT_TRUE(vx.check_time());  // no limit
  vx.set_time_limit(1e9f, Vorbix::CpuClock::Process);
  EXPECT_TRUE(vx.check_time());
  double usr = 0, sys = 0;
  while (usr < 0.02) self_cpu_times(usr, sys);
  vx.set_time_limit(0.01f, Vorbix::CpuClock::Process);
  EXPECT_FALSE(vx.check_time());
  EXPECT_EQ(vx.stopped, Vorbix::Stopped::TimeLimit);
}

// Checks between readings of the CPU time are skipped only while the limit cannot have been
// reached: the first check after the time is used up sees it.
TEST(CheckTime, SeesTheLimitRightAfterItIsReached) {
  Vorbix vx;
  double usr = 0, sys = 0;
  self_cpu_times(usr, sys);
  float limit = (float)(usr + 0.05);
  vx.set_time_limit(limit, Vorbix::CpuClock::Process);
  EXPECT_TRUE(vx.check_time());
  for (;;) {
    self_cpu_times(usr, sys);
    bool go_on = vx.check_time();
    if (usr >= (double)limit) {
      EXPECT_FALSE(go_on);
      break;
    }
  }
}

// A solve's own clock counts the CPU time of the thread that set the record up, from then on:
// neither what that thread used before nor what another thread uses meanwhile.
TEST(CheckTime, ThreadClockCountsOnlyThisSolve) {
  auto burn = [](double secs) {
    double start = thread_cpu_seconds();
    while (thread_cpu_seconds() - start < secs) {
    }
  };
  burn(0.2);  // earlier work of this thread
  Vorbix vx;
  vx.load(problem_from_clauses({{1}}, {}, {}));
  vx.set_time_limit(0.1f, Vorbix::CpuClock::Thread);
  vx.init();
  EXPECT_TRUE(vx.check_time());
  std::thread other(burn, 0.2);  // concurrent work of another thread
  other.join();
  EXPECT_TRUE(vx.check_time());
  burn(0.12);
  EXPECT_FALSE(vx.check_time());
}

// A request reaches the request of a nested run while that run is registered, and only then;
// a nested run is refused once a stop was requested.
TEST(StopRequest, ReachesANestedRunWhileItIsRegistered) {
  StopRequest outer, nested, refused;
  ASSERT_TRUE(outer.begin_nested(&nested));
  outer.request(2);
  EXPECT_EQ(nested.cause(), 2);
  outer.end_nested();

  StopRequest first, second;
  ASSERT_TRUE(first.begin_nested(&second));
  first.end_nested();
  first.request(15);
  EXPECT_FALSE(second.requested());
  EXPECT_FALSE(outer.begin_nested(&refused));
  EXPECT_FALSE(refused.requested());
}

// The CPU time of the other engines of a portfolio counts against the record's limit.
TEST(CheckTime, CountsTheOthersOfAPortfolio) {
  for (double others : {0.0, 0.6}) {
    Vorbix vx;
    vx.load(problem_from_clauses({{1}}, {}, {}));
    vx.set_time_limit(0.5f, Vorbix::CpuClock::Thread);
    vx.init();
    EXPECT_TRUE(vx.check_time());  // armed to read again later
    vx.share_time_limit([others] { return others; }, 1);
    EXPECT_EQ(vx.check_time(), others < 0.5) << others;
    EXPECT_GE(vx.cpu_used(), others);
  }
}

// Two frames of n latches, next = latch AND input (Tseitin clauses), every reset clause a
// target, the last latches free: a problem that the frames and BDD engines both solve at once.
std::string and_frames_cnf(int n, std::string& free_vars, std::string& targets) {
  std::string body;
  int count = 0;
  for (int frame = 0; frame < 2; frame++)
    for (int i = 1; i <= n; i++) {
      int s = 2 * n * frame + i, in = s + n, t = s + 2 * n;
      body += strprintf("%d %d 0\n%d %d 0\n%d %d %d 0\n", -t, s, -t, in, t, -s, -in);
      count += 3;
      if (frame == 1) free_vars += strprintf("%d ", t);
    }
  for (int i = 1; i <= n; i++) {
    targets += strprintf("%d ", count++);
    body += strprintf("%d 0\n", -i);
  }
  return strprintf("p cnf %d %d\n", 5 * n, count) + body;
}

std::vector<CLAUSE> sorted_clauses(const DNF& clauses) {
  std::vector<CLAUSE> list;
  for (LITS c : clauses) list.emplace_back(c.begin(), c.end());
  std::sort(list.begin(), list.end());
  return list;
}

// The pair's answer is one engine's own, and the attempts say which engines ran: the SAT
// engine alone when its head start suffices, the BDD engine alone when its head start does,
// and without head starts the BDD engine, and the SAT engine too unless the BDD engine was done
// before it started.
TEST(Portfolio, TheAnswerIsOneEnginesOwn) {
  struct Row {
    double sat_head, bdd_head;
    std::vector<std::string> ran;  // empty: either
  };
  const Row rows[] = {{30, 0, {"frames"}}, {0, 30, {"bdd"}}, {0, 0, {}}};
  std::string free_vars, targets;
  const std::string cnf = and_frames_cnf(5, free_vars, targets);
  auto alone = [&](bool (*loop)(Vorbix&)) {
    Vorbix vx;
    load_problem(vx, cnf, free_vars, targets);
    EXPECT_TRUE(loop(vx));
    return sorted_clauses(vx.new_clauses);
  };
  std::vector<CLAUSE> by_frames = alone(run_frames_engine);
  std::vector<CLAUSE> by_bdd = alone([](Vorbix& vx) { return run_bdd_engine(vx, {}); });
  for (const Row& row : rows) {
    Vorbix vx;
    load_problem(vx, cnf, free_vars, targets);
    std::vector<Attempt> attempts;
    std::string answered_by;
    ASSERT_TRUE(run_pair(vx, {"frames", run_frames_engine, {}, row.sat_head, row.bdd_head}, attempts, answered_by));
    EXPECT_EQ(vx.targets_done, vx.targets_total);
    EXPECT_EQ(vx.stopped, Vorbix::Stopped::No);
    std::vector<std::string> ran;
    for (const Attempt& a : attempts) {
      ran.push_back(a.engine);
      EXPECT_EQ(a.outcome, a.engine == answered_by ? "finished" : "beaten") << a.engine;
    }
    if (!row.ran.empty()) {
      EXPECT_EQ(ran, row.ran) << row.sat_head;
    }
    EXPECT_NE(std::find(ran.begin(), ran.end(), answered_by), ran.end());
    EXPECT_EQ(sorted_clauses(vx.new_clauses), answered_by == "bdd" ? by_bdd : by_frames) << answered_by;
  }
}

// Both engines of a pair stop at the one time limit, which counts the CPU time of both
// threads and of the BDD engine's child. The problem: a random 3-CNF of 300 variables, far
// beyond the BDDs in a second, and some seconds of the frames engine.
TEST(Portfolio, SharesTheTimeLimit) {
#ifdef VORBIX_SANITIZED
  // The library checks its time limit between solver calls, and under the sanitizers a single
  // solve of this problem takes over a second, past the margin below (seen in the sanitized
  // suite: 2.1 s against a limit of 0.3 s). The normal suite holds the bound.
  GTEST_SKIP() << "one solver call under the sanitizers outlasts the margin of this limit";
#endif
  std::string cnf = "p cnf 300 1200\n", free_vars, targets;
  uint64_t seed = 3;
  auto next = [&seed](int m) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (int)((seed >> 33) % m);
  };
  for (int i = 0; i < 1200; i++) {
    int a = next(300), b = (a + 1 + next(299)) % 300, c = a;
    while (c == a || c == b) c = next(300);
    cnf += strprintf("%d %d %d 0\n", (next(2) ? 1 : -1) * (1 + a), (next(2) ? 1 : -1) * (1 + b), (next(2) ? 1 : -1) * (1 + c));
  }
  for (int v = 1; v <= 30; v++) free_vars += strprintf("%d ", v);
  for (int i = 0; i < 20; i++) targets += strprintf("%d ", i);
  TempDir dir;
  write_problem(dir, "r", cnf, free_vars, targets);
  Vorbix vx;
  vx.read_input(dir.file("r").c_str());
  const float limit = 0.3f;
  vx.set_time_limit(limit, Vorbix::CpuClock::Thread);  // from init on
  vx.init();
  std::vector<Attempt> attempts;
  std::string answered_by;
  EXPECT_FALSE(run_pair(vx, {"frames", run_frames_engine, {}, 0, 0.05}, attempts, answered_by));
  EXPECT_EQ(vx.stopped, Vorbix::Stopped::TimeLimit);
  EXPECT_TRUE(answered_by.empty());
  ASSERT_EQ(attempts.size(), 2u);
  double both = attempts[0].cpu_time + attempts[1].cpu_time;
  EXPECT_GE(both, limit * 0.9);
  EXPECT_GE(vx.cpu_used(), both);  // the record has taken in the helper's time
  EXPECT_LT(vx.cpu_used(), limit + 0.25);
}

}  // namespace
