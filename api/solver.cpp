// The library's interface over the engine's record.
#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <new>
#include <thread>

#include "api/solver_impl.h"
#include "engine/auto/auto_engine.h"
#include "engine/bdd/bdd_engine.h"
#include "engine/subspace/frames.h"
#include "engine/points/points.h"
#include "engine/record.h"
#include "engine/subspace/subspace.h"
#include "io/io.h"
#include "io/problem.h"
#include "core/phase_times.h"
#include "api/signals.h"

namespace vorbix {

namespace {

// The engines auto runs at once by default: one per processor, at most the two of its pairs.
int default_at_once() { return (int)std::clamp(std::thread::hardware_concurrency(), 1u, 2u); }

// The engines by name: the one place that maps a name to the loop that solves the targets.
struct Engine {
  const char* name;
  bool (*run)(Solver::Impl& s);  // true when every target was done
  bool reports_attempts = false;  // fills Impl::attempts and answered_by itself (auto's engines)
  bool solver_on_demand = false;  // loads the global solver when it needs it (Vorbix::init)
};
const Engine kEngines[] = {
    {"points", [](Solver::Impl& s) { return run_points_engine(s.vx); }},
    {"subspace", [](Solver::Impl& s) { return run_subspace_engine(s.vx); }, false, true},
    {"frames", [](Solver::Impl& s) { return run_frames_engine(s.vx); }, false, true},
    {"bdd", [](Solver::Impl& s) { return run_bdd_engine(s.vx, {s.bdd_node_limit}); }, false, true},
    {"auto",
     [](Solver::Impl& s) {
       AutoRun run = run_auto_engine(s.vx, {s.bdd_node_limit}, s.engines_at_once > 0 ? s.engines_at_once : default_at_once());
       s.answered_by = run.answered_by;
       for (const Attempt& a : run.attempts) s.attempts.push_back({a.engine, a.cpu_time, a.outcome});
       return run.finished;
     },
     true, true},
};

const Engine* find_engine(const std::string& name) {
  for (const Engine& e : kEngines)
    if (name == e.name) return &e;
  return nullptr;
}

const int kMinBddNodes = 1000;

void require(bool holds, const char* what) {
  if (!holds) throw Error(1, "", strprintf("vorbix::Solver: %s\n", what));
}

}  // namespace

Solver::Solver() : impl_(std::make_unique<Impl>()) {}
Solver::~Solver() = default;

void Solver::load(const std::vector<std::vector<int>>& clauses, const std::vector<int>& free,
                  const std::vector<int>& targets, int num_vars) {
  require(!impl_->loaded, "a solver is loaded once");
  impl_->vx.load(problem_from_clauses(clauses, free, targets, num_vars));
  impl_->loaded = true;
}

void Solver::load_files(const std::string& root) {
  require(!impl_->loaded, "a solver is loaded once");
  // On the process's clock the time limit counts from the start, so it reaches the reading
  // too; a stop request always does.
  if (impl_->clock == Vorbix::CpuClock::Process) impl_->vx.set_time_limit(impl_->time_limit, impl_->clock);
  timed(Phase::Read, [&] { impl_->vx.read_input(root.c_str()); });
  impl_->loaded = true;
}

void Solver::set_max_clauses(int n) {
  require(!impl_->solved, "limits are set before solve()");
  impl_->vx.set_max_clauses(n);
}

void Solver::set_time_limit(double secs) {
  require(!impl_->solved, "limits are set before solve()");
  if (secs == -1) {
    impl_->time_limit = -1;
    return;
  }
  float limit = (float)secs;
  if (!(limit > 0) || !std::isfinite(limit)) throw Error(1, "", strprintf("wrong time limit %g\n", secs));
  impl_->time_limit = limit;
}

void Solver::set_engine(const std::string& name) {
  require(!impl_->solved, "the engine is set before solve()");
  if (!find_engine(name)) {
    // Worded as the command line words it for --engine.
    std::string known;
    size_t n = std::size(kEngines);
    for (size_t i = 0; i < n; i++) known += std::string(i == 0 ? "" : i + 1 == n ? " and " : ", ") + kEngines[i].name;
    throw Error(100, "", strprintf("wrong engine %s: the engines are %s\n", name.c_str(), known.c_str()));
  }
  impl_->engine = name;
}

void Solver::set_bdd_node_limit(long long nodes) {
  require(!impl_->solved, "limits are set before solve()");
  if (nodes < kMinBddNodes || nodes > INT32_MAX)
    throw Error(1, "", strprintf("wrong BDD node limit %lld: it is %d to %d\n", nodes, kMinBddNodes, INT32_MAX));
  impl_->bdd_node_limit = nodes;
}

void Solver::set_engines_at_once(int n) {
  require(!impl_->solved, "limits are set before solve()");
  if (n < 1) throw Error(1, "", strprintf("wrong number of engines at once %d: it is 1 or more\n", n));
  impl_->engines_at_once = n;
}

std::vector<std::string> Solver::engines() {
  std::vector<std::string> names;
  for (const Engine& e : kEngines) names.push_back(e.name);
  return names;
}

bool Solver::solve() {
  require(impl_->loaded, "solve() needs a loaded problem");
  require(!impl_->solved, "a solver is solved once");
  impl_->solved = true;
  Vorbix& vx = impl_->vx;
  // The command line's figure is the process's user time, a library solve's its thread's time.
  bool process = impl_->clock == Vorbix::CpuClock::Process;
  // Both count the CPU time of the engine's child processes too (the BDD kernel's).
  auto cpu_now = [process, &vx] {
    double usr, sys;
    if (!process) return thread_cpu_seconds() + vx.child_cpu();
    self_cpu_times(usr, sys);
    return usr + vx.child_cpu();
  };
  double start = cpu_now();
  vx.set_time_limit(impl_->time_limit, impl_->clock);
  try {
    const Engine* engine = find_engine(impl_->engine);
    timed(Phase::Setup, [&] { vx.init(engine->solver_on_demand); });
    // A reading or set-up that was stopped leaves nothing for an engine to run on: the run
    // ends not finished, with its counters at 0.
    impl_->engine_ran = true;
    if (vx.stopped != Vorbix::Stopped::No) {
      // nothing to run on
    } else if (engine->reports_attempts) {
      impl_->finished = engine->run(*impl_);
    } else {
      // A single engine: its attempt is the run's engine part.
      vx.progress.set_engine(engine->name);
      double engine_start = cpu_now();
      impl_->finished = engine->run(*impl_);
      impl_->attempts.push_back({engine->name, cpu_now() - engine_start, impl_->finished ? "finished" : "stopped"});
      if (impl_->finished) impl_->answered_by = engine->name;
    }
  } catch (const Minisat::OutOfMemoryException&) {
    impl_->cpu_time = cpu_now() - start;
    throw std::bad_alloc();
  } catch (...) {
    impl_->cpu_time = cpu_now() - start;
    throw;
  }
  impl_->cpu_time = cpu_now() - start;
  return impl_->finished;
}

void Solver::request_stop(int cause) noexcept { impl_->vx.stop.request(cause != 0 ? cause : 2); }

std::vector<std::vector<int>> Solver::solution() const {
  std::vector<std::vector<int>> clauses;
  for (LITS cls : impl_->vx.new_clauses) clauses.emplace_back(cls.begin(), cls.end());
  return clauses;
}

Stats Solver::stats() const {
  const Vorbix& vx = impl_->vx;
  Stats st;
  st.engine = impl_->engine;
  st.answered_by = impl_->answered_by;
  st.attempts = impl_->attempts;
  st.verdict = !impl_->engine_ran ? "not run" : impl_->finished ? "finished" : "not finished";
  switch (vx.stopped) {
    case Vorbix::Stopped::No: break;
    case Vorbix::Stopped::SolutionSize: st.stopped_by = "solution size limit"; break;
    case Vorbix::Stopped::TimeLimit: st.stopped_by = "time limit"; break;
    case Vorbix::Stopped::Request: st.stopped_by = signal_name(vx.stop.cause()); break;
    case Vorbix::Stopped::NodeLimit: st.stopped_by = "node limit"; break;
    case Vorbix::Stopped::BddBudget: st.stopped_by = "BDD budget"; break;
  }
  st.removable_points = vx.num_rem_pnts;
  st.unremovable_points = vx.num_unrem_pnts;
  st.solution_clauses = (int)vx.new_clauses.size();
  st.targets_total = vx.targets_total;
  st.targets_done = vx.targets_done;
  for (const TargetSelection::Unmatched& u : vx.unmatched_targets) st.unmatched_targets.push_back(u.number);
  st.solver_calls = vx.solver_calls;
  st.cpu_time = impl_->cpu_time;
  return st;
}

int Solver::num_vars() const { return impl_->vx.num_vars; }

void Solver::write_solution(const std::string& path) const { print_dnf(impl_->vx.new_clauses, path.c_str(), impl_->vx.num_vars); }

}  // namespace vorbix

bool loads_solver_at_set_up(const std::string& engine) {
  const vorbix::Engine* e = vorbix::find_engine(engine);
  return e != nullptr && !e->solver_on_demand;
}
