// A BDD computation in a process of its own, which the caller can stop at any moment. A single
// BuDDy operation can run for minutes without a garbage collection (when it finds its nodes in
// the unique table instead of making new ones), so no hook inside the kernel is sure to be
// reached; a child process can always be killed, and its kernel with it.
//
//   double child_cpu = 0;
//   std::vector<CLAUSE> cubes = cubes_in_child(
//       [&](const Offer& offer) {                      // runs in the child
//         BddKernel k(limits);
//         offer(isop_cubes(k, f, f));                  // a first answer
//         offer(isop_cubes(k, f & g, f));              // a better one, if there is time
//       },
//       [&](double cpu, bool answered) { return cpu > (answered ? 2 : 10); },  // polled here
//       child_cpu);
//
// The child is forked while no thread of the process uses the kernel, so it starts with BuDDy's
// state clean, and it never takes the kernel's lock: children of several threads run at once.
// It writes its answers through a pipe and ends with _exit (no destructors, no buffered output
// of the parent's written twice); it dies with the caller (PR_SET_PDEATHSIG).
#pragma once

#include <functional>
#include <vector>

#include "core/clauses.h"

// Sends a complete answer to the caller; a later one replaces it.
typedef std::function<void(const std::vector<CLAUSE>&)> Offer;

// Forks a child that runs work(offer) and returns the last answer it offered. Every 10 ms
// meanwhile the caller polls must_stop(CPU seconds the child has used so far, user and system;
// whether an answer came); when it holds, the child is killed and the last answer returned, or
// BddAbort{Stop} thrown when none came. On any return or throw, child_cpu has gained what the
// child used in all. What the child throws before its first answer reaches the caller: BddAbort
// with its cause, std::bad_alloc, or any other exception as std::logic_error with its message
// (a fault of this code); BddAbort or std::bad_alloc after an answer only end the child, which
// keeps that answer. A child that dies otherwise (killed from outside, as by the out-of-memory
// killer) counts as BddAbort{Nodes} after its last answer. A process that cannot be started is
// a Fault.
std::vector<CLAUSE> cubes_in_child(const std::function<void(const Offer&)>& work,
                                   const std::function<bool(double, bool)>& must_stop, double& child_cpu);
