// Faults that end a run. Library code that detects one throws a Fault carrying what the command
// line prints for it; only a tool's main catches it, prints both texts and exits with its status.
#pragma once

#include <string>

#include "vorbix/error.hpp"

// The library's exception (see vorbix/error.hpp): a status, the standard-output and the
// standard-error texts, and what() for a statistics file.
using Fault = vorbix::Error;

// printf into a string.
[[gnu::format(printf, 1, 2)]] std::string strprintf(const char* fmt, ...);

// Prints a fault's two texts, standard output first.
void print_fault(const Fault& f);

// Flushes standard output and standard error at the end of a run and returns its exit status.
// A report that could not be written (standard output on a full disk, say, or closed) is named
// on standard error, and a status of 0 becomes 1; lost, when given, then receives that message.
int finish_output(int status, std::string* lost = nullptr);
