// Reading the input files and writing the solution.
#pragma once

#include <cstdio>

#include "main/d0efs.h"

// Reads DIMACS CNF text from fp (named fname in messages) into clauses and num_vars, then
// closes fp. Any fault ends the process with a message.
void read_dimacs1(FILE* fp, const char* fname, DNF& clauses, int& num_vars);

// Reads the whitespace-separated integers of the named file, appending them to numbers.
// A file that cannot be opened or holds anything else ends the process with a message.
void read_numbers(const char* fname, CLAUSE& numbers);

// Ends the process (status 1) for a list or result file that fopen could not open: the name
// on standard output, and the name with the system's reason (from errno) on standard error.
[[noreturn]] void open_failed(const char* fname);

// Writes clauses as a CNF file whose header declares num_vars variables. A file that cannot
// be created or written ends the process with a message.
void print_dnf(const DNF& clauses, const char* fname, int num_vars);
