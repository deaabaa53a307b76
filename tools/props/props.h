// vorbix-props as a library: a design's properties in one call. The design is unrolled K
// frames; each target (the reset clause of one latch) is taken out in a run of its own, a
// vorbix child process whose answer a vorbix-check child verifies; the properties of the
// verified runs are merged and classified (largest inductive invariant, ABC's PDR, unwanted
// for the reachable states given).
//
//   PropsOptions o;
//   o.design = "fifo.v"; o.frames = 4; o.latches = "count[2]"; o.free_latches = "count";
//   o.reachable = {"count=4"}; o.bin_dir = "/usr/bin";
//   Report r = run_props(o);        // throws std::runtime_error or OptionError on bad input
//   fputs(report_table(r).c_str(), stdout);
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/circuit/netlist.h"
#include "tools/props/report.h"

// Where a call stands, for a progress display.
struct Progress {
  std::string phase;       // "runs", "invariants", "prove" or "done"
  size_t runs_done = 0;    // runs ended, however
  size_t runs_total = 0;
  size_t properties = 0;   // distinct clauses of the verified runs so far
  double elapsed = 0;      // wall seconds since the call began
};

struct PropsOptions {
  std::string design;                       // AIGER, Verilog/SystemVerilog or .bench
  std::string top;                          // the top module of a Verilog design ("": yosys picks)
  int frames = 1;
  std::optional<std::string> latches;       // the targets: these latches' reset clauses ...
  std::optional<std::string> targets;       // ... or "all" or N drawn with the seed
  std::optional<std::string> seed;
  std::optional<std::string> free_latches;  // the latches the properties speak of (default all)
  std::vector<std::string> reachable;       // states a correct design reaches
  bool prove = false;                       // ask ABC's PDR
  double prove_time = 0;                    // ABC's seconds per property (0: time_limit)
  int jobs = 0;                             // child processes at once (0: the machine's cores)
  std::string engine = "frames";            // vorbix's engine for every run
  double time_limit = 60;                   // CPU seconds per run (vorbix's t option)
  std::string bin_dir;                      // where vorbix and vorbix-check are
  std::string from_batch;                   // a vorbix-batch folder whose jobs ran the runs of
                                            // plan_batch: their results instead of runs here
  const std::atomic<bool>* stop = nullptr;  // set: stop soon, report what is done (incomplete)
  std::function<void(const Progress&)> progress;  // called as runs end and phases change
};

// Checks the options against the design, runs every target and classifies the properties.
// Bad input (a design that cannot be read, an unknown register or state, a value wider than
// its register, no latch with a reset value, a bad option value) throws before any run:
// OptionError for options, std::runtime_error (its subclasses) for the design. A run that
// fails or runs out of time is reported as such and gives no property unless its answer was
// verified (a run past its time gives the clauses it found, which vorbix-check --partial
// verified to be implied). Everything it writes is in a private temporary folder, removed
// before it returns.
Report run_props(const PropsOptions& o);

// Writes the runs of run_props for vorbix-batch instead of running them: dir (new or empty)
// gets the problems, one root runK per target, and manifest.toml with the engine and the
// time limit. After `vorbix-batch plan dir/manifest.toml BATCH` and `vorbix-batch run BATCH`,
// run_props with from_batch = BATCH and the same options makes the report from the jobs'
// results: each job must hold the problem of its target (checked), and its check's verdict
// decides as a run's here. Returns the number of problems; throws as run_props.
size_t plan_batch(const PropsOptions& o, const std::string& dir);

// The report's properties as AIGER 1.9 bad-state outputs on the design (binary unless path
// ends in .aag), as vorbix-aig --write-aiger writes them, replacing the file whole. Throws
// std::runtime_error.
void write_report_aiger(const std::string& path, const Report& r);
