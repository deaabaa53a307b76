// The state behind a vorbix::Solver, for the library's own clients that need more than the
// interface: the command line's memory check (the record's formula), progress lines, signal
// stops (the record's stop request) and its process-wide CPU clock.
#pragma once

#include "engine/bdd/bdd_engine.h"
#include "engine/record.h"
#include "vorbix/vorbix.hpp"

// Whether the engine of that name loads the whole formula into its global solver at set-up
// (the others load it once they need it, or never).
bool loads_solver_at_set_up(const std::string& engine);

struct vorbix::Solver::Impl {
  Vorbix vx;                      // the engine's record
  std::string engine = "points";  // see engines()
  int64_t bdd_node_limit = BddSettings().max_nodes;  // the BDD engines' node table at most
  int engines_at_once = 0;        // set_engines_at_once's n; 0: the default
  std::string answered_by;        // see Stats
  std::vector<vorbix::EngineAttempt> attempts;
  bool loaded = false;
  bool solved = false;            // solve() was called
  bool engine_ran = false;        // the set-up succeeded and the engine's loop was entered
  bool finished = false;          // the engine's result
  float time_limit = -1;          // set_time_limit's seconds; -1: none
  // What the time limit and cpu_time count: the solving thread's CPU time from the start of
  // solve(), or (the command line's) the process's user CPU time.
  Vorbix::CpuClock clock = Vorbix::CpuClock::Thread;
  double cpu_time = 0;            // CPU seconds of the set-up and the engine, by clock
};
