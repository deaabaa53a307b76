// vorbix-props: a design's properties in one command (see tools/props/props.h). The command
// line, the progress display, Ctrl-C, and the report's files.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "io/atomic_file.h"
#include "tools/problem/option_value.h"
#include "tools/props/props.h"

namespace {

// Goes to stdout for --help and to stderr after the message of a usage error, so a script that
// reads the report from stdout does not get it by mistake.
const char kUsage[] =
    "usage: vorbix-props DESIGN [--top MODULE] --frames K\n"
    "           [--latches LATCHES | --targets all|N [--seed S]] [--free-latches LATCHES]\n"
    "           [--reachable STATE]... [--prove [--prove-time SECONDS]]\n"
    "           [--jobs N] [--engine NAME] [--time-limit SECONDS]\n"
    "           [--json FILE] [--csv FILE] [--aiger FILE] [--batch-dir DIR | --from-batch BATCH]\n"
    "Unrolls DESIGN (AIGER .aag/.aig, Verilog .v/.sv through yosys, or a .bench netlist) for K\n"
    "frames and takes out the reset clause of each target latch in a run of its own (vorbix,\n"
    "its answer checked by vorbix-check), --jobs runs at a time (default: the cores). Prints the\n"
    "merged properties over the free latches, in the design's names: unwanted ones first (a\n"
    "--reachable STATE violates them), which form the largest inductive invariant, and with\n"
    "--prove which ABC's PDR proves or refutes (at most --prove-time seconds each, default the\n"
    "--time-limit). LATCHES: comma-separated registers (count), bits (count[2]), latches (lI\n"
    "for latch I if it has no name) or 0-based latch indices; STATE: NAME=VALUE,... (count=4,\n"
    "full=1,count[0]=0). Targets: every latch with a reset value, or --targets N of them drawn\n"
    "with the seed, or --latches. --engine: vorbix's engine (default frames); --time-limit:\n"
    "CPU seconds per run (default 60, 0: none).\n"
    "--json, --csv: the report for scripts; --aiger: one bad-state output per property.\n"
    "--batch-dir DIR writes the runs for vorbix-batch (DIR/manifest.toml) instead of running\n"
    "them; --from-batch BATCH, with the same options, makes the report from that batch's jobs.\n"
    "Exit status: 0 a complete report with every run verified, 2 a report with runs that\n"
    "failed or were stopped (Ctrl-C: \"complete\": false), 1 bad input or usage.\n";

// Shared between the signal handler, which only sets it, and run_props, which reads it through
// PropsOptions::stop. Nothing sets it back to false.
std::atomic<bool> g_stop(false);

// Does no more than set a flag and reset a handler, both allowed inside a signal handler. The
// report of what has finished is still made by the normal path through main.
void on_signal(int) {
  g_stop = true;
  signal(SIGINT, SIG_DFL);  // a second Ctrl-C ends the tool at once
}

// For mistakes in the command line, which get the usage text. Failures of files or runs print
// their message alone.
[[noreturn]] void usage_error(const std::string& msg) {
  fprintf(stderr, "vorbix-props: %s\n%s", msg.c_str(), kUsage);
  exit(1);
}

struct Args {
  PropsOptions props;
  std::string json, csv, aiger, batch_dir;
  bool frames_given = false;
};

// Reads all options first and checks them afterwards, so their order on the command line does not
// matter. It exits on bad input instead of returning, so main gets an Args that passed these
// checks.
Args parse_args(int argc, char** argv) {
  Args a;
  PropsOptions& o = a.props;
  std::optional<std::string> top, jobs, frames, time_limit, prove_time;
  // Optional slots tell an option that was not given from one given an empty value. The numeric
  // ones stay text here and are converted after the loop, inside the try block that turns
  // OptionError into a usage error.
  const std::pair<const char*, std::optional<std::string>*> optional_values[] = {
      {"--latches", &o.latches}, {"--targets", &o.targets}, {"--seed", &o.seed}, {"--free-latches", &o.free_latches},
      {"--top", &top}, {"--jobs", &jobs}, {"--frames", &frames}, {"--time-limit", &time_limit},
      {"--prove-time", &prove_time}};
  const std::pair<const char*, std::string*> values[] = {
      {"--engine", &o.engine}, {"--json", &a.json}, {"--csv", &a.csv}, {"--aiger", &a.aiger},
      {"--batch-dir", &a.batch_dir}, {"--from-batch", &o.from_batch}};
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    // Taken before any ++i, as is the copy in arg, so the tests below still speak of the option
    // itself after its value has been consumed. An option at the end of the line matches nothing
    // and ends as "incomplete".
    bool has_value = i + 1 < argc;
    bool matched = false;
    for (auto& [name, slot] : optional_values)
      if (arg == name && has_value) *slot = argv[++i], matched = true;
    for (auto& [name, slot] : values)
      if (!matched && arg == name && has_value) *slot = argv[++i], matched = true;
    if (matched) continue;
    // May be repeated, each use adding one state. The options in the tables above keep only their
    // last value.
    if (arg == "--reachable" && has_value)
      o.reachable.push_back(argv[++i]);
    else if (arg == "--prove")
      o.prove = true;
    else if (arg.rfind("--", 0) == 0 || !o.design.empty())
      usage_error("unknown or incomplete option '" + arg + "'");
    else
      o.design = arg;
  }
  // Before anything else can fail: no older report stays behind at the outputs' paths to
  // pass for this one, and they can be put in place.
  try {
    for (const std::string* path : {&a.json, &a.csv, &a.aiger})
      if (!path->empty()) {
        // Removing a path that does not exist is no error, so a first run passes here too.
        std::filesystem::remove(*path);
        AtomicFile::check_writable(*path);
      }
  } catch (const std::exception& e) {
    fprintf(stderr, "vorbix-props: %s\n", e.what());
    exit(1);
  }
  if (o.design.empty()) usage_error("expected DESIGN");
  if (!a.batch_dir.empty() && !o.from_batch.empty()) usage_error("--batch-dir and --from-batch exclude each other");
  if (!frames) usage_error("--frames K is required");
  try {
    o.frames = parse_number<int>("frames", *frames, 1, 1000000);
    if (top) o.top = *top;
    if (jobs) o.jobs = parse_number<int>("jobs", *jobs, 1, 4096);
    // 0 is allowed here because it means no limit; the prove time starts at 1.
    if (time_limit) o.time_limit = parse_number<int>("time-limit", *time_limit, 0, 100000000);
    if (prove_time) o.prove_time = parse_number<int>("prove-time", *prove_time, 1, 100000000);
  } catch (const OptionError& e) {
    usage_error(e.what());
  }
  return a;
}

// The folder of this program, where vorbix and vorbix-check are looked for.
std::string own_folder(const char* argv0) {
  std::error_code ec;
  // The link gives the real program even when it was found through PATH, where argv[0] is just a
  // name. The fallback resolves argv[0] against the current folder. For /opt/v/bin/vorbix-props
  // the result is /opt/v/bin.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) self = std::filesystem::absolute(argv0, ec);
  return self.parent_path().string();
}

// A bar on a terminal, else a line when a phase starts and at most every 10 seconds.
class ProgressDisplay {
 public:
  // Tests stderr, where the progress goes, so the bar still appears when the report on stdout is
  // sent to a file.
  ProgressDisplay() : tty_(isatty(2)) {}
  void show(const Progress& p) {
    if (p.phase == "done") {
      // Returns to the start of the line and erases it, so the table printed next does not begin
      // behind the bar.
      if (tty_ && drawn_) fputs("\r\033[K", stderr);
      return;
    }
    bool new_phase = p.phase != phase_;
    phase_ = p.phase;
    if (tty_) {
      // Integer division rounds down: 7 of 20 runs give 30 * 7 / 20 = 10 marks and 20 dots. With
      // no runs the bar stays empty instead of dividing by zero.
      int width = 30, filled = p.runs_total ? (int)(width * p.runs_done / p.runs_total) : 0;
      std::string bar(filled, '#');
      bar += std::string(width - filled, '.');
      fprintf(stderr, "\r\033[K[%s] %zu/%zu runs  %zu properties  %.0f s%s", bar.c_str(), p.runs_done, p.runs_total,
              p.properties, p.elapsed, p.phase == "runs" ? "" : ("  " + p.phase).c_str());
      fflush(stderr);
      drawn_ = true;
    } else if (new_phase || p.elapsed - last_ >= 10 || (p.phase == "runs" && p.runs_done == p.runs_total && !ended_)) {
      // Remembers that the line for the last finished run was printed. Without it, each later call
      // in the "runs" phase would print that line again.
      ended_ = ended_ || (p.phase == "runs" && p.runs_done == p.runs_total);
      last_ = p.elapsed;
      fprintf(stderr, "vorbix-props: %s: %zu of %zu runs done, %zu properties, %.0f s\n", p.phase.c_str(),
              p.runs_done, p.runs_total, p.properties, p.elapsed);
    }
  }

 private:
  bool tty_, drawn_ = false, ended_ = false;
  std::string phase_;
  double last_ = 0;
};

void write_file(const std::string& path, const std::string& text) {
  AtomicFile f(path);
  fwrite(text.data(), 1, text.size(), f.stream());
  f.commit();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    fputs(kUsage, stdout);
    return 0;
  }
  Args a = parse_args(argc, argv);
  // run_props builds the paths of vorbix and vorbix-check from this folder, so it must be set
  // before the call.
  a.props.bin_dir = own_folder(argv[0]);
  ProgressDisplay display;
  a.props.progress = [&](const Progress& p) { display.show(p); };
  a.props.stop = &g_stop;
  try {
    // Planning starts no runs and returns before the handlers are installed, so Ctrl-C here ends
    // the tool in the default way.
    if (!a.batch_dir.empty()) {
      size_t n = plan_batch(a.props, a.batch_dir);
      printf("wrote %zu problems and %s/manifest.toml; run them with\n"
             "  vorbix-batch plan %s/manifest.toml BATCH && vorbix-batch run BATCH [--slurm | --hosts ...]\n"
             "then make the report with this command's options and --from-batch BATCH\n",
             n, a.batch_dir.c_str(), a.batch_dir.c_str());
      return 0;
    }
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, on_signal);
    // A reader of the progress or the table that goes away (a pipe into head, a killed
    // parent) must not end the tool before it removes its temporary folder.
    signal(SIGPIPE, SIG_IGN);
    Report r = run_props(a.props);
    // The files are written before the table and also for an incomplete report, so a stopped call
    // still leaves its results.
    if (!a.json.empty()) write_file(a.json, report_json(r));
    if (!a.csv.empty()) write_file(a.csv, report_csv(r));
    if (!a.aiger.empty()) write_report_aiger(a.aiger, r);
    fputs(report_table(r).c_str(), stdout);
    Summary s = summarize(r);
    // A stop request alone gives 2, even if no run failed.
    return r.complete && s.failed == 0 ? 0 : 2;
  } catch (const OptionError& e) {
    usage_error(e.what());
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so its handler has to stand before the general one to
    // be reached.
    fprintf(stderr, "vorbix-props: out of memory\n");
    return 1;
  } catch (const std::exception& e) {
    fprintf(stderr, "vorbix-props: %s\n", e.what());
    return 1;
  }
}
