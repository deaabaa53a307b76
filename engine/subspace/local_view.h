// The local solver of one target's proof, for the subspace and frames engines: the formula
// without the target and the targets taken out, the solution, and the clauses that exclude
// covered subspaces.
//
//   LocalView local(vx, vx.target_clauses.size(), neg_targ);  // the global solver loaded
//   while (local.solve() == Answer::Sat) { ...; local.add(excluding_clause); }
//
// On a shared record it starts as the global solver under assumptions (the selectors of the
// target and of those taken out true, the others false) with a guard of its own, false in this
// view, in every excluding clause: the formula is held once. Each solve of either view visits
// the excluding clauses that the other view moved their watches to, so once they are many
// against the formula (Vorbix::Sharing) the view moves to a solver of its own, as it is from
// the start on a record without a shared solver. While the view is shared, the global view's
// assumptions (Vorbix::global_view) hold the guard true, which satisfies its clauses there.
#pragma once

#include "engine/record.h"
#include "engine/subspace/steps.h"

class LocalView {
 public:
  // index: the target's place in target_positions; neg_targ: the target's literals negated,
  // which must outlive the view. On a shared record the global solver must be loaded.
  LocalView(Vorbix& vx, size_t index, const Minisat::vec<Mlit>& neg_targ);
  ~LocalView() { retire_guard(); }
  LocalView(const LocalView&) = delete;
  LocalView& operator=(const LocalView&) = delete;

  Minisat::Solver* solver() const { return solver_; }
  bool shared() const { return guard_ != 0; }
  // A boundary point: a model of the view with the target false. A shared view's model is the
  // global solver's, which the next global solve replaces.
  Answer solve() { return checked_solve(vx_, solver_, assumps_); }
  // Adds a clause that the view alone holds.
  void add(CLAUSE& cls);
  // Excludes the cube's points from the view: adds the clause of the cube's negated literals.
  void exclude(const CLAUSE& cube);

 private:
  void own_solver();
  void retire_guard();

  Vorbix& vx_;
  Vorbix::LocalSolver own_;
  Minisat::Solver* solver_ = nullptr;
  int guard_ = 0;                  // the excluding clauses' literal in a shared solver, 0 for none
  const Minisat::vec<Mlit>& neg_targ_;
  Minisat::vec<Mlit> assumps_;
  DNF excluding_;                  // the excluding clauses so far, while shared
  CLAUSE negated_;                 // scratch of exclude
};
