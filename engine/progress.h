// The progress of a long run on standard error: a status line redrawn in place while standard
// error is a terminal, or, once log_every() was called, one line every so many seconds of CPU
// time whatever standard error is (for batch logs).
#pragma once

#include <chrono>
#include <string>

class Progress {
 public:
  Progress();
  // From now on a line of its own every cpu_secs (> 0) seconds of the process's CPU time.
  void log_every(double cpu_secs);
  // The engine (or engines) that the lines name from now on; none: no name.
  void set_engine(std::string name) { engine_ = std::move(name); }
  // From now on no line at all (a run nested in another, whose line is the other's).
  void silence() { enabled_ = false; }
  // Shows the state when enough time has passed since the last line.
  void tick(int targets_done, int targets_total, int num_rem, int num_unrem, int sol_size) {
    if (!enabled_) return;
    auto now = std::chrono::steady_clock::now();
    if (now < next_) return;
    due(now, targets_done, targets_total, num_rem, num_unrem, sol_size);
  }
  // Removes the status line, if one is shown, so that the report starts on a clean line.
  void erase();

 private:
  void due(std::chrono::steady_clock::time_point now, int targets_done, int targets_total, int num_rem, int num_unrem,
           int sol_size);

  void print_line(int targets_done, int targets_total, int num_rem, int num_unrem, int sol_size, double cpu);

  bool enabled_;
  std::string engine_;
  bool shown_ = false;
  double log_secs_ = 0;   // > 0: log lines at this CPU-time interval
  double next_cpu_ = 0;   // the CPU time of the next log line
  std::chrono::steady_clock::time_point next_;  // no line before this (wall clock)
};
