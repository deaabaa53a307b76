// Ctrl-C during a call of the Python package: while a SigintStops lives, SIGINT asks the
// solver to stop (request_stop), or sets a stop flag, so that the call returns what it has
// instead of the interpreter raising KeyboardInterrupt once it is over; the interpreter's own
// handler is put back afterwards. Only on the main thread, where Python handles signals, and
// for one call at a time (on another thread, or during another such call, it does nothing).
//
//   SigintStops sigint(solver);   // then release the interpreter lock and solve
#pragma once

#include <atomic>
#include <csignal>

#include "vorbix/vorbix.hpp"

class SigintStops {
 public:
  explicit SigintStops(vorbix::Solver& solver);
  explicit SigintStops(std::atomic<bool>& flag);
  ~SigintStops();
  SigintStops(const SigintStops&) = delete;
  SigintStops& operator=(const SigintStops&) = delete;
  bool active() const { return active_; }  // whether SIGINT reaches the solver or the flag

 private:
  void install();
  bool active_ = false;
  struct sigaction previous_ = {};
};
