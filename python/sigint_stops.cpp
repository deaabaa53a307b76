#include "python/sigint_stops.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace {

// The solver SIGINT stops now, if any.
std::atomic<vorbix::Solver*> solver_to_stop{nullptr};

void on_sigint(int sig) {
  if (vorbix::Solver* s = solver_to_stop.load()) s->request_stop(sig);
}

bool on_main_thread() {
  py::object threading = py::module_::import("threading");
  return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

}  // namespace

SigintStops::SigintStops(vorbix::Solver& solver) {
  vorbix::Solver* none = nullptr;
  if (!on_main_thread() || !solver_to_stop.compare_exchange_strong(none, &solver)) return;
  struct sigaction sa = {};
  sa.sa_handler = on_sigint;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  active_ = sigaction(SIGINT, &sa, &previous_) == 0;
  if (!active_) solver_to_stop.store(nullptr);
}

SigintStops::~SigintStops() {
  if (!active_) return;
  sigaction(SIGINT, &previous_, nullptr);
  solver_to_stop.store(nullptr);
}
