// The run of the tool, from the command line to the exit status.
#pragma once

// Runs vorbix with the given command line and ends the process (never returns; in a fuzzing
// build the end is a thrown QuitSignal).
[[noreturn]] void vorbix_main(int argc, char** argv);
