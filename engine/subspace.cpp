// The subspace engine (see subspace.h for what it proves and why it is sound).
#include "engine/subspace.h"
#include "engine/subspace_cut.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/phase_times.h"
#include "engine/blocking_clause.h"
#include "engine/record.h"

namespace {

enum class Answer { Sat, Unsat, Stopped };

// The state of the engine for one run: the record, the cut, and scratch lists sized once.
class SubspaceEngine {
 public:
  explicit SubspaceEngine(Record& vx) : vx_(vx), mark_(vx.num_vars + 1, 0), blocking_(vx) {}

  // The target loop: targets from the back of target_clauses, as the points engine takes them.
  bool run();

 private:
  bool prove(Lits targ);
  Answer solve(Minisat::Solver* slvr, const Minisat::vec<Mlit>& assumps);
  bool blocked_cube(Lits targ, const Minisat::vec<Minisat::lbool>& point, Clause& cube);
  bool difference_cube(Lits targ, const Minisat::vec<Minisat::lbool>& point, const Minisat::vec<Minisat::lbool>& model,
                       Clause& cube);
  bool model_true(const Minisat::vec<Minisat::lbool>& m, int lit) const {
    return is_true(m[std::abs(lit) - 1]) == (lit > 0);
  }

  Record& vx_;
  std::vector<char> mark_;  // by variable: scratch of blocked_cube and difference_cube
  std::vector<int> differ_;  // scratch of difference_cube
  Cut cut_;                 // separates every target from the free variables
  Clause free_part_;        // the free part of a point
  BlockingClause blocking_; // the points engine's blocking clauses
};

bool SubspaceEngine::run() {
  // A cut larger than the free variables covers no more than their assignments do.
  cut_ = timed(Phase::Setup, [&] {
    return separating_cut(vx_.all_clauses, vx_.target_positions, vx_.quant_flags, vx_.num_vars, vx_.free_list.size());
  });
  return vx_.prove_each_target([this](Lits targ) { return prove(targ); });
}

// Every solver call of the engine passes here: the time limit is checked before it, and the
// answer of a solve that a stop request interrupted is never used.
Answer SubspaceEngine::solve(Minisat::Solver* slvr, const Minisat::vec<Mlit>& assumps) {
  if (!vx_.check_time()) return Answer::Stopped;
  bool sat = vx_.solve(slvr, assumps);
  if (vx_.stop.requested()) {
    vx_.stopped = Record::Stopped::Request;
    return Answer::Stopped;
  }
  return sat ? Answer::Sat : Answer::Unsat;
}

// A cube of the point's literals in which the target is blocked on one of its quantified
// literals l (whose variable the cube leaves open): every clause with ¬l is satisfied by the
// cube or resolves with the target into a tautology. The clauses of all_clauses are a
// superset of the current formula's (the solution has free variables only). False when no
// literal of the target is blocked this way.
bool SubspaceEngine::blocked_cube(Lits targ, const Minisat::vec<Minisat::lbool>& point, Clause& cube) {
  for (int l : targ) {
    int v = std::abs(l);
    if (vx_.quant_flags[v - 1] == 0) continue;
    cube.clear();
    bool blocked = true;
    for (int k : (l > 0 ? vx_.neg_occs : vx_.pos_occs)[v - 1]) {
      Lits c = vx_.all_clauses[k];
      bool done = false;
      int pick = 0;
      for (int m : c) {
        if (m == -l) continue;
        if (std::find(targ.begin(), targ.end(), -m) != targ.end()) {
          done = true;  // the resolvent is a tautology
          break;
        }
        if (!model_true(point, m)) continue;
        if (mark_[std::abs(m)]) {
          done = true;  // a literal already in the cube satisfies the clause
          break;
        }
        if (pick == 0) pick = m;
      }
      if (done) continue;
      if (pick == 0) {
        blocked = false;
        break;
      }
      mark_[std::abs(pick)] = 1;
      cube.push_back(pick);
    }
    for (int m : cube) mark_[std::abs(m)] = 0;
    if (blocked) return true;
  }
  return false;
}

// The variables where the point and a model of the formula with the same free part differ,
// with the target's variables: D. Their neighbours outside D (variables sharing an input
// clause with one of D) form a boundary on which the two agree. With the boundary assigned
// as in the point, the clauses connected to the target through unassigned variables lie
// within D, which holds no free variable, and the model satisfies them: the target is
// redundant there. The cube is the point's boundary literals. False when the target has a
// free variable (D would hold it).
bool SubspaceEngine::difference_cube(Lits targ, const Minisat::vec<Minisat::lbool>& point,
                                     const Minisat::vec<Minisat::lbool>& model, Clause& cube) {
  for (int l : targ)
    if (vx_.quant_flags[std::abs(l) - 1] == 0) return false;
  differ_.clear();
  for (int l : targ)
    if (!mark_[std::abs(l)]) mark_[std::abs(l)] = 1, differ_.push_back(std::abs(l));
  for (int v = 1; v <= vx_.num_vars; v++)
    if (!mark_[v] && is_true(point[v - 1]) != is_true(model[v - 1])) mark_[v] = 1, differ_.push_back(v);
  size_t in_d = differ_.size();
  cube.clear();
  for (size_t i = 0; i < in_d; i++) {
    int v = differ_[i];
    for (const ClauseList* occs : {&vx_.neg_occs, &vx_.pos_occs})
      for (int k : (*occs)[v - 1])
        for (int m : vx_.all_clauses[k]) {
          int w = std::abs(m);
          if (mark_[w]) continue;
          mark_[w] = 2;
          differ_.push_back(w);
          cube.push_back(is_true(point[w - 1]) ? w : -w);
        }
  }
  for (int v : differ_) mark_[v] = 0;
  return true;
}

bool SubspaceEngine::prove(Lits targ) {
  Record& vx = vx_;
  Record::LocalSolver lslvr = vx.local_solver();
  Minisat::vec<Mlit> neg_targ, assumps;
  add_negated_assumps(neg_targ, targ);
  Clause cube, new_cls;

  if (cut_.kind == Cut::Kind::Separated) {
    // The target's part of the formula holds no free variable: if the formula has a model,
    // that part has one whatever the free variables are, and the target is redundant.
    assumps.clear();
    Answer a = solve(vx.glob_slvr, assumps);
    if (a == Answer::Stopped) return false;
    if (a == Answer::Sat) return true;
  }
  for (;;) {
    vx.progress.tick(vx.targets_done, vx.targets_total, vx.num_rem_pnts, vx.num_unrem_pnts, vx.num_new_clauses);
    Answer a = solve(lslvr.get(), neg_targ);
    if (a == Answer::Stopped) return false;
    if (a == Answer::Unsat) return true;  // every boundary point lies in a covered subspace
    const Minisat::vec<Minisat::lbool>& point = lslvr->model;

    bool covered = blocked_cube(targ, point, cube);
    if (!covered && cut_.kind == Cut::Kind::Found) {
      cube.clear();
      for (int v : cut_.vars) cube.push_back(model_true(point, v) ? v : -v);
      assumps.clear();
      add_assumps(assumps, cube);
      a = solve(vx.glob_slvr, assumps);
      if (a == Answer::Stopped) return false;
      covered = a == Answer::Sat;
    }
    if (!covered) {
      // The points engine's two cases on the point's free part.
      assumps.clear();
      free_part_.clear();
      for (int v : vx.free_list) free_part_.push_back(is_true(point[v - 1]) ? v : -v);
      add_assumps(assumps, free_part_);
      a = solve(vx.glob_slvr, assumps);
      if (a == Answer::Stopped) return false;
      if (a == Answer::Unsat) {
        vx.num_rem_pnts++;
        new_cls.clear();
        vx.gen_impl_cls(new_cls, assumps);
        if (!vx.add_solution_clause(new_cls, lslvr.get())) return false;
        if (new_cls.empty()) return true;
        continue;
      }
      // Every assignment that contains the retained free literals extends the global
      // solver's model to a model of the input clauses.
      new_cls.clear();
      blocking_.make(new_cls);
      vx.num_unrem_pnts++;
      if (new_cls.empty()) return true;
      timed(Phase::SolverCalls, [&] { accept_new_clause(lslvr.get(), new_cls); });
      if (difference_cube(targ, point, vx.glob_slvr->model, cube)) {
        new_cls.clear();
        for (int l : cube) new_cls.push_back(-l);
        timed(Phase::SolverCalls, [&] { accept_new_clause(lslvr.get(), new_cls); });
      }
      // The global solver's model also names a subspace of the cut in which the formula has
      // a model: the points there are covered without a call of their own.
      if (cut_.kind == Cut::Kind::Found) {
        new_cls.clear();
        for (int v : cut_.vars) new_cls.push_back(model_true(vx.glob_slvr->model, v) ? -v : v);
        timed(Phase::SolverCalls, [&] { accept_new_clause(lslvr.get(), new_cls); });
      }
      continue;
    }
    vx.num_unrem_pnts++;
    if (cube.empty()) return true;
    new_cls.clear();
    for (int l : cube) new_cls.push_back(-l);
    timed(Phase::SolverCalls, [&] { accept_new_clause(lslvr.get(), new_cls); });
  }
}

}  // namespace

bool run_subspace_engine(Record& vx) { return SubspaceEngine(vx).run(); }
