// The solver bridge: literal conversions, loading, the final-conflict test and limitTime.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <memory>

#include "bridge/bridge.h"
#include "tests/test_util.h"

namespace {

using Minisat::mkLit;

std::vector<int> ints(const Minisat::vec<Mlit>& v) {
  std::vector<int> out;
  for (int i = 0; i < v.size(); i++) out.push_back(Minisat::toInt(v[i]));
  return out;
}

TEST(Bridge, SolverVariables) {
  for (int n : {-3, 0, 5}) {
    std::unique_ptr<Minisat::Solver> s(init_sat_solver(n));
    EXPECT_EQ(s->nVars(), n > 0 ? n : 0);
  }
}

TEST(Bridge, ConversionsAppend) {
  Minisat::vec<Mlit> v;
  v.push(mkLit(7, false));
  conv_to_mclause(v, CLAUSE{1, -1});
  EXPECT_EQ(ints(v), (std::vector<int>{Minisat::toInt(mkLit(7, false)), Minisat::toInt(mkLit(0, false)),
                                       Minisat::toInt(mkLit(0, true))}));
  Minisat::vec<Mlit> a;
  add_negated_assumps(a, CLAUSE{3, -5});
  add_assumps(a, CLAUSE{3});
  add_assumps(a, CLAUSE{});
  EXPECT_EQ(ints(a), (std::vector<int>{Minisat::toInt(mkLit(2, true)), Minisat::toInt(mkLit(4, false)),
                                       Minisat::toInt(mkLit(2, false))}));
}

TEST(Bridge, BackToProgramLiterals) {
  std::unique_ptr<Minisat::Solver> s(init_sat_solver(4));
  EXPECT_EQ(mlit_to_lit(s.get(), mkLit(3, true)), -4);
  EXPECT_EQ(mlit_to_lit(s.get(), mkLit(0, false)), 1);
}

TEST(Bridge, LoadingOddClauses) {
  std::unique_ptr<Minisat::Solver> s(init_sat_solver(2));
  DNF set;
  accept_new_clauses(s.get(), set);
  set.push_back(CLAUSE{1, 1});
  set.push_back(CLAUSE{2, -2});
  accept_new_clauses(s.get(), set);
  Minisat::vec<Mlit> a;
  add_assumps(a, CLAUSE{-1});
  EXPECT_FALSE(s->solve(a));  // the unit 1 was loaded
  EXPECT_TRUE(s->solve());
  accept_new_clause(s.get(), CLAUSE{});
  EXPECT_FALSE(s->solve(a));
  EXPECT_EQ(s->conflict.size(), 0);
}

// The final conflict through ConflictSet: exactly the negations of the assumptions used.
TEST(Bridge, ConflictMembership) {
  std::unique_ptr<Minisat::Solver> s(init_sat_solver(5));
  accept_new_clause(s.get(), CLAUSE{-2, 4});  // 2 forces 4
  Minisat::vec<Mlit> a;
  add_assumps(a, CLAUSE{1, 2, -4, 5});
  ASSERT_FALSE(s->solve(a));
  ConflictSet cs;
  cs.load(*s);
  EXPECT_TRUE(cs.has(mkLit(1, true)));    // -2
  EXPECT_TRUE(cs.has(mkLit(3, false)));   // 4
  EXPECT_FALSE(cs.has(mkLit(0, true)));   // -1: assumption 1 was not used
  EXPECT_FALSE(cs.has(mkLit(1, false)));  // 2 itself
  EXPECT_FALSE(cs.has(mkLit(40, false))); // beyond the solver's variables
  cs.clear();
  EXPECT_FALSE(cs.has(mkLit(1, true)));
  // Reused on a larger solver after clearing.
  std::unique_ptr<Minisat::Solver> t(init_sat_solver(9));
  accept_new_clause(t.get(), CLAUSE{9});
  Minisat::vec<Mlit> b;
  add_assumps(b, CLAUSE{-9});
  ASSERT_FALSE(t->solve(b));
  cs.load(*t);
  EXPECT_TRUE(cs.has(mkLit(8, false)));
  EXPECT_FALSE(cs.has(mkLit(1, true)));
}

// limitTime, in a child so that the test process keeps its own limits.
TEST(Bridge, LimitTime) {
  RunResult r = run_in_child([] {
    rlimit rl, before;
    getrlimit(RLIMIT_CPU, &before);
    limitTime(0);
    getrlimit(RLIMIT_CPU, &rl);
    if (rl.rlim_cur != before.rlim_cur) exit(2);
    limitTime(12);
    getrlimit(RLIMIT_CPU, &rl);
    if (rl.rlim_cur != 12) exit(3);
    // A hard limit not above the argument leaves the soft limit as it is.
    rl.rlim_cur = 5;
    rl.rlim_max = 8;
    setrlimit(RLIMIT_CPU, &rl);
    limitTime(8);
    getrlimit(RLIMIT_CPU, &rl);
    if (rl.rlim_cur != 5) exit(4);
    limitTime(7);
    getrlimit(RLIMIT_CPU, &rl);
    if (rl.rlim_cur != 7) exit(5);
    exit(0);
  });
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

}  // namespace
