// --engine=auto (see auto_engine.h for the rule).
#include "engine/auto/auto_engine.h"

#include <algorithm>

#include "engine/auto/shape.h"
#include "engine/points/points.h"
#include "engine/record.h"
#include "engine/subspace/frames.h"

namespace {

// Shares of the time limit, and the seconds in place of one without a limit.
const double kBddHeadStart = 0.25, kSatHeadStart = 0.1;
const double kNoLimitSecs = 60;
const size_t kBddClauses = 2000000;
const double kMinGateShare = 0.25;

double share(const Vorbix& vx, double part) { return (vx.time_limit() > 0 ? vx.time_limit() : kNoLimitSecs) * part; }

// One engine alone on the record.
bool run_alone(Vorbix& vx, const char* name, bool (*loop)(Vorbix&), AutoRun& run) {
  vx.progress.set_engine(name);
  double start = vx.cpu_used();
  bool done = loop(vx);
  run.attempts.push_back({name, vx.cpu_used() - start, done ? "finished" : "stopped"});
  if (done) run.answered_by = name;
  return done;
}

// The BDD engine with a share of the limit, then the frames engine in the time left.
bool bdd_then_frames(Vorbix& vx, const BddSettings& settings, AutoRun& run) {
  BddSettings attempt = settings;
  attempt.cpu_slice = share(vx, kBddHeadStart);
  vx.progress.set_engine("bdd");
  double start = vx.cpu_used();
  BddOutcome o = attempt_bdd_engine(vx, attempt);
  run.attempts.push_back({"bdd", vx.cpu_used() - start,
                          o == BddOutcome::Finished ? "finished" : o == BddOutcome::GaveUp ? "gave up" : "stopped"});
  if (o == BddOutcome::Finished) run.answered_by = "bdd";
  if (o != BddOutcome::GaveUp) return o == BddOutcome::Finished;
  restore_targets(vx);
  return run_alone(vx, "frames", run_frames_engine, run);
}

}  // namespace

AutoRun run_auto_engine(Vorbix& vx, const BddSettings& settings, int at_once) {
  AutoRun run;
  if (vx.target_positions.empty()) {
    run.finished = run_alone(vx, "points", run_points_engine, run);
    return run;
  }
  bool many = 4 * vx.target_positions.size() >= vx.free_list.size() && vx.target_positions.size() >= 2;
  Shape shape = shape_of(vx, !many);
  bool circuit = (double)shape.gates >= kMinGateShare * (double)shape.quantified && shape.quantified > 0;
  bool bdd_fits = shape.clauses <= kBddClauses;
  if (!circuit || !bdd_fits) {
    run.finished = run_alone(vx, "frames", run_frames_engine, run);
  } else if (many) {
    if (at_once >= 2)
      run.finished = run_pair(vx, {"frames", run_frames_engine, settings, true, share(vx, kBddHeadStart)}, run.attempts,
                              run.answered_by);
    else
      run.finished = bdd_then_frames(vx, settings, run);
  } else if (at_once >= 2) {
    double head = shape.cut == Cut::Kind::None ? 0 : share(vx, kSatHeadStart);
    run.finished = run_pair(vx, {"frames", run_frames_engine, settings, false, head}, run.attempts, run.answered_by);
  } else {
    run.finished = run_alone(vx, "frames", run_frames_engine, run);
  }
  return run;
}
