// Signals that stop a run cleanly: SIGINT, SIGTERM, SIGHUP, and SIGXCPU, which the system sends
// when the process reaches its soft CPU-time limit. While a SignalStops lives, the first of each
// of them requests a stop (its handler does that and nothing else); a second signal of the same
// kind finds the system's default action back in place and ends the process at once.
#pragma once

#include <csignal>

#include "engine/stop.h"

class SignalStops {
 public:
  explicit SignalStops(StopRequest& stop);  // one at a time; installs the four handlers
  ~SignalStops();                           // puts the previous handlers back
  SignalStops(const SignalStops&) = delete;
  SignalStops& operator=(const SignalStops&) = delete;

 private:
  struct sigaction previous_[4];
};

// While a HeldStops lives, the four stopping signals are held back (blocked) in the calling
// thread: one that comes meanwhile takes effect when it ends. Around the writing of a file
// under a temporary name, so that a second signal ends the process only once the file is in
// place, and leaves no temporary file behind.
class HeldStops {
 public:
  HeldStops();
  ~HeldStops();  // restores the signal mask, which delivers what came meanwhile
  HeldStops(const HeldStops&) = delete;
  HeldStops& operator=(const HeldStops&) = delete;

 private:
  sigset_t previous_;
};

// The stop cause that a TimeLimitAlarm requests.
const int kTimeLimitStop = -1;

// While a TimeLimitAlarm lives (inside a SignalStops, which names the stop request), the
// process's CPU time (user and system) reaching secs requests a stop with cause
// kTimeLimitStop, by the system's profiling timer (SIGPROF): so the time limit also interrupts
// a long solve, or any phase between two checks of the time, instead of only the next check,
// and a run whose page faults cost seconds of system time still ends near secs. Its end
// disarms the timer and puts the previous handler back (the timer is gprof's too: a -pg build
// given a time limit gets no profile).
class TimeLimitAlarm {
 public:
  explicit TimeLimitAlarm(double secs);
  ~TimeLimitAlarm();
  TimeLimitAlarm(const TimeLimitAlarm&) = delete;
  TimeLimitAlarm& operator=(const TimeLimitAlarm&) = delete;

 private:
  struct sigaction previous_;
};

// The name of a stopping signal ("SIGINT", ...), "time limit" for kTimeLimitStop, or
// "signal N" for any other.
const char* signal_name(int sig);

// Past the soft CPU-time limit the system sends SIGXCPU again every second of CPU time, which
// after a first SIGXCPU would end the process while it writes its solution: this moves the soft
// limit grace_secs seconds past the CPU time used so far (never past the hard limit).
void extend_cpu_limit(double grace_secs);
