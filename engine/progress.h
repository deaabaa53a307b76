// A one-line status of a long run on standard error, shown only when it is a terminal.
#pragma once

#include <chrono>

class Progress {
 public:
  Progress();
  // Redraws the line when enough time has passed since the last one.
  void tick(int targets_done, int targets_total, int num_rem, int num_unrem, int sol_size) {
    if (!enabled_) return;
    auto now = std::chrono::steady_clock::now();
    if (now < next_) return;
    next_ = now + std::chrono::milliseconds(250);
    draw(targets_done, targets_total, num_rem, num_unrem, sol_size);
  }
  // Removes the line, if one is shown, so that the report starts on a clean line.
  void erase();

 private:
  void draw(int targets_done, int targets_total, int num_rem, int num_unrem, int sol_size);

  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point next_;
};
