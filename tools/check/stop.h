// Stopping a check before it decides: a CPU-time limit of the checker's own and the stopping
// signals (SIGINT, SIGTERM, SIGXCPU). Once either comes, every solve and every long loop of
// the check throws Undecided, which vorbix-check's main reports with its own exit status:
//
//   start_stopping(30);        // SIGXCPU after 30 s of CPU time; 0: the signals alone
//   int r = solve(solver);     // 10 or 20, or throws Undecided
//   stop_point();              // throws Undecided once a stop came
#pragma once

#include <cadical.hpp>

// A check ended before it decided. property: the one it was deciding (0 until known).
struct Undecided {
  int property = 0;
};

// Installs the handlers of SIGINT, SIGTERM and SIGXCPU, and with cpu_seconds > 0 lowers the
// process's soft CPU-time limit to it (SIGXCPU then), the hard one to a few seconds past it
// at most, as a last resort. A lower limit already set stays.
void start_stopping(int cpu_seconds);

// The signal that stopped the check (SIGXCPU for its CPU-time limit), 0 while none came.
int stop_cause();

// Throws Undecided when a stop came.
void stop_point();

// solver.solve() that a stop interrupts: 10 or 20, or throws Undecided.
int solve(CaDiCaL::Solver& solver);
