// Two engines of --engine=auto side by side under one time limit: a SAT engine's target loop on
// the record in the calling thread, and the BDD engine (engine/bdd/bdd_engine.h) on a copy of
// the problem in a thread of its own, its kernel in a child process. The first to finish gives
// the answer and the other is stopped; the time limit counts the CPU time of both threads and
// of the child (each record's share_time_limit), so the pair shares it.
//
// Each may start alone, so that a run that ends quickly costs one engine's time, not two:
//   1. the SAT engine alone for sat_head CPU seconds (its time limit): stopped by it, it has
//      written its solution clauses (implied by the formula, so they stay) and the targets it
//      took out; the targets left go back to the record;
//   2. the BDD engine alone until its child has used bdd_head CPU seconds: the calling thread
//      waits (so the child is forked while no other thread runs, as the sanitizers' allocator
//      needs, see tests/bdd_child_test.cpp);
//   3. the SAT engine again, from where step 1 left it, beside the BDD engine, with the whole
//      limit, until one of them finishes.
// The BDD engine writes nothing before it has the whole cover; when it wins, its clauses are
// the solution (the SAT engine's clauses so far are dropped: they are implied, not needed).
#pragma once

#include <string>
#include <vector>

#include "engine/bdd/bdd_engine.h"

class Vorbix;

// One engine's part in an auto run, for the statistics.
struct Attempt {
  std::string engine;   // a name of api/solver.cpp's table
  double cpu_time = 0;  // CPU seconds it used: its thread's, and its child processes'
  std::string outcome;  // "finished", "gave up" (BDD node limit or its share of the time),
                        // "stopped" (a limit or a stop request), "beaten" (the other finished first)
};

// A SAT engine's target loop (run_frames_engine, say), true when every target was done.
typedef bool (*SatLoop)(Vorbix& vx);

struct PairPlan {
  const char* sat_name;
  SatLoop sat;
  BddSettings bdd;
  double sat_head = 0;  // CPU seconds of the SAT engine alone first (0: none)
  double bdd_head = 0;  // CPU seconds of the BDD engine's child alone next (0: none)
};

// On a set-up record with targets; appends the attempts, in order of their start. True when
// every target was done (by either engine); otherwise vx.stopped says why.
bool run_pair(Vorbix& vx, const PairPlan& plan, std::vector<Attempt>& attempts, std::string& answered_by);

// The targets not yet taken out back in vx.target_clauses after an engine stopped in the
// middle of one (the engines take them from the back, so those left are the first ones), and
// vx.stopped cleared, so that another engine can go on from there.
void restore_targets(Vorbix& vx);
