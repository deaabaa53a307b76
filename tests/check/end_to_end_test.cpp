// Randomized end-to-end runs: generated problems of many shapes, each solved by vorbix with
// each engine (the default points engine, --engine=subspace, --engine=frames, --engine=bdd and
// --engine=auto) and verified by vorbix-check with both its methods; those of at most 16 variables
// are also compared with enumeration, which also judges vorbix-check's verdicts (both methods) on
// altered solutions, once per problem.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include <minisat/core/Solver.h>

#include "engine/record.h"
#include "engine/subspace/frames.h"
#include "engine/subspace/subspace.h"
#include "tests/check/enumerate.h"
#include "tests/test_util.h"
#include "tools/circuit/bench.h"
#include "tools/gen/random_cnf.h"
#include "tools/gen/rng.h"

namespace {

struct Family {
  std::string name;
  int count;
  std::function<Problem(Rng&)> make;
  std::function<std::vector<std::string>(Rng&)> limits;  // vorbix's options; none: no limit
  // What this family's problems must show besides a verified solution.
  std::function<void(const Problem&, const Clauses& solution)> expect;
};

// A small random problem; the families below change one aspect of it.
RandomSpec small_spec(Rng& r) {
  RandomSpec s;
  s.vars = r.between(3, 14);
  s.clauses = r.between(s.vars, 4 * s.vars);
  s.max_width = std::min(r.between(2, 4), s.vars);
  s.min_width = r.between(std::min(2, s.max_width), s.max_width);
  s.free_fraction = r.between(1, 9) / 10.0;
  s.targets = r.between(1, std::min(5, s.clauses));
  s.seed = r.next();
  return s;
}

RandomSpec medium_spec(Rng& r) {
  RandomSpec s;
  s.vars = r.between(30, 60);
  s.clauses = s.vars * r.between(35, 42) / 10;
  s.free_fraction = r.between(2, 5) / 10.0;
  s.targets = r.between(2, 8);
  s.seed = r.next();
  return s;
}

// A few frames of s27, s298 or s344, with all, some or none of the reset clauses as targets.
Problem circuit_problem(Rng& r) {
  static const char* names[] = {"s27", "s298", "s344"};
  static const int max_frames[] = {6, 3, 2};
  int which = r.between(0, 2);
  Netlist net = read_bench(std::string(CIRCUIT_DIR) + "/" + names[which] + ".bench");
  UnrollOptions opts;
  opts.frames = r.between(1, max_frames[which]);
  int choice = r.between(0, 3);
  if (choice == 1) opts.target_latches = r.sample((int)net.latches.size(), r.between(1, (int)net.latches.size()));
  opts.free_last_inputs = choice == 2;
  opts.free_last_outputs = choice == 3;
  Problem p = unroll(net, opts).problem;
  if (r.between(0, 5) == 0) p.targets.clear();
  return p;
}

// One latch's reset clause as the target, over more frames of s27, s298 or s344: the
// property generation at depth that the frames engine's chain of cuts is for.
Problem depth_problem(Rng& r) {
  static const char* names[] = {"s27", "s298", "s344"};
  static const int max_frames[] = {8, 6, 4};
  int which = r.between(0, 2);
  Netlist net = read_bench(std::string(CIRCUIT_DIR) + "/" + names[which] + ".bench");
  UnrollOptions opts;
  opts.frames = r.between(2, max_frames[which]);
  opts.target_latches = r.sample((int)net.latches.size(), 1);
  if (r.between(0, 3) == 0) opts.free_latches = r.sample((int)net.latches.size(), r.between(1, (int)net.latches.size()));
  return unroll(net, opts).problem;
}

template <typename Change>
std::function<Problem(Rng&)> random_family(std::function<RandomSpec(Rng&)> base, Change change) {
  return [base, change](Rng& r) {
    RandomSpec s = base(r);
    change(s, r);
    return random_problem(s);
  };
}

const std::vector<Family>& families() {
  auto same = [](RandomSpec&, Rng&) {};
  static const std::vector<Family> all = {
      {"mixed", 60, random_family(small_spec, same), nullptr, nullptr},
      {"no_free_vars", 20, random_family(small_spec, [](RandomSpec& s, Rng&) { s.free_fraction = 0; }), nullptr, nullptr},
      {"all_vars_free", 20, random_family(small_spec, [](RandomSpec& s, Rng&) { s.free_fraction = 1; }), nullptr, nullptr},
      {"no_targets", 15, random_family(small_spec, [](RandomSpec& s, Rng&) { s.targets = 0; }), nullptr,
       [](const Problem&, const Clauses& sol) { EXPECT_TRUE(sol.empty()); }},
      {"unsat", 15,
       random_family(small_spec,
                     [](RandomSpec& s, Rng& r) {
                       s.vars = r.between(4, 10);
                       s.min_width = s.max_width = 3;
                       s.clauses = 10 * s.vars;
                     }),
       nullptr, [](const Problem& p, const Clauses&) { EXPECT_FALSE(Enumerated(p).satisfiable()); }},
      // A target that the other clauses imply has no boundary point, so nothing is derived.
      {"targets_implied", 20, random_family(small_spec, [](RandomSpec& s, Rng&) { s.implied_targets = s.targets < s.clauses; }),
       nullptr, [](const Problem&, const Clauses& sol) { EXPECT_TRUE(sol.empty()); }},
      {"unit_and_long_clauses", 20,
       random_family(small_spec,
                     [](RandomSpec& s, Rng& r) {
                       s.vars = r.between(8, 16);
                       s.clauses = r.between(s.vars, 3 * s.vars);
                       s.min_width = 1;
                       s.max_width = r.between(6, s.vars);
                       s.targets = r.between(1, 6);
                     }),
       nullptr, nullptr},
      {"medium", 15, random_family(medium_spec, same), nullptr, nullptr},
      {"circuit", 25, circuit_problem, nullptr, nullptr},
      {"depth", 20, depth_problem, nullptr, nullptr},
      {"limits", 15, random_family(medium_spec, same),
       [](Rng& r) {
         std::vector<std::string> opts{std::string("e") += std::to_string(r.between(1, 3))};
         if (r.coin()) opts.push_back("t0.005");
         return opts;
       },
       nullptr},
      {"limits_small", 10, random_family(small_spec, same),
       [](Rng& r) { return std::vector<std::string>{std::string("e") += std::to_string(r.between(1, 2))}; }, nullptr},
  };
  return all;
}

struct Case {
  size_t family;
  int index;
  std::string engine;
};

// Random 3-CNF of 30 to 60 variables near the threshold: beyond what the BDD engine handles in
// the clause order of a random formula (minutes each), so it runs on the other families (auto,
// which leaves the BDD engine out where it sees no gates, runs on them too).
bool uses_medium_spec(const Family& f) { return f.name == "medium" || f.name == "limits"; }

// The BDD method of vorbix-check on the problems whose BDDs stay small: few variables, or a
// circuit.
bool bdd_checkable(const Family& f, const Problem& p) { return p.num_vars <= 24 || f.name == "circuit"; }

const char* const kEngines[] = {"points", "subspace", "frames", "bdd", "auto"};

// Under the sanitizers, where every process costs several times as much, each engine runs a
// third of each family's problems, a different third for each engine in turn, so that every
// engine still meets every family and every problem still meets some engine.
#ifdef VORBIX_SANITIZED
const int kShare = 3;
#else
const int kShare = 1;
#endif

bool runs(int engine, size_t family, int index) {
  std::string name = kEngines[engine];
  return (name != "bdd" || !uses_medium_spec(families()[family])) && (index + engine) % kShare == 0;
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (int e = 0; e < (int)std::size(kEngines); e++)
    for (size_t f = 0; f < families().size(); f++)
      for (int i = 0; i < families()[f].count; i++)
        if (runs(e, f, i)) cases.push_back({f, i, kEngines[e]});
  return cases;
}

// The checker's verdicts on altered solutions test the checker, not the engine: they run once
// per problem, with the first engine that solves it.
bool first_run_of_problem(const Case& c) {
  for (int e = 0; e < (int)std::size(kEngines); e++)
    if (runs(e, c.family, c.index)) return c.engine == kEngines[e];
  return false;
}

const char* const kMethods[] = {"--method=sat", "--method=bdd"};

RunResult run_check(const std::string& dir, bool partial, const char* method) {
  std::vector<std::string> argv{VORBIX_CHECK_BIN, "p", method};
  if (partial) argv.push_back("--partial");
  return run_program(argv, dir);
}

// The clauses of a CNF file (the header line skipped), read with no help from the tools.
Clauses read_cnf_clauses(const std::string& path) {
  std::ifstream in(path);
  std::string header;
  std::getline(in, header);
  Clauses cs;
  std::vector<int> c;
  for (int l; in >> l;) {
    if (l != 0) {
      c.push_back(l);
      continue;
    }
    cs.push_back(c);
    c.clear();
  }
  return cs;
}

void write_solution(const std::string& path, int num_vars, const Clauses& s) {
  std::ofstream out(path);
  out << "p cnf " << num_vars << " " << s.size() << "\n";
  for (const std::vector<int>& c : s) {
    for (int l : c) out << l << " ";
    out << "0\n";
  }
}

// The assignment in vorbix-check's report of a failed property 3.
std::vector<int> reported_assignment(const std::string& out) {
  const std::string key = "assignment ";
  std::istringstream in(out.substr(out.find(key) + key.size()));
  std::vector<int> y;
  for (int l; in >> l && l != 0;) y.push_back(l);
  return y;
}

// vorbix-check on a solution with one clause left out and on one with a clause of free
// literals added: its verdict must be the one enumeration gives.
void expect_verdicts_on_altered(const Problem& p, const Enumerated& en, const Clauses& s, const TempDir& dir, Rng& r) {
  if (!s.empty()) {
    Clauses less = s;
    less.erase(less.begin() + r.below(less.size()));
    write_solution(dir.file("p.res.cnf"), p.num_vars, less);
    for (const char* method : kMethods) {
      RunResult c = run_check(dir.path(), false, method);
      if (en.differences(less) == 0) {
        EXPECT_EQ(c.out, "verified\n") << method;
      } else {
        EXPECT_EQ(c.out.rfind("property 3 failed: ", 0), 0u) << method << ": " << c.out;
        EXPECT_TRUE(en.is_counterexample(reported_assignment(c.out), less)) << method << ": " << c.out;
      }
    }
  }
  if (!p.free_vars.empty()) {
    std::vector<int> extra;
    for (int i : r.sample((int)p.free_vars.size(), r.between(1, std::min(3, (int)p.free_vars.size()))))
      extra.push_back(r.coin() ? p.free_vars[i] : -p.free_vars[i]);
    Clauses more = s;
    more.push_back(extra);
    write_solution(dir.file("p.res.cnf"), p.num_vars, more);
    RunResult c = run_check(dir.path(), false, kMethods[0]);
    if (en.implies(extra))
      EXPECT_EQ(c.out, "verified\n");
    else
      EXPECT_EQ(c.out.rfind("property 2 failed: solution clause " + std::to_string(more.size()) + " ", 0), 0u) << c.out;
  }
}

std::string case_name(const Case& c) {
  return families()[c.family].name + "_" + std::to_string(c.index) + (c.engine == "points" ? "" : "_" + c.engine);
}

void PrintTo(const Case& c, std::ostream* os) { *os << case_name(c); }

class EndToEnd : public testing::TestWithParam<Case> {};

TEST_P(EndToEnd, SolvedAndVerified) {
  const Family& fam = families()[GetParam().family];
  Rng r(GetParam().family * 1000003 + GetParam().index);
  Problem p = fam.make(r);
  std::vector<std::string> args{"p"};
  if (GetParam().engine != "points") args.push_back("--engine=" + GetParam().engine);
  if (fam.limits)
    for (const std::string& o : fam.limits(r)) args.push_back(o);
  TempDir dir;
  write_problem(dir.file("p"), p);
  std::string shape = std::to_string(p.num_vars) + " variables, " + std::to_string(p.clauses.size()) + " clauses, " +
                      std::to_string(p.free_vars.size()) + " free, " + std::to_string(p.targets.size()) + " targets";
  for (size_t i = 1; i < args.size(); i++) shape += ", " + args[i];
  SCOPED_TRACE(shape);

  RunResult run = run_vorbix(args, dir.path());
  bool finished = run.status == 0;
  if (fam.limits)
    ASSERT_TRUE(finished || (run.status == 1 && run.out.find("not finished\n") != std::string::npos)) << run.out << run.err;
  else
    ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const char* method : kMethods) {
    if (method != kMethods[0] && !bdd_checkable(fam, p)) continue;
    RunResult check = run_check(dir.path(), !finished, method);
    EXPECT_EQ(check.status, 0) << method << ": " << check.err;
    EXPECT_EQ(check.out, "verified\n") << method;
  }

  Clauses s = read_cnf_clauses(dir.file("p.res.cnf"));
  if (fam.expect) fam.expect(p, s);
  if (p.num_vars > 16) return;
  Enumerated en(p);
  for (const std::vector<int>& c : s) {
    for (int l : c) EXPECT_TRUE(std::binary_search(p.free_vars.begin(), p.free_vars.end(), std::abs(l))) << l;
    EXPECT_TRUE(en.implies(c));
  }
  if (!finished) return;
  EXPECT_EQ(en.differences(s), 0) << "assignments of the free variables where the solution is wrong";
  if (first_run_of_problem(GetParam())) expect_verdicts_on_altered(p, en, s, dir, r);
}

INSTANTIATE_TEST_SUITE_P(Generated, EndToEnd, testing::ValuesIn(all_cases()),
                         [](const testing::TestParamInfo<Case>& i) { return case_name(i.param); });

// The subspace and frames engines with their global and local views in one solver, as they
// run on large formulas, on small ones: staying shared to the end, and moving to a solver of
// its own after the first few excluding clauses. vorbix-check verifies every answer (and the
// enumeration too where it can), on the families whose proofs go through boundary points and
// cuts.
TEST(SharedSolver, AnswersAreVerified) {
  struct Row {
    const char* name;
    Vorbix::Sharing sharing;
  };
  const Row rows[] = {{"shared throughout", {0, 1e9, SIZE_MAX}}, {"own solver after two", {0, 0, 2}}};
  const struct {
    const char* name;
    bool (*run)(Vorbix&);
  } engines[] = {{"subspace", run_subspace_engine}, {"frames", run_frames_engine}};
  const char* kinds[] = {"mixed", "no_free_vars", "unsat", "circuit", "depth"};
  for (const auto& engine : engines) {
    for (const Row& row : rows)
      for (const char* kind : kinds) {
        const Family& fam = *std::find_if(families().begin(), families().end(), [&](const Family& f) { return f.name == kind; });
        for (int index = 0; index < 3; index++) {
          Rng r(977 * index + (int)fam.name.size());
          Problem p = fam.make(r);
          SCOPED_TRACE(std::string(engine.name) + ", " + row.name + ", " + kind + " " + std::to_string(index));
          Vorbix vx;
          vx.load(p);
          vx.sharing = row.sharing;
          vx.init(true);
          ASSERT_TRUE(vx.shared());
          ASSERT_TRUE(engine.run(vx));
          Clauses solution;
          for (LITS c : vx.new_clauses) solution.emplace_back(c.begin(), c.end());
          TempDir dir;
          write_problem(dir.file("p"), p);
          write_solution(dir.file("p.res.cnf"), p.num_vars, solution);
          EXPECT_EQ(run_check(dir.path(), false, kMethods[0]).out, "verified\n");
          if (p.num_vars <= 16) {
            EXPECT_EQ(Enumerated(p).differences(solution), 0);
          }
        }
      }
  }
}

// The frames engine with its global solver loaded on demand, below the size of a shared one:
// once loaded it holds what a solver loaded at set-up would, so every call and answer is the
// same as on a record set up with its global solver; and the runs that the parts before the
// cuts settle never load it.
TEST(GlobalSolverOnDemand, SameCallsAndAnswersAsLoadedAtSetUp) {
  const char* kinds[] = {"mixed", "no_free_vars", "unsat", "circuit", "depth"};
  int never_loaded = 0;
  for (const char* kind : kinds) {
    const Family& fam = *std::find_if(families().begin(), families().end(), [&](const Family& f) { return f.name == kind; });
    for (int index = 0; index < 4; index++) {
      Rng r(613 * index + (int)fam.name.size());
      Problem p = fam.make(r);
      SCOPED_TRACE(std::string(kind) + " " + std::to_string(index));
      Vorbix at_setup, on_demand;
      at_setup.load(p);
      at_setup.init(false);
      on_demand.load(p);
      on_demand.sharing.from_literals = SIZE_MAX;
      on_demand.init(true);
      ASSERT_FALSE(on_demand.shared());
      bool finished = run_frames_engine(at_setup);
      EXPECT_EQ(run_frames_engine(on_demand), finished);
      EXPECT_EQ(on_demand.solver_calls, at_setup.solver_calls);
      EXPECT_EQ(on_demand.num_rem_pnts, at_setup.num_rem_pnts);
      EXPECT_EQ(on_demand.num_unrem_pnts, at_setup.num_unrem_pnts);
      ASSERT_EQ(on_demand.new_clauses.size(), at_setup.new_clauses.size());
      for (size_t i = 0; i < at_setup.new_clauses.size(); i++) {
        LITS a = at_setup.new_clauses[i], b = on_demand.new_clauses[i];
        EXPECT_EQ(std::vector<int>(b.begin(), b.end()), std::vector<int>(a.begin(), a.end()));
      }
      if (on_demand.glob_slvr == nullptr) {
        EXPECT_TRUE(finished);
        never_loaded++;
      }
    }
  }
  EXPECT_GT(never_loaded, 0) << "no run was settled by the parts before its cuts";
}

// Whether ∃X[F] and ∃X[H] hold at each assignment of a few free variables, by one MiniSat call
// per assignment: an oracle for unrolled circuits too large to enumerate whole.
class FreeOracle {
 public:
  explicit FreeOracle(const Problem& p) : p_(p) {
    std::vector<char> is_target(p.clauses.size(), 0);
    for (int t : p.targets) is_target[t] = 1;
    for (size_t i = 0; i < p.clauses.size(); i++) {
      add(f_, p.clauses[i]);
      if (!is_target[i]) add(h_, p.clauses[i]);
    }
  }
  // An assignment of the free variables that satisfies s and H but not F; empty: none.
  std::vector<int> counterexample(const Clauses& s) {
    size_t n = p_.free_vars.size();
    for (uint32_t bits = 0; bits < (1u << n); bits++) {
      std::vector<int> y;
      for (size_t i = 0; i < n; i++) y.push_back(bits >> i & 1 ? p_.free_vars[i] : -p_.free_vars[i]);
      if (satisfies(y, s) && sat(h_, y) && !sat(f_, y)) return y;
    }
    return {};
  }
  bool is_counterexample(const std::vector<int>& y, const Clauses& s) {
    return y.size() == p_.free_vars.size() && satisfies(y, s) && sat(h_, y) && !sat(f_, y);
  }

 private:
  void add(Minisat::Solver& solver, LITS c) {
    Minisat::vec<Minisat::Lit> lits;
    for (int l : c) {
      while (solver.nVars() < std::abs(l)) solver.newVar();
      lits.push(Minisat::mkLit(std::abs(l) - 1, l < 0));
    }
    solver.addClause(lits);
  }
  bool sat(Minisat::Solver& solver, const std::vector<int>& y) {
    Minisat::vec<Minisat::Lit> assumps;
    for (int l : y) {
      while (solver.nVars() < std::abs(l)) solver.newVar();
      assumps.push(Minisat::mkLit(std::abs(l) - 1, l < 0));
    }
    return solver.solve(assumps);
  }
  static bool satisfies(const std::vector<int>& y, const Clauses& s) {
    for (const std::vector<int>& c : s) {
      bool holds = false;
      for (int l : c) holds = holds || std::find(y.begin(), y.end(), l) != y.end();
      if (!holds) return false;
    }
    return true;
  }
  const Problem& p_;
  Minisat::Solver f_, h_;
};

// vorbix-check on unrolled circuits at depth, where property 3 goes through the layers around
// the targets: the frames engine's solution is verified, and the solution with one clause or
// all of them left out gets the oracle's verdict (a counterexample that the oracle confirms).
TEST(CheckAtDepth, VerdictsOnAlteredSolutions) {
  static const char* names[] = {"s27", "s298", "s344"};
  int wrong = 0;  // altered solutions that are wrong: the cases must include some
  for (int i = 0; i < 12; i++) {
    Rng r(77000 + i);
    int which = r.between(0, 2);
    Netlist net = read_bench(std::string(CIRCUIT_DIR) + "/" + names[which] + ".bench");
    UnrollOptions opts;
    opts.frames = r.between(2, which == 0 ? 6 : 4);
    int latches = (int)net.latches.size();
    if (r.coin()) opts.target_latches = r.sample(latches, r.between(1, 3));
    opts.free_latches = r.sample(latches, r.between(1, std::min(5, latches)));
    Problem p = unroll(net, opts).problem;
    SCOPED_TRACE(std::string(names[which]) + ", " + std::to_string(opts.frames) + " frames, case " + std::to_string(i));
    TempDir dir;
    write_problem(dir.file("p"), p);
    ASSERT_EQ(run_vorbix({"p", "--engine=frames"}, dir.path()).status, 0);
    EXPECT_EQ(run_check(dir.path(), false, kMethods[0]).out, "verified\n");
    Clauses s = read_cnf_clauses(dir.file("p.res.cnf"));
    FreeOracle oracle(p);
    EXPECT_TRUE(oracle.counterexample(s).empty());
    std::vector<Clauses> altered{Clauses{}};
    if (!s.empty()) {
      altered.push_back(s);
      altered.back().erase(altered.back().begin() + r.below(s.size()));
    }
    for (const Clauses& less : altered) {
      write_solution(dir.file("p.res.cnf"), p.num_vars, less);
      RunResult c = run_check(dir.path(), false, kMethods[0]);
      if (oracle.counterexample(less).empty()) {
        EXPECT_EQ(c.out, "verified\n");
      } else {
        wrong++;
        ASSERT_EQ(c.out.rfind("property 3 failed: ", 0), 0u) << c.out;
        EXPECT_TRUE(oracle.is_counterexample(reported_assignment(c.out), less)) << c.out;
      }
    }
  }
  EXPECT_GT(wrong, 0);
}

}  // namespace
