#include "python/sigint_stops.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace {

// What SIGINT stops now, if anything: a solver or a flag, and whether one is taken.
std::atomic<vorbix::Solver*> solver_to_stop{nullptr};
std::atomic<std::atomic<bool>*> flag_to_set{nullptr};
std::atomic<bool> taken{false};

void on_sigint(int sig) {
  if (vorbix::Solver* s = solver_to_stop.load()) s->request_stop(sig);
  if (std::atomic<bool>* f = flag_to_set.load()) f->store(true);
}

bool on_main_thread() {
  py::object threading = py::module_::import("threading");
  return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

// Takes the handler for this call, if no other call holds it.
bool take() {
  bool none = false;
  return on_main_thread() && taken.compare_exchange_strong(none, true);
}

}  // namespace

SigintStops::SigintStops(vorbix::Solver& solver) {
  if (!take()) return;
  solver_to_stop.store(&solver);
  install();
}

SigintStops::SigintStops(std::atomic<bool>& flag) {
  if (!take()) return;
  flag_to_set.store(&flag);
  install();
}

void SigintStops::install() {
  struct sigaction sa = {};
  sa.sa_handler = on_sigint;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  active_ = sigaction(SIGINT, &sa, &previous_) == 0;
  if (!active_) solver_to_stop.store(nullptr), flag_to_set.store(nullptr), taken.store(false);
}

SigintStops::~SigintStops() {
  if (!active_) return;
  sigaction(SIGINT, &previous_, nullptr);
  solver_to_stop.store(nullptr);
  flag_to_set.store(nullptr);
  taken.store(false);
}
