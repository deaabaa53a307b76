// The state behind a vorbix::Solver, for the library's own clients that need more than the
// interface (the command line's memory check and progress display, say).
#pragma once

#include "engine/record.h"
#include "vorbix/vorbix.hpp"

struct vorbix::Solver::Impl {
  Record vx;                      // the engine's record
  std::string engine = "points";  // see engines()
  bool loaded = false;
  bool solved = false;            // solve() was called
  bool engine_ran = false;        // the set-up succeeded and the engine's loop was entered
  bool finished = false;          // the engine's result
  double cpu_time = 0;            // user CPU seconds of the set-up and the engine
};
