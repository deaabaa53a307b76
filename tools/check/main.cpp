// vorbix-check: verifies the solution vorbix wrote for a problem, with a solver of its own.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <signal.h>

#include "core/fault.h"
#include "io/stats_file.h"
#include "tools/check/bdd_check.h"
#include "tools/check/properties.h"
#include "tools/check/stop.h"

namespace {

// Runs one check from the command line: it parses the arguments, arms the stop conditions, reads
// the problem and has the properties decided by the chosen method. The outcome comes back as a
// failure text, or as an exception for a stopped check or a fault, and each becomes an exit
// status. A JSON object is filled in along the way and written last, so that it can describe runs
// that failed or stayed undecided too.
const char* kUsage =
    "Usage: vorbix-check root [--partial] [--method=sat|bdd] [--time-limit=SECONDS] [--stats=FILE]\n"
    "   or: vorbix-check -h | --help\n"
    "\n"
    "Checks root.res.cnf against root.cnf, root.txt and root.clauses: 1. its clauses have\n"
    "free variables only; 2. the formula implies each of them; 3. with the non-target clauses\n"
    "it is equivalent to the formula once the quantified variables are eliminated (skipped\n"
    "with --partial, for runs that did not finish). Prints \"verified\" and exits with 0, or\n"
    "names the failed property and exits with 1; exits with 2 on bad usage or input. Numbers\n"
    "of root.clauses that select no clause are named on standard error. --stats=FILE writes\n"
    "the outcome to FILE as a JSON object. --method=bdd decides property 3 with BDDs (BuDDy)\n"
    "instead of the SAT solver (the default, --method=sat). --time-limit=SECONDS ends the\n"
    "check after SECONDS of CPU time (a whole number, 1 or more; default none): a check that\n"
    "the limit, SIGINT, SIGTERM or SIGXCPU stops before it decides prints \"undecided: ...\"\n"
    "naming the property it was deciding and exits with 3. --help prints this text.\n";

struct Args {
  std::string root;
  bool partial = false;
  std::string stats_path;
  bool bdd = false;  // --method=bdd
  int time_limit = 0;  // --time-limit=SECONDS, CPU seconds; 0: none
};

// A whole number of seconds from 1 to a year, into seconds; false for anything else.
bool whole_seconds(const char* text, int& seconds) {
  char* end = nullptr;
  long n = strtol(text, &end, 10);
  if (end == text || *end != '\0' || n < 1 || n > 366L * 24 * 3600) return false;
  seconds = (int)n;
  return true;
}

// What stopped an undecided check, for its message.
std::string stop_reason(int cause, int time_limit) {
  // SIGXCPU can mean the check's own limit or one set from outside; a positive time_limit selects
  // the first wording.
  if (cause == SIGXCPU)
    return time_limit > 0 ? "the CPU-time limit of " + std::to_string(time_limit) + " s ran out" : "SIGXCPU came";
  return cause == SIGINT ? "SIGINT came" : "SIGTERM came";
}

// False on bad usage: the root first, then --partial, --method=sat|bdd, --time-limit=SECONDS and
// --stats=FILE in any order.
bool parse_args(int argc, char** argv, Args& args) {
  // A first argument starting with a dash is refused, so an option given before the root is bad
  // usage and not a file name.
  if (argc < 2 || argv[1][0] == '-') return false;
  args.root = argv[1];
  // When --method or another option with a value is repeated, the last one counts. An empty
  // --stats= matches no branch and is bad usage.
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "--partial") == 0)
      args.partial = true;
    else if (strcmp(argv[i], "--method=sat") == 0 || strcmp(argv[i], "--method=bdd") == 0)
      args.bdd = strcmp(argv[i], "--method=bdd") == 0;
    else if (strncmp(argv[i], "--stats=", 8) == 0 && argv[i][8] != '\0')
      args.stats_path = argv[i] + 8;
    else if (strncmp(argv[i], "--time-limit=", 13) == 0 && whole_seconds(argv[i] + 13, args.time_limit))
      continue;
    else
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  auto start = std::chrono::steady_clock::now();
  if (argc == 2 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0)) {
    fputs(kUsage, stdout);
    return 0;
  }
  Args args;
  if (!parse_args(argc, argv, args)) {
    fputs(kUsage, stderr);
    return 2;
  }
  // Comes before the input is read, so the stop conditions are already in place during reading.
  start_stopping(args.time_limit);
  using json = nlohmann::ordered_json;
  // Every key is created here in its output order, with null where the value is not known yet. A
  // run that ends early therefore writes the same keys, and those it never reached stay null.
  json stats{{"tool", "vorbix-check"}, {"version", vorbix_version()}, {"root", args.root}, {"partial", args.partial},
             {"verdict", nullptr}, {"failed_property", nullptr}, {"exit_status", nullptr},
             {"solution_clauses", nullptr}, {"targets_total", nullptr}, {"unmatched_targets", nullptr},
             {"cpu_time", nullptr}, {"wall_time", nullptr}, {"peak_memory_mb", nullptr}, {"message", nullptr}};
  int status;
  try {
    CheckInput in = read_check_input(args.root);
    std::string clauses_file = args.root + ".clauses";
    json unmatched = json::array();
    for (const TargetSelection::Unmatched& u : in.unmatched_targets) {
      fputs(unmatched_warning(clauses_file.c_str(), u, in.formula.size()).c_str(), stderr);
      unmatched.push_back(u.number);
    }
    stats["solution_clauses"] = in.solution.size();
    stats["targets_total"] = in.num_targets;
    stats["unmatched_targets"] = unmatched;
    // With --time-limit the BDD budget is passed as 0, meaning none. Otherwise the method's
    // default budget could end the check before the limit the user chose.
    Failure f = args.bdd ? check_solution_bdd(in, args.partial, args.time_limit > 0 ? 0 : kBddCheckSeconds)
                         : check_solution(in, args.partial);
    puts(f ? f->c_str() : "verified");
    // A failure is an optional text: when it is set, a property failed and the status is 1.
    status = f ? 1 : 0;
    stats["verdict"] = f ? "failed" : "verified";
    if (f) {
      stats["failed_property"] = failed_property(*f);
      stats["message"] = *f;
    }
  } catch (const Undecided& u) {
    // The cause is read from the stop state, while the exception carries the property that was
    // being decided.
    std::string line = "undecided: " + stop_reason(stop_cause(), args.time_limit) + " before property " +
                       std::to_string(u.property) + " was decided";
    puts(line.c_str());
    status = 3;
    stats["verdict"] = "undecided";
    stats["message"] = line;
  } catch (const Fault& fault) {
    // Input faults are reported as the reader words them, with the checker's status 2.
    print_fault(fault);
    status = 2;
    stats["verdict"] = "error";
    stats["message"] = fault.what();
  } catch (const std::bad_alloc&) {
    fputs("vorbix-check: out of memory\n", stderr);
    status = 2;
    stats["verdict"] = "error";
    stats["message"] = "out of memory";
  }
  // The verdict is flushed before the statistics are written, so it is out even if that step goes
  // wrong.
  fflush(stdout);
  if (!args.stats_path.empty()) {
    // Set here, after the handlers, because only now is the check's status settled.
    stats["exit_status"] = status;
    stats["cpu_time"] = process_cpu_seconds();
    stats["wall_time"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stats["peak_memory_mb"] = peak_memory_mb();
    try {
      write_stats(args.stats_path, stats);
    } catch (const Fault& fault) {
      print_fault(fault);
      // A statistics file that cannot be written turns even a verified run into status 2, though
      // the printed verdict stands.
      status = 2;
    }
  }
  return status;
}
