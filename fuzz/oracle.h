// Checks of the solution file that a run wrote, against the problem it was given.
#pragma once

#include <string>

// Fails (see fail) unless root.res.cnf is exactly the CNF text of its clauses with the
// formula's variable count, every clause is over free variables and implied by the formula,
// and, for a finished run with at most a few free variables in the formula, the solution
// together with the non-target clauses has the same free-variable projections as the formula.
void check_solution(const std::string& root, bool finished);
