#include "tools/check/stop.h"

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>

namespace {

volatile sig_atomic_t g_cause = 0;

void on_signal(int sig) {
  if (g_cause == 0) g_cause = sig;
}

// Asks CaDiCaL to end its search once a stop came; the solve then answers 0.
class StopTerminator : public CaDiCaL::Terminator {
 public:
  bool terminate() override { return g_cause != 0; }
};

StopTerminator g_terminator;

// Seconds the kernel's SIGKILL (the hard limit) comes after the soft limit's SIGXCPU.
const rlim_t kLastResort = 5;

}  // namespace

void start_stopping(int cpu_seconds) {
  struct sigaction sa = {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGXCPU}) sigaction(sig, &sa, nullptr);
  if (cpu_seconds <= 0) return;
  rlimit lim;
  if (getrlimit(RLIMIT_CPU, &lim) != 0) return;
  rlim_t soft = std::min<rlim_t>(lim.rlim_cur, (rlim_t)cpu_seconds);
  if (lim.rlim_max != RLIM_INFINITY) soft = std::min(soft, lim.rlim_max);
  lim.rlim_cur = soft;
  if (lim.rlim_max == RLIM_INFINITY || lim.rlim_max > soft + kLastResort) lim.rlim_max = soft + kLastResort;
  setrlimit(RLIMIT_CPU, &lim);
}

int stop_cause() { return g_cause; }

void stop_point() {
  if (g_cause != 0) throw Undecided{};
}

int solve(CaDiCaL::Solver& solver) {
  stop_point();
  solver.connect_terminator(&g_terminator);
  int result = solver.solve();
  solver.disconnect_terminator();
  if (result != 10 && result != 20) throw Undecided{};
  return result;
}
