// The BDD engine (see bdd_engine.h for what it proves and why it is sound).
#include "engine/bdd_engine.h"

#include "engine/bdd/child.h"
#include "engine/bdd/exists.h"
#include "engine/bdd/isop.h"
#include "engine/bdd/kernel.h"
#include "engine/record.h"

namespace {

const int64_t kSoftNodes = 1 << 22;

// The state of one attempt: the record, its settings, and why it stopped.
class BddEngine {
 public:
  BddEngine(Vorbix& vx, const BddSettings& s) : vx_(vx), settings_(s) {
    if (s.cpu_slice > 0) slice_end_ = vx.cpu_used() + s.cpu_slice;
  }
  BddOutcome run();

 private:
  // Whether to stop the child, which has used child_cpu seconds so far.
  bool must_stop(double child_cpu) {
    if (vx_.stop.requested()) return true;
    double used = vx_.cpu_used() + child_cpu;
    if (vx_.time_limit() >= 0 && !(vx_.time_limit() > used)) return true;
    return slice_end_ > 0 && used > slice_end_;
  }
  std::vector<CLAUSE> solution_cubes();
  BddOutcome stopped(BddAbort a);
  void accept(const std::vector<CLAUSE>& cubes);

  Vorbix& vx_;
  BddSettings settings_;
  double slice_end_ = -1;
};

BddOutcome BddEngine::run() {
  vx_.targets_total = (int)vx_.target_positions.size();
  if (vx_.targets_total == 0) return BddOutcome::Finished;
  // The kernel works in a child process, which can be stopped in the middle of any operation.
  double child_cpu = 0;
  try {
    std::vector<CLAUSE> cubes = cubes_in_child([this] { return solution_cubes(); },
                                               [&](double cpu) { return must_stop(cpu); }, child_cpu);
    vx_.add_child_cpu(child_cpu);
    accept(cubes);
  } catch (const BddAbort& a) {
    vx_.add_child_cpu(child_cpu);
    return stopped(a);
  } catch (...) {
    vx_.add_child_cpu(child_cpu);
    throw;
  }
  if (vx_.stopped == Vorbix::Stopped::SolutionSize) return BddOutcome::Stopped;
  vx_.targets_done = vx_.targets_total;
  return BddOutcome::Finished;
}

// The cubes of the cover of [Q' ∧ ¬Q, ¬Q], each a set of free-variable values that F refutes;
// in the child, which the parent stops, so the kernel polls nothing itself.
// Q' may cost far more than Q (without the reset clauses of a circuit it is the image of every
// state): past kSoftNodes nodes in use Q' is left out, as any function above it may stand in
// for it, and true is one: the cover of [¬Q, ¬Q] is a CNF of Q, and H = Q satisfies H ∧ Q' ≡ Q
// too. (A node count, unlike CPU time, gives the same answer however busy the process is.)
std::vector<CLAUSE> BddEngine::solution_cubes() {
  std::vector<char> is_free(vx_.num_vars + 1, 0);
  for (int v : vx_.free_list) is_free[v] = 1;
  std::vector<LITS> f, rest;
  for (LITS c : vx_.all_clauses) f.push_back(c);
  for (LITS c : vx_.other_clauses) rest.push_back(c);
  BddLimits limits{settings_.max_nodes, nullptr, (int64_t)vx_.all_clauses.size()};
  try {
    BddKernel k(limits);
    bdd q = exists_cnf(k, f, is_free);
    if (q == bddtrue) return {};
    k.set_soft_limit(kSoftNodes, nullptr);
    bdd q_rest = exists_cnf(k, rest, is_free);
    k.set_soft_limit(0, nullptr);
    k.poll();
    return isop_cubes(k, q_rest & !q, !q);
  } catch (const BddAbort& a) {
    if (a.cause != BddAbort::Cause::Soft) throw;
  }
  BddKernel k(limits);
  bdd q = exists_cnf(k, f, is_free);
  return isop_cubes(k, !q, !q);
}

// Why the kernel stopped, told apart by the conditions that stop it.
BddOutcome BddEngine::stopped(BddAbort a) {
  if (a.cause == BddAbort::Cause::Nodes) return BddOutcome::GaveUp;
  if (vx_.stop.requested()) {
    vx_.stopped = Vorbix::Stopped::Request;
    return BddOutcome::Stopped;
  }
  if (!vx_.check_time()) {
    vx_.stopped = Vorbix::Stopped::TimeLimit;
    return BddOutcome::Stopped;
  }
  return BddOutcome::GaveUp;  // the CPU slice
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
  BddOutcome o = attempt_bdd_engine(vx, settings);
  if (o == BddOutcome::GaveUp) vx.stopped = Vorbix::Stopped::NodeLimit;
  return o == BddOutcome::Finished;
}
