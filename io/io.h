// Reading the input files and writing the solution.
#pragma once

#include <cstdio>
#include <functional>

#include "core/clauses.h"
#include "core/fault.h"

// Reads DIMACS CNF text from fp (named fname in messages) into clauses and num_vars, then
// closes fp. A fault throws a Fault with the message (the stream is closed then too).
// keep_going, when given, is asked every few megabytes: once it returns false the reading
// ends there, with the clauses read so far and the header's num_vars, and returns false.
bool read_dimacs1(FILE* fp, const char* fname, DNF& clauses, int& num_vars,
                  const std::function<bool()>& keep_going = {});

// Reads the whitespace-separated integers of the named file, appending them to numbers.
// A file that cannot be opened or holds anything else throws a Fault with the message.
void read_numbers(const char* fname, CLAUSE& numbers);

// Throws the fault (status 1) of a list or result file that could not be opened: the name for
// standard output, and the name with the system's reason (errno, or err when nonzero) for
// standard error.
[[noreturn]] void open_failed(const char* fname, int err = 0);

// Writes clauses as a CNF file whose header declares num_vars variables. The text goes to a new
// file in the same folder, which replaces fname only once it is complete and on disk, so that
// no reader ever sees a half-written file. A file that cannot be created, written or put in
// place throws a Fault with the message, and leaves fname as it was.
void print_dnf(const DNF& clauses, const char* fname, int num_vars);
