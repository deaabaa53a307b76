// --engine=auto (see auto_engine.h for the rule).
#include "engine/auto/auto_engine.h"

#include <algorithm>

#include "engine/auto/shape.h"
#include "engine/points/points.h"
#include "engine/record.h"
#include "engine/subspace/frames.h"

namespace {

// The head starts and the BDD engine's window for its better answer, as shares of the time
// limit (of kNoLimitSecs without one), each at least kMinHead seconds.
const double kSatHead = 0.02, kBddHead = 0.1, kBddBetter = 0.05;
const double kMinHead = 0.2;
const double kNoLimitSecs = 60;
const size_t kBddClauses = 2000000;
const double kMinGateShare = 0.25;

double share(const Vorbix& vx, double part) {
  return std::max(kMinHead, (vx.time_limit() > 0 ? vx.time_limit() : kNoLimitSecs) * part);
}

// One engine alone on the record.
bool run_alone(Vorbix& vx, const char* name, bool (*loop)(Vorbix&), AutoRun& run) {
  vx.progress.set_engine(name);
  double start = vx.cpu_used();
  bool done = loop(vx);
  run.attempts.push_back({name, vx.cpu_used() - start, done ? "finished" : "stopped"});
  if (done) run.answered_by = name;
  return done;
}

// The frames engine for a head start, the BDD engine for a slice, then the frames engine again
// from where it stopped, in the time left (one engine at a time).
bool probes_in_turn(Vorbix& vx, const BddSettings& settings, AutoRun& run) {
  const float limit = vx.time_limit();
  double end = vx.cpu_used() + share(vx, kSatHead);
  vx.set_time_limit(limit > 0 && limit < end ? limit : (float)end, vx.clock());
  bool done = run_alone(vx, "frames", run_frames_engine, run);
  vx.set_time_limit(limit, vx.clock());
  if (done || vx.stopped != Vorbix::Stopped::TimeLimit || (limit > 0 && !(limit > vx.cpu_used()))) return done;
  restore_targets(vx);
  BddSettings attempt = settings;
  attempt.cpu_slice = share(vx, kBddHead);
  attempt.better_secs = share(vx, kBddBetter);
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
  // Few targets go to the frames engine whatever the shape, which is not looked at then.
  Shape shape = many ? shape_of(vx) : Shape();
  bool circuit = shape.quantified > 0 && (double)shape.gates >= kMinGateShare * (double)shape.quantified;
  if (!many || !circuit || shape.clauses > kBddClauses) {
    run.finished = run_alone(vx, "frames", run_frames_engine, run);
  } else if (at_once >= 2) {
    BddSettings bdd = settings;
    bdd.better_secs = share(vx, kBddBetter);
    run.finished = run_pair(vx, {"frames", run_frames_engine, bdd, share(vx, kSatHead), share(vx, kBddHead)},
                            run.attempts, run.answered_by);
  } else {
    run.finished = probes_in_turn(vx, settings, run);
  }
  return run;
}
