// A BDD computation in a process of its own, which the caller can stop at any moment. A single
// BuDDy operation can run for minutes without a garbage collection (when it finds its nodes in
// the unique table instead of making new ones), so no hook inside the kernel is sure to be
// reached; a child process can always be killed, and its kernel with it.
//
//   double child_cpu = 0;
//   std::vector<CLAUSE> cubes = cubes_in_child(
//       [&] { BddKernel k(limits); return isop_cubes(k, f, g); },   // runs in the child
//       [&](double cpu) { return cpu > 10; },                        // polled in the caller
//       child_cpu);
//
// The child is forked while no thread of the process uses the kernel, so it starts with BuDDy's
// state clean, and it never takes the kernel's lock: children of several threads run at once.
// It writes its answer through a pipe and ends with _exit (no destructors, no buffered output of
// the parent's written twice); it dies with the caller (PR_SET_PDEATHSIG).
#pragma once

#include <functional>
#include <vector>

#include "core/clauses.h"

// Forks a child that runs work() and returns its cubes. Every 10 ms meanwhile the caller polls
// must_stop(CPU seconds the child has used so far, user and system); when it holds, the child
// is killed and BddAbort{Stop} thrown. On any return or throw, child_cpu has gained what the
// child used in all. What the child throws reaches the caller: BddAbort with its cause,
// std::bad_alloc, or any other exception as std::logic_error with its message (a fault of this
// code); a child that dies otherwise (killed from outside, as by the out-of-memory killer) is
// BddAbort{Nodes}. A process that cannot be started is a Fault.
std::vector<CLAUSE> cubes_in_child(const std::function<std::vector<CLAUSE>()>& work,
                                   const std::function<bool(double)>& must_stop, double& child_cpu);
