// The command line of vorbix: the root name, the options 'e' and 't', and the long options
// "--NAME=VALUE", which may stand anywhere after the root name and do not count toward the
// limit of three arguments.
#pragma once

#include <optional>
#include <string>

#include "core/fault.h"

struct CommandLine {
  enum class Action { Run, Usage, Version };
  Action action = Action::Run;
  std::string root;            // the first argument, whatever it looks like
  int max_new_clauses = -1;    // 'e'
  float time_limit = -1;       // 't'
  std::string stats_path;      // --stats=FILE; empty: none
  double progress_secs = 0;    // --progress=SECONDS; 0: none
  std::string engine = "points";  // the engine that solves the targets
  long long bdd_nodes = 0;        // --bdd-nodes=N; 0: the library's default
  int engines_at_once = 0;        // --engines-at-once=N; 0: the library's default
  // A command line with too many arguments; the run ends with it before reading anything.
  std::optional<Fault> count_fault;
  // The first bad option, in command-line order; the run ends with it once the input files
  // have been read, so that a fault in an input file is reported even when an option is bad.
  std::optional<Fault> option_fault;
};

// Reads argv (argc >= 2). Usage: "-h" or "--help" as the sole argument; Version: "-V" or
// "--version" as the sole argument.
CommandLine parse_command_line(int argc, char** argv);

// The usage text, every option included.
void print_usage();
