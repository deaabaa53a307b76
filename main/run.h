// The run of the tool, from the command line to the exit status.
#pragma once

#include "vorbix/vorbix.hpp"

// Runs vorbix with the given command line on solver (fresh, owned by the caller, who can ask
// it to stop from another thread) and returns the exit status. Everything is printed,
// root.res.cnf and the statistics file written, before it returns; the four stopping signals
// (api/signals.h) are handled while it runs.
int vorbix_main(vorbix::Solver& solver, int argc, char** argv);
