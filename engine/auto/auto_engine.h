// --engine=auto: a short symbolic attempt, then, if it gives up, the points engine.
//
// The rule: a problem with targets first gets the BDD engine (engine/bdd/bdd_engine.h) with at most
// kAttemptNodes BDD nodes (or the node limit, if lower) and a quarter of the time limit (30 s
// of CPU time without one). When the attempt finishes, or stops for good (the time limit, a
// stop request, the solution-size limit), that is the run. When it gives up (too many nodes,
// or its share of the time is over) it has written nothing, and the points engine solves the
// problem from the start in the time that is left. Both are sound, so the run is. A problem
// without targets goes to the points engine at once (there is nothing to take out).
#pragma once

#include <cstdint>

#include "engine/bdd/bdd_engine.h"

class Vorbix;

const int64_t kAttemptNodes = 1 << 24;

// On a set-up record; settings.max_nodes bounds the attempt too. True when every target was done.
bool run_auto_engine(Vorbix& vx, const BddSettings& settings);
