/*
 * Produces a property report for a Python call: the arguments become a PropsOptions, run_props
 * does the work with the interpreter lock released, and its Report goes back to the caller.
 * Numbers, engine and tool folder are checked first, so a bad argument fails before the run
 * starts. Checking the arguments and setting up SigintStops can touch Python objects, so both
 * happen while the lock is still held; the progress callback takes the lock back for its own
 * duration. One atomic flag links SIGINT to the run.
 */
#include "python/props.h"

#include <pybind11/stl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "python/sigint_stops.h"
#include "python/tool_faults.h"
#include "tools/problem/option_value.h"
#include "vorbix/vorbix.hpp"

#ifndef VORBIX_INSTALL_BINDIR
#define VORBIX_INSTALL_BINDIR "/usr/local/bin"
#endif

namespace py = pybind11;

namespace {

bool runs_tools(const std::filesystem::path& dir) {
  return access((dir / "vorbix").c_str(), X_OK) == 0 && access((dir / "vorbix-check").c_str(), X_OK) == 0;
}

py::dict progress_dict(const Progress& p) {
  py::dict d;
  d["phase"] = p.phase;
  d["runs_done"] = p.runs_done;
  d["runs_total"] = p.runs_total;
  d["properties"] = p.properties;
  d["elapsed"] = p.elapsed;
  return d;
}

// A number of seconds as vorbix-props's options bound it, worded as their message.
void within(const std::string& name, double seconds, double lo) {
  // The range test is negated so that NaN, which fails both comparisons, is refused too. Both ends
  // are allowed: with lo 1, 1 passes and 0.5 does not.
  if (!(seconds >= lo && seconds <= 1e8))
    throw OptionError("--" + name + " wants a number from " + std::to_string((int)lo) + " to 100000000, not '" +
                      py::str(py::float_(seconds)).cast<std::string>() + "'");
}

PropsOptions options(const PropsCall& call) {
  // vorbix-props's bounds and messages for its numbers.
  parse_number<int>("frames", std::to_string(call.frames), 1, 1000000);
  if (call.jobs) parse_number<int>("jobs", std::to_string(*call.jobs), 1, 4096);
  within("time-limit", call.time_limit, 0);
  if (call.prove_time) within("prove-time", *call.prove_time, 1);
  vorbix::Solver().set_engine(call.engine);  // an unknown engine fails here, not in every run
  PropsOptions o;
  o.design = call.design;
  o.top = call.top.value_or("");
  o.frames = call.frames;
  if (call.latches) o.latches = latch_list_text(*call.latches);
  if (call.targets)
    o.targets = std::holds_alternative<int>(*call.targets) ? std::to_string(std::get<int>(*call.targets))
                                                           : std::get<std::string>(*call.targets);
  if (call.seed) o.seed = std::to_string(*call.seed);
  if (call.free_latches) o.free_latches = latch_list_text(*call.free_latches);
  o.reachable = call.reachable;
  o.prove = call.prove;
  // 0 means that no prove time was given; it cannot be mistaken for a given one, which is at least
  // 1. jobs uses 0 the same way.
  o.prove_time = call.prove_time.value_or(0);
  o.jobs = call.jobs.value_or(0);
  o.engine = call.engine;
  o.time_limit = call.time_limit;
  o.bin_dir = call.bin_dir ? *call.bin_dir : tools_folder();
  if (!runs_tools(o.bin_dir)) throw OptionError("bin_dir " + o.bin_dir + " has no vorbix and vorbix-check");
  return o;
}

}  // namespace

std::string tools_folder() {
  if (const char* path = getenv("PATH")) {
    std::string dirs = path;
    // For "/a:/b", at goes 0, 3, 6 and the loop ends, as 6 is past the size 5.
    for (size_t at = 0; at <= dirs.size();) {
      size_t end = dirs.find(':', at);
      if (end == std::string::npos) end = dirs.size();
      std::string dir = dirs.substr(at, end - at);
      if (!dir.empty() && runs_tools(dir)) return std::filesystem::absolute(dir).string();
      at = end + 1;
    }
  }
  if (runs_tools(VORBIX_INSTALL_BINDIR)) return VORBIX_INSTALL_BINDIR;
  throw vorbix::Error(1, "", "vorbix and vorbix-check are neither on PATH nor in " VORBIX_INSTALL_BINDIR
                             ": give bin_dir");
}

Report props(const PropsCall& call) {
  return as_vorbix_error([&] {
    PropsOptions o = options(call);
    if (!call.progress.is_none()) {
      py::object callback = call.progress;
      o.progress = [callback](const Progress& p) {
        py::gil_scoped_acquire locked;
        try {
          callback(progress_dict(p));
        } catch (py::error_already_set& e) {
          e.discard_as_unraisable("vorbix.props progress");
        }
      };
    }
    std::atomic<bool> interrupted(false);
    SigintStops sigint(interrupted);
    // Left unset when SigintStops did not take the handler, as nothing would then set the flag.
    if (sigint.active()) o.stop = &interrupted;
    // Declared last, so it is destroyed first: the lock is held again before the callback's
    // reference in o is dropped.
    py::gil_scoped_release unlocked;
    return run_props(o);
  });
}
