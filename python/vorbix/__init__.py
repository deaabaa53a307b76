"""Partial quantifier elimination on CNF formulas, and the property-generation flow around it.

Given a formula ∃X[F(X,Y)], its free variables Y and some target clauses of F, vorbix derives
clauses over Y only (the solution) that take the targets out of the quantifier's scope.

    c = vorbix.circuit("fifo.v", frames=4, top="fifo")   # a problem from a design, as vorbix-aig builds it
    r = vorbix.solve(c.problem)                          # the solution (vorbix.Result)
    vorbix.check(c.problem, r.solution).verdict          # "verified", as vorbix-check says it
    c.explain(r.solution)                                # its clauses in the design's names

Problem, read_problem(root), write_problem(problem, root)   a problem and its three files
solve(problem) or solve(clauses, free, targets)            a run of an engine (engines())
check(problem, solution)                                   vorbix-check's verdict (Check)
circuit(design, frames=K, ...)                             vorbix-aig's problem and names (Circuit)
props(design, frames=K, ...)                               vorbix-props's report (PropsReport)
Error                                                      every fault, with the command line's message
"""

from vorbix._vorbix import (Check, Circuit, Error, Problem, Property, PropsReport, PropsRun, Result, check, circuit,
                            engines, props, read_problem, solve, write_problem)

__all__ = ["Problem", "Result", "Check", "Circuit", "PropsReport", "PropsRun", "Property", "Error", "read_problem",
           "write_problem", "solve", "engines", "check", "circuit", "props"]
