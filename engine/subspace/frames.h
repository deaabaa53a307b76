// The frames engine: the subspace engine's proof of each target clause C, with a chain of
// cuts between C and the free variables from which each boundary point takes its own.
//
// What it proves: that C is redundant in ∃X[F ∧ S] (S the solution so far), as every engine
// does: no boundary point (a model of the formula without C, S and the clauses that exclude
// subspaces already covered, with C false) is left. A cut K is a set of quantified variables
// with a side T (C's variables, none free) such that every clause with a variable in T has
// all its variables in T or K. An unrolled circuit has many such cuts, one or more per frame;
// setup finds a chain of them, nearest C first, by maximum flow (each of fewest variables
// beyond the one before) and checks each cut's side by a search over the clauses.
//
// Why a subspace r is covered: take a model m of F (the global solver's, over F and S) and a
// cube R of m's values on K that gives every clause across the cut (with a variable in T)
// that m satisfies on K alone one of its true literals. Any model q of the formula without C
// and S that contains R, joined with m on T, satisfies every clause: those with a variable in
// T by m's or R's literals, the others (C among none of them) as q does. So q's free values
// have a model of F, and C is redundant in R. For a boundary point p the engine asks the
// global solver for a model with p's values on a cut; with p's values on a cut nearer C,
// there is one on every farther cut too (joined as above), so a binary search finds the
// nearest cut with one; R comes from that model. The same model gives a second cube: p's
// values around the part D that holds C's variables and the variables where the model
// differs from p joined to them through clauses (no free variable in D: the model's part on
// D completes every point with those values, for the same reason). The engine excludes the
// smaller of the two; the global solver prefers p's values, so that D stays small. Before
// all this comes the subspace engine's blocked cube, and a point with no such cut takes its
// other steps: a solution clause from a refutation of p's free part (the final conflict,
// over free variables), or the points engine's blocking clause with the cubes the global
// model shows. Before any point, C is proven in the part of the formula before each cut,
// nearest first, by a nested run on that part alone (its cut variables free): redundant there,
// C is redundant in the whole formula (prove_before in frames.cpp). The formula is held
// once on a large formula, in the global solver (the record's shared set-up, loaded once the
// points need it): the local solver is that solver under a view of assumptions in which C is
// taken out and the excluding clauses, each guarded by the view's own literal, are in force;
// what it learns with C's help keeps C's selector, so nothing learnt with C reaches a local
// model. In one solver a refutation's final conflict holds more of the point's literals, so
// each solution clause is shrunk then, a literal at a time, while the rest is still refuted
// within a small budget of conflicts. A smaller formula gets a local solver of its own.
// Each solver call passes one place (checked_solve), which checks the time limit and a stop
// request, which also reaches a nested run; a stopped run ends "not finished", with every
// solution clause from a complete refutation.
#pragma once

class Vorbix;

// Runs the target loop with this engine on a set-up record; true when every target was taken
// out, false when the time limit, the solution-size limit or a stop request stopped it.
bool run_frames_engine(Vorbix& vx);
