// The three properties of a correct solution S of the problem (F, free variables Y,
// targets G, H = F without G), each checked with CaDiCaL.
//
// Code shared with the engines, and why the verdicts stay independent of it:
// - The cut search (engine/subspace/cut.h) only proposes variables. The checker finds each
//   cut's side itself, keeps a cut only where every clause with a variable on its side lies
//   on the side or in the cut and the side holds no free variable, and decides property 3 in
//   such a part or in F by its own CaDiCaL solves (the engines solve with MiniSat). A wrong
//   cut can only make a part useless, never a verdict wrong; every failure names an
//   assignment of F's own free variables.
// - The BDD kernel and quantification (engine/bdd/) serve --method=bdd alone (bdd_check.h),
//   which is a second method beside this one, not part of it: the default SAT method shares
//   no code with the BDD engine.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <cadical.hpp>

#include "tools/check/input.h"

// A failed property: the line that names it and shows the evidence.
typedef std::optional<std::string> Failure;

// A solver holding the formula F, for check_implied and check_equivalence.
void load_formula(CaDiCaL::Solver& solver, const CheckInput& in);

// Property 1: every clause of S has free variables only.
Failure check_free_only(const CheckInput& in);

// Property 2: F implies every clause of S. f_solver holds F.
Failure check_implied(const CheckInput& in, CaDiCaL::Solver& f_solver);

// Property 3: every free-variable assignment that satisfies S and under which H is
// satisfiable leaves F satisfiable too. f_solver holds F.
Failure check_equivalence(const CheckInput& in, CaDiCaL::Solver& f_solver);

// A method for property 3, given the input and a solver that holds F.
typedef std::function<Failure(const CheckInput& in, CaDiCaL::Solver& f_solver)> EquivalenceCheck;

// The properties in order, the first failure returned, property 3 by the given method; property
// 3 is left out when partial (a run that did not finish), and holds at once with no target
// (H = F, which implies S). A stop (tools/check/stop.h) throws Undecided with the property it
// was deciding.
Failure check_solution(const CheckInput& in, bool partial, const EquivalenceCheck& equivalence = check_equivalence);

// The number N of a failure "property N failed: ...".
int failed_property(const std::string& failure);
