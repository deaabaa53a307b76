// --engine=auto (see auto_engine.h for the rule).
#include "engine/auto/auto_engine.h"

#include <algorithm>

#include "engine/points/points.h"
#include "engine/record.h"

bool run_auto_engine(Vorbix& vx, const BddSettings& settings) {
  if (!vx.target_positions.empty()) {
    BddSettings attempt;
    attempt.max_nodes = std::min(settings.max_nodes, kAttemptNodes);
    attempt.cpu_slice = vx.time_limit() > 0 ? vx.time_limit() / 4.0 : 30.0;
    BddOutcome o = attempt_bdd_engine(vx, attempt);
    if (o != BddOutcome::GaveUp) return o == BddOutcome::Finished;
    vx.stopped = Vorbix::Stopped::No;
  }
  return run_points_engine(vx);
}
