// The run of the tool, from the command line to the exit status.
#pragma once

class Vorbix;

// Runs vorbix with the given command line on the record vx (fresh, owned by the caller, who can
// ask vx.stop to stop the run from another thread) and returns the exit status. Everything is
// printed, root.res.cnf and the statistics file written, before it returns; the four stopping
// signals (main/signals.h) are handled while it runs.
int vorbix_main(Vorbix& vx, int argc, char** argv);
