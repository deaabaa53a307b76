/*
 * Turns stopping signals and the expiry of a CPU timer into requests on one StopRequest. The
 * handlers reach it through a single atomic pointer and do nothing while that is null. SignalStops
 * sets and clears the pointer, and TimeLimitAlarm relies on it, so an alarm outside a SignalStops
 * has no effect.
 */
#include "api/signals.h"

#include "core/cpu_time.h"

#include <sys/resource.h>
#include <sys/time.h>

#include <atomic>
#include <cmath>
#include <cstdio>

namespace {

const int kSignals[4] = {SIGINT, SIGTERM, SIGHUP, SIGXCPU};

std::atomic<StopRequest*> stop_target{nullptr};

void on_signal(int sig) {
  if (StopRequest* stop = stop_target.load()) stop->request(sig);
}

void on_time_limit(int) {
  if (StopRequest* stop = stop_target.load()) stop->request(kTimeLimitStop);
}

}  // namespace

SignalStops::SignalStops(StopRequest& stop) {
  // Set before the handlers go in, so a signal that comes during installation already finds its
  // target.
  stop_target.store(&stop);
  struct sigaction sa = {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  // SA_RESETHAND: the handler runs for the first signal only. SA_RESTART: a read or write in
  // progress goes on after it.
  sa.sa_flags = SA_RESETHAND | SA_RESTART;
  for (int i = 0; i < 4; i++) sigaction(kSignals[i], &sa, &previous_[i]);
}

SignalStops::~SignalStops() {
  for (int i = 0; i < 4; i++) sigaction(kSignals[i], &previous_[i], nullptr);
  stop_target.store(nullptr);
}

HeldStops::HeldStops() {
  sigset_t held;
  sigemptyset(&held);
  for (int sig : kSignals) sigaddset(&held, sig);
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

HeldStops::~HeldStops() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

namespace {
const double kNeverSecs = 100.0 * 365 * 24 * 3600;
}  // namespace

TimeLimitAlarm::TimeLimitAlarm(double secs) {
  struct sigaction sa = {};
  sa.sa_handler = on_time_limit;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGPROF, &sa, &previous_);
  // A limit past a century of CPU time is never reached, and would not fit the timer's
  // seconds (converting it would overflow): no alarm then.
  if (!(secs < kNeverSecs)) return;
  // The zeroed it_interval makes the timer fire once; 2.5 seconds become tv_sec 2 and tv_usec
  // 500000.
  itimerval timer = {};
  double whole = std::floor(secs);
  timer.it_value.tv_sec = (time_t)whole;
  timer.it_value.tv_usec = (suseconds_t)((secs - whole) * 1e6);
  // A zero it_value would disarm the timer, so a limit of 4e-7 seconds becomes one microsecond.
  if (timer.it_value.tv_sec == 0 && timer.it_value.tv_usec == 0) timer.it_value.tv_usec = 1;
  setitimer(ITIMER_PROF, &timer, nullptr);
}

TimeLimitAlarm::~TimeLimitAlarm() {
  itimerval off = {};
  // Disarmed first: under SIGPROF's default action a late expiry would end the process.
  setitimer(ITIMER_PROF, &off, nullptr);
  sigaction(SIGPROF, &previous_, nullptr);
}

const char* signal_name(int sig) {
  switch (sig) {
    case kTimeLimitStop: return "time limit";
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGXCPU: return "SIGXCPU";
  }
  // The text holds until the same thread's next call for an unlisted signal.
  static thread_local char name[24];
  snprintf(name, sizeof name, "signal %d", sig);
  return name;
}

void extend_cpu_limit(double grace_secs) {
  rlimit rl;
  if (getrlimit(RLIMIT_CPU, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return;
  double used = self_cpu_seconds();
  // The limit is in whole seconds, hence the rounding up: 12.3 used plus 5 of grace gives 18.
  rlim_t want = (rlim_t)std::ceil(used + grace_secs);
  if (rl.rlim_max != RLIM_INFINITY && want > rl.rlim_max) want = rl.rlim_max;
  // The soft limit is only raised here, never lowered.
  if (want <= rl.rlim_cur) return;
  rl.rlim_cur = want;
  setrlimit(RLIMIT_CPU, &rl);
}
