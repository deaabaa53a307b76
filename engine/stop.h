// A request to stop a run early, which a signal handler or another thread may make at any time
// and an engine checks between solver calls. The request also interrupts the solve in progress
// through the solver's own asynchronous interrupt, after which that solve answers false: an
// answer that means nothing, so after every solve the engine asks requested() first and, when
// it is true, stops without using the answer and without adding a clause.
//
//   if (stop.begin_solve(s)) sat = s->solve(assumps);  // no solve once a stop is requested
//   stop.end_solve();
//   if (stop.requested()) return not_finished;          // before sat is looked at
//
// Every operation is lock-free; request() is safe in a signal handler.
#pragma once

#include <atomic>

#include <minisat/core/Solver.h>

class StopRequest {
 public:
  // Asks the run to stop; cause (nonzero, a signal number say) is kept when it is the first.
  void request(int cause) {
    int none = 0;
    cause_.compare_exchange_strong(none, cause);
    interrupters_.fetch_add(1);
    if (Minisat::Solver* s = solving_.load()) s->interrupt();
    if (StopRequest* nested = nested_.load()) nested->request(cause);
    interrupters_.fetch_sub(1);
  }
  bool requested() const { return cause_.load() != 0; }
  int cause() const { return cause_.load(); }  // 0 while no stop was requested

  // Registers s as the solver about to solve; false, with nothing registered, when a stop was
  // requested already (so an interrupt can never be lost between the check and the solve).
  bool begin_solve(Minisat::Solver* s) {
    solving_.store(s);
    if (!requested()) return true;
    end_solve();
    return false;
  }
  // The registered solver is done; returns once no request is still interrupting it, so the
  // solver may be deleted after this.
  void end_solve() {
    solving_.store(nullptr);
    wait_for_interrupters();
  }
  // Passes every request on to nested (the request of a run nested in this one) until
  // end_nested; false, with nothing registered, when a stop was requested already.
  bool begin_nested(StopRequest* nested) {
    nested_.store(nested);
    if (!requested()) return true;
    end_nested();
    return false;
  }
  void end_nested() {
    nested_.store(nullptr);
    wait_for_interrupters();
  }

 private:
  static_assert(std::atomic<int>::is_always_lock_free && std::atomic<Minisat::Solver*>::is_always_lock_free &&
                std::atomic<StopRequest*>::is_always_lock_free);
  std::atomic<int> cause_{0};
  std::atomic<Minisat::Solver*> solving_{nullptr};
  std::atomic<StopRequest*> nested_{nullptr};
  std::atomic<int> interrupters_{0};  // requests between reading solving_ (or nested_) and interrupting it

  void wait_for_interrupters() const {
    while (interrupters_.load() != 0) {
    }
  }
};
