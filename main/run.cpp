// The command line's run over the library: options, limits, signals, the report and the
// statistics file.
#include "main/run.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "io/atomic_file.h"
#include "io/io.h"
#include "core/cpu_time.h"
#include "core/fault.h"
#include "main/memory_check.h"
#include "main/options.h"
#include "core/phase_times.h"
#include "api/signals.h"
#include "io/stats_file.h"
#include "api/solver_impl.h"
#include "engine/bdd/bdd_engine.h"

namespace {

// What the statistics need to know of a run beyond the record.
struct RunEnd {
  bool inputs_read = false;         // the three files were read
  bool engine_ran = false;          // the engine's loop was entered
  bool stats_unwritable = false;    // the statistics file failed its check before the solve
  std::optional<double> time_line;  // the figure of the "total time is" line
  std::optional<bool> finished;     // the engine's result
  std::optional<std::string> fault; // the message of the fault that ended the run
};

// The process-level CPU limit, ten seconds behind the engine's own check. A limit too
// large for the library's unsigned seconds is not set; the engine's check still applies.
void set_process_limit(float time_limit) {
  float secs = time_limit + 10.0f;
  if (secs < 4294967296.0f) limitTime((uint32_t)secs);
}

// Removes the solution of an earlier run, so that a run that dies before writing its own (by
// SIGKILL, say) leaves no older result that would read as its own.
void remove_old_result(const std::string& res) {
  if (unlink(res.c_str()) != 0 && errno != ENOENT)
    throw Fault(1, "", strprintf("cannot remove %s: %s\n", res.c_str(), strerror(errno)));
}

// The run proper, after the command line was read: loading, set-up, engine, report, solution.
int run(vorbix::Solver& solver, const CommandLine& cl, RunEnd& end) {
  if (cl.count_fault) throw *cl.count_fault;
  // The command line's limit and time line count the process's CPU time, from the start: the
  // limit reaches the reading too (a faulty option is reported once the files were read).
  solver.impl().clock = Vorbix::CpuClock::Process;
  // The alarm also interrupts a solve in progress (the engine's own checks come between them).
  std::optional<TimeLimitAlarm> alarm;
  if (cl.time_limit > 0 && !cl.option_fault) {
    solver.set_time_limit(cl.time_limit);
    set_process_limit(cl.time_limit);
    alarm.emplace(cl.time_limit);
  }
  solver.load_files(cl.root);
  end.inputs_read = true;
  if (cl.option_fault) throw *cl.option_fault;
  solver.set_engine(cl.engine);
  solver.set_max_clauses(cl.max_new_clauses);
  if (cl.bdd_nodes > 0) solver.set_bdd_node_limit(cl.bdd_nodes);
  if (cl.engines_at_once > 0) solver.set_engines_at_once(cl.engines_at_once);
  Vorbix& vx = solver.impl().vx;
  check_memory((cl.root + ".cnf").c_str(), vx.num_vars, vx.all_clauses, loads_solver_at_set_up(cl.engine));
  // The outputs are checked before the work, so that a typo does not fail a finished run.
  // The older result goes before its folder is tried: a folder that takes no new file refuses
  // the removal too, so the older result is left alone either way.
  std::string res = cl.root + ".res.cnf";
  if (!cl.stats_path.empty()) {
    end.stats_unwritable = true;
    AtomicFile::check_writable(cl.stats_path);
    end.stats_unwritable = false;
  }
  remove_old_result(res);
  AtomicFile::check_writable(res);

  if (cl.progress_secs > 0) vx.progress.log_every(cl.progress_secs);
  bool finished;
  try {
    finished = solver.solve();
  } catch (...) {
    end.engine_ran = solver.impl().engine_ran;
    throw;
  }
  end.engine_ran = true;
  end.finished = finished;
  vorbix::Stats st = solver.stats();
  // Past its soft CPU limit the process gets SIGXCPU every CPU second: time to write.
  if (st.stopped_by == "SIGXCPU") extend_cpu_limit(10);
  printf("#removable boundary points %d\n", st.removable_points);
  printf("#unremovable boundary points %d\n", st.unremovable_points);
  end.time_line = st.cpu_time;
  printf("total time is %.2f sec.\n", *end.time_line);

  {
    HeldStops held;
    solver.write_solution(res);
  }
  printf(finished ? "successful termination\n" : "not finished\n");
  // The BDD engine gave up: what happened and what else to try, on standard error.
  if (st.stopped_by == "node limit" || st.stopped_by == "BDD budget")
    fprintf(stderr, "vorbix: the BDD engine gave up: %s; the SAT engines (--engine=points, or auto) need no BDDs\n",
            st.stopped_by == "node limit"
                ? "its BDDs passed the node limit (--bdd-nodes)"
                : strprintf("its BDDs were not done within %g s of CPU time, its budget without a time limit (t)",
                            kBddBudgetSeconds).c_str());
#ifdef VORBIX_PHASE_TIMES
  print_phase_times();
  fprintf(stderr, "solver calls %llu\n", (unsigned long long)solver.stats().solver_calls);
#endif
  return finished ? 0 : 1;
}

// Every engine's part: its name, CPU seconds and outcome.
nlohmann::ordered_json attempts_json(const std::vector<vorbix::EngineAttempt>& attempts) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const vorbix::EngineAttempt& a : attempts)
    list.push_back({{"engine", a.engine}, {"cpu_time", a.cpu_time}, {"outcome", a.outcome}});
  return list;
}

// The CPU seconds of the run's phases (core/phase_times.h), by name.
nlohmann::ordered_json phases_json() {
  double secs[(int)Phase::Count];
  phase_seconds(self_cpu_seconds(), secs);
  nlohmann::ordered_json phases = nlohmann::ordered_json::object();
  for (int i = 0; i < (int)Phase::Count; i++) phases[phase_name((Phase)i)] = std::round(secs[i] * 1000) / 1000;
  return phases;
}

// The statistics of a run that ended with status; figures the run never reached are null.
nlohmann::ordered_json run_stats(const vorbix::Stats& st, const CommandLine& cl, const RunEnd& end, int status, double wall) {
  using json = nlohmann::ordered_json;
  auto known = [](bool reached, auto value) { return reached ? json(value) : json(nullptr); };
  return json{
      {"tool", "vorbix"},
      {"version", vorbix_version()},
      {"minisat", minisat_version()},
      {"root", cl.root},
      {"engine", cl.engine},
      {"answered_by", st.answered_by.empty() ? json(nullptr) : json(st.answered_by)},
      {"attempts", attempts_json(st.attempts)},
      {"limits",
       {{"max_clauses", known(cl.max_new_clauses > 0, cl.max_new_clauses)},
        // The limit is held in single precision: t0.1 shows as 0.1, not 0.10000000149011612.
        {"time_limit", known(cl.time_limit > 0, strtod(strprintf("%.7g", (double)cl.time_limit).c_str(), nullptr))}}},
      {"verdict", end.fault ? "fault" : end.finished.value_or(false) ? "finished" : "not finished"},
      {"stopped_by", st.stopped_by.empty() ? json(nullptr) : json(st.stopped_by)},
      {"exit_status", status},
      {"removable_points", known(end.engine_ran, st.removable_points)},
      {"unremovable_points", known(end.engine_ran, st.unremovable_points)},
      {"solution_clauses", known(end.engine_ran, st.solution_clauses)},
      {"targets_total", known(end.engine_ran, st.targets_total)},
      {"targets_done", known(end.engine_ran, st.targets_done)},
      {"unmatched_targets", end.engine_ran ? json(st.unmatched_targets) : json(nullptr)},
      {"solver_calls", known(end.engine_ran, st.solver_calls)},
      {"cpu_time", end.time_line ? json(*end.time_line) : json(nullptr)},
      {"process_cpu_time", process_cpu_seconds()},
      {"wall_time", wall},
      {"peak_memory_mb", peak_memory_mb()},
      {"phases", phases_json()},
      {"message", end.fault ? json(*end.fault) : json(nullptr)},
  };
}

}  // namespace

int vorbix_main(vorbix::Solver& solver, int argc, char** argv) {
  auto start = std::chrono::steady_clock::now();
  // Past a file-size limit a write then fails with EFBIG, which the writer reports, instead
  // of the signal ending the run silently with a partial solution file.
  signal(SIGXFSZ, SIG_IGN);
  if (argc < 2) {
    print_usage();
    return finish_output(0);
  }
  CommandLine cl = parse_command_line(argc, argv);
  if (cl.action == CommandLine::Action::Usage) {
    print_usage();
    return finish_output(0);
  }
  if (cl.action == CommandLine::Action::Version) {
    printf("vorbix %s (MiniSat %s)\n", vorbix_version(), minisat_version());
    return finish_output(0);
  }

  RunEnd end;
  int status;
  {
    SignalStops signals(solver.impl().vx.stop);
    try {
      status = run(solver, cl, end);
    } catch (const Fault& f) {
      print_fault(f);
      status = f.status();
      end.fault = f.what();
    } catch (const std::bad_alloc&) {
      fprintf(stderr, "vorbix: out of memory\n");
      status = 1;
      end.fault = "out of memory";
    } catch (const Minisat::OutOfMemoryException&) {
      fprintf(stderr, "vorbix: out of memory\n");
      status = 1;
      end.fault = "out of memory";
    }
    std::string lost;
    status = finish_output(status, &lost);
    if (!lost.empty()) end.fault = lost;
  }
  if (!cl.stats_path.empty() && !end.stats_unwritable) {
    HeldStops held;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    try {
      write_stats(cl.stats_path, run_stats(solver.stats(), cl, end, status, wall));
    } catch (const Fault& f) {
      print_fault(f);
      if (status == 0) status = 1;
      status = finish_output(status);
    }
  }
  return status;
}
