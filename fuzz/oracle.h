// Checks of the solution file that a run wrote, against the problem it was given.
#pragma once

#include <string>

// Fails (see fail) unless root.res.cnf is exactly the CNF text of its clauses with the
// formula's variable count, and vorbix-check's properties hold for it: all of them for a
// finished run, the first two (free variables only, implied by the formula) otherwise.
void check_result(const std::string& root, bool finished);
