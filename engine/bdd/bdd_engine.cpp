// The BDD engine (see bdd_engine.h for what it proves and why it is sound).
#include "engine/bdd/bdd_engine.h"

#include <algorithm>
#include <optional>

#include "engine/bdd/child.h"
#include "engine/bdd/exists.h"
#include "engine/bdd/isop.h"
#include "engine/bdd/kernel.h"
#include "engine/record.h"

namespace {

const int64_t kSoftNodes = 1 << 22;
// The better answer (with Q') may take this share of the time left when the first came, at
// least kBetterMin seconds, and at most kBetterDefault seconds when the run has no time limit.
const double kBetterShare = 1.0 / 3, kBetterMin = 1, kBetterDefault = 10;

// The state of one attempt: the record, its settings, and why it stopped.
class BddEngine {
 public:
  BddEngine(Vorbix& vx, const BddSettings& s) : vx_(vx), settings_(s) {
    if (s.cpu_slice > 0) slice_end_ = vx.cpu_used() + s.cpu_slice;
  }
  BddOutcome run();

 private:
  bool must_stop(double child_cpu, bool answered);
  void solution_cubes(const Offer& offer);
  BddOutcome stopped(BddAbort a);
  void accept(const std::vector<CLAUSE>& cubes);

  Vorbix& vx_;
  BddSettings settings_;
  double slice_end_ = -1;
  double better_end_ = -1;  // once the first answer came: when the search for a better one ends
};

BddOutcome BddEngine::run() {
  vx_.targets_total = (int)vx_.target_positions.size();
  if (vx_.targets_total == 0) return BddOutcome::Finished;
  if (vx_.stop.requested()) return stopped(BddAbort{BddAbort::Cause::Stop});  // no child for nothing
  // The kernel works in a child process, which can be stopped in the middle of any operation.
  double child_cpu = 0;
  std::vector<CLAUSE> cubes;
  std::optional<BddAbort> abort;
  try {
    cubes = cubes_in_child([this](const Offer& offer) { solution_cubes(offer); },
                           [&](double cpu, bool answered) { return must_stop(cpu, answered); }, child_cpu);
  } catch (const BddAbort& a) {
    abort = a;
  } catch (...) {
    vx_.add_child_cpu(child_cpu);
    throw;
  }
  vx_.add_child_cpu(child_cpu);  // before stopped() reads the time
  if (abort) return stopped(*abort);
  accept(cubes);
  if (vx_.stopped == Vorbix::Stopped::SolutionSize) return BddOutcome::Stopped;
  vx_.targets_done = vx_.targets_total;
  return BddOutcome::Finished;
}

// Whether to stop the child, which has used child_cpu seconds so far: at a stop request, the
// time limit or the end of the slice; once an answer came, also when the time for a better one
// is over (the answer in hand is then the attempt's).
bool BddEngine::must_stop(double child_cpu, bool answered) {
  vx_.running_child_cpu.store(child_cpu);  // for a portfolio's other engines
  if (vx_.stop.requested()) return true;
  double used = vx_.cpu_used() + child_cpu;
  double end = vx_.time_limit() >= 0 ? vx_.time_limit() : -1;
  if (slice_end_ > 0 && (end < 0 || slice_end_ < end)) end = slice_end_;
  if (end >= 0 && !(end > used)) return true;
  if (!answered) return false;
  if (better_end_ < 0) {
    double window = end < 0 ? kBetterDefault : std::max(kBetterMin, (end - used) * kBetterShare);
    if (vx_.time_limit() < 0) window = std::min(window, kBetterDefault);
    better_end_ = used + (settings_.better_secs > 0 ? std::min(window, settings_.better_secs) : window);
  }
  return used > better_end_;
}

// In the child, which the parent stops, so the kernel polls nothing itself. The first answer is
// the cover of [¬Q, ¬Q], a CNF of Q, which needs Q alone; the second the cover of [Q' ∧ ¬Q, ¬Q],
// which has Q' as a don't-care and is often much smaller, but Q' may cost far more than Q
// (without the reset clauses of a circuit it is the image of every state). Past kSoftNodes
// nodes in use Q' is given up.
void BddEngine::solution_cubes(const Offer& offer) {
  std::vector<char> is_free(vx_.num_vars + 1, 0);
  for (int v : vx_.free_list) is_free[v] = 1;
  std::vector<LITS> f, rest;
  for (LITS c : vx_.all_clauses) f.push_back(c);
  for (LITS c : vx_.other_clauses) rest.push_back(c);
  with_kernel({settings_.max_nodes, nullptr, (int64_t)vx_.all_clauses.size()}, [&](BddKernel& k) {
    bdd q = exists_cnf(k, f, is_free);
    if (q == bddtrue) return offer({});
    offer(isop_cubes(k, !q, !q));
    k.set_soft_limit(kSoftNodes, nullptr);
    bdd q_rest = exists_cnf(k, rest, is_free);
    k.set_soft_limit(0, nullptr);
    offer(isop_cubes(k, q_rest & !q, !q));
  });
}

// Why the kernel stopped, told apart by the conditions that stop it.
BddOutcome BddEngine::stopped(BddAbort a) {
  if (a.cause == BddAbort::Cause::Nodes) {
    vx_.stopped = Vorbix::Stopped::NodeLimit;
    return BddOutcome::GaveUp;
  }
  if (vx_.stop.requested()) {
    vx_.stopped = Vorbix::Stopped::Request;
    return BddOutcome::Stopped;
  }
  if (!vx_.check_time()) {
    vx_.stopped = Vorbix::Stopped::TimeLimit;
    return BddOutcome::Stopped;
  }
  vx_.stopped = Vorbix::Stopped::BddBudget;  // the CPU slice
  return BddOutcome::GaveUp;
}

// The clauses ¬c of the cubes, up to the solution-size limit.
void BddEngine::accept(const std::vector<CLAUSE>& cubes) {
  CLAUSE cls;
  for (const CLAUSE& cube : cubes) {
    cls.clear();
    for (int l : cube) cls.push_back(-l);
    vx_.num_rem_pnts++;
    if (!vx_.append_solution_clause(cls)) return;
  }
}

}  // namespace

BddOutcome attempt_bdd_engine(Vorbix& vx, const BddSettings& settings) { return BddEngine(vx, settings).run(); }

bool run_bdd_engine(Vorbix& vx, const BddSettings& settings) {
  BddSettings s = settings;
  if (vx.time_limit() < 0 && s.cpu_slice <= 0) s.cpu_slice = kBddBudgetSeconds;
  return attempt_bdd_engine(vx, s) == BddOutcome::Finished;
}
