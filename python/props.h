// vorbix.props() behind the bindings: vorbix-props's report (tools/props/props.h) of a design,
// with the same options, checked by the same code, and the same child processes (vorbix and
// vorbix-check, from bin_dir, else from the folder of the first vorbix on PATH that has
// vorbix-check beside it, else from the install's bin folder). Faults throw vorbix::Error with
// vorbix-props's message; Ctrl-C during the call stops the runs and returns the report of those
// that ended, marked incomplete.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "python/circuit.h"
#include "tools/props/props.h"

struct PropsCall {
  std::string design;
  int frames = 1;
  std::optional<LatchList> latches;
  std::optional<std::variant<std::string, int>> targets;
  std::optional<unsigned long long> seed;
  std::optional<LatchList> free_latches;
  std::vector<std::string> reachable;
  bool prove = false;
  std::optional<double> prove_time;
  std::optional<int> jobs;  // none: the machine's cores
  std::string engine = "frames";
  double time_limit = 60;
  std::optional<std::string> top;
  std::optional<std::string> bin_dir;
  pybind11::object progress;  // None or a callable taking a dict
};

Report props(const PropsCall& call);

// The folder of vorbix and vorbix-check that props uses when bin_dir is not given; throws
// vorbix::Error when there is none.
std::string tools_folder();
