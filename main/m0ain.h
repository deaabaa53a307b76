// The run of the tool, from the command line to the exit status.
#pragma once

// Runs vorbix with the given command line and ends the process (never returns; it leaves through
// quit, whose handler may throw instead).
[[noreturn]] void vorbix_main(int argc, char** argv);
