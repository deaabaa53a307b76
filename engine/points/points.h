// The points engine (the default): proves each target clause C redundant by excluding its
// boundary points one at a time.
//
// A boundary point is a model of the local solver (the formula without C, the solution so far
// and the blocking clauses of C's proof) in which C is false. For each point p the global
// solver (the whole formula and the solution) is solved under p's free part:
//   - no model: the assumptions its refutation used give a clause over free variables that
//     the formula implies and p falsifies; it joins the solution and both solvers (a removable
//     point);
//   - a model m: the blocking clause of m (engine/blocking_clause.h) keeps the free literals of
//     m that some clause needs; under every free assignment that contains them the formula has
//     a model, so C is redundant there. With a quantified literal of C that is true in m added
//     (false in every boundary point), the clause goes to the local solver only and excludes
//     that subspace's boundary points (an unremovable point).
// When no boundary point is left, every assignment of the free variables is one where the
// formula without C and the solution has no model, or where C is redundant: C is taken out.
// Its solver calls, and so its solution and counters, are the same from release to release.
#pragma once

#include <string>

#include "core/clauses.h"
#include "engine/blocking_clause.h"

class Vorbix;

// Runs the target loop with this engine on a set-up record; true when every target was taken
// out, false when a limit or a stop request stopped it (see Vorbix::stopped).
bool run_points_engine(Vorbix& rec);

// The engine's state for one run: the record and its scratch, kept between calls so that hot
// loops allocate nothing. The steps are public for the tests.
class PointsEngine {
 public:
  explicit PointsEngine(Vorbix& rec);  // rec set up by init

  bool run();                // the target loop
  bool prove_red(LITS targ); // the proof of one target; false when a limit or a stop came first
  // Solves the global solver under the free part of the local solver's model (in ascending
  // variable order), which assumps receives; true when no model of the formula extends it.
  bool removable_bnd_pnt(Minisat::vec<Mlit>& assumps, Minisat::Solver* lslvr);
  // Appends to the blocking clause the first literal of targ that belongs to a quantified
  // variable and is true in the global solver's model. There always is one while the engine
  // works correctly; otherwise a Fault carries a dump of what it had.
  void add_sat_xlit(CLAUSE& blk_cls, LITS targ);

 private:
  Vorbix& rec_;
  CLAUSE free_part_;         // the free part of a boundary point
  BlockingClause blocking_;  // the blocking clauses of unremovable points
};

// The literals as the engine's fault dump shows them: y for a free variable, x for a
// quantified one (after quant_flags), ~ for a negation; '?' for a variable out of range.
std::string symbolic_text(LITS lits, const std::vector<char>& quant_flags, bool line_end);
