// Whether the set-up of a formula can get the memory it needs, judged before it allocates any
// per-variable state: a header that declares billions of variables would otherwise grow the
// process until the system's out-of-memory killer ends it without a word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/clauses.h"

// A lower estimate of the bytes that a run needs beyond the formula it has read, for num_vars
// variables and the given clauses, so that a formula that fits is never refused: the record's
// flags and occurrence lists (17 bytes a variable and 4 a literal) and, with_solver (an engine
// that loads the formula into a solver at set-up), MiniSat's copy (measured on HWMCC'13
// formulas of 3.9 to 13.8 million clauses: above 32 bytes a variable, 24 a clause and 4 a
// literal). The other engines may settle a run without loading the whole formula.
uint64_t needed_bytes(int num_vars, size_t num_clauses, size_t num_literals, bool with_solver);

// The bytes the process can still get: the least of the room under its address-space limit,
// the machine's available memory with free swap, and the room left in its memory cgroup;
// UINT64_MAX when none of them is known.
uint64_t obtainable_bytes();

// Throws a Fault (status 1) naming fname, the declared variable count and the estimate when
// the formula needs more than the process can get.
void check_memory(const char* fname, int num_vars, const DNF& clauses, bool with_solver);
