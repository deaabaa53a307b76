// The subspace engine: proves each target clause C redundant for whole subspaces at once.
//
// The proof of C enumerates boundary points as the points engine does: models of the local
// solver (the formula without C, the solution so far, and one blocking clause per subspace
// already covered) in which C is false. For each point p it finds a cube r that p satisfies
// (over free and quantified variables) in which C is redundant, that is, in which the formula
// with C and the formula without C, the solution added to both, leave the same function of the
// free variables that r leaves open. The clause ¬r then goes to the local solver only. When no
// boundary point is left, every point of the formula without C lies in a subspace where C is
// redundant, so C is redundant. The kinds of subspace, cheapest first:
//   - C is blocked in r on a quantified literal (no solver call);
//   - r assigns a cut between C and the free variables, from p, and the formula has a model
//     in r: the part of the formula on C's side of the cut then has a model whatever the
//     free variables are (one call of the global solver);
//   - r assigns free variables only and the formula has a model for every assignment that
//     contains r (the retained literals of the points engine's blocking clause), found with
//     a model m of the formula with p's free part; with it come two more subspaces that m
//     shows without a call: m's values on the cut, and p's values on the boundary of the
//     variables where p and m differ (C's side of that boundary holds no free variable).
// Where p's free part has no model of the formula, the final conflict gives a solution clause,
// as in the points engine. Facts about the formula with C are read off the global solver (the
// whole input formula and the solution), whose models are models of the current formula too;
// no clause learnt with C's help reaches the local solver, which holds only the formula
// without C, the solution and the blocking clauses (on a shared record the local solver is the
// global one under assumptions that take C out, engine/subspace/local_view.h). Every solver call passes one place
// (checked_solve, engine/subspace/steps.h), which checks the time limit first. The counters: removable points are those that gave a solution
// clause, unremovable points those excluded by a subspace of any kind.
#pragma once

class Vorbix;

// Runs the target loop with this engine on a set-up record; true when every target was taken
// out, false when the time limit or the solution-size limit stopped it.
bool run_subspace_engine(Vorbix& vx);
