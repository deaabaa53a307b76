// The run sequence, the problem record's loading and set-up, and the report.
#include "main/m0ain.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "io/io.h"
#include "main/fault.h"
#include "main/memory_check.h"
#include "main/options.h"
#include "main/phase_times.h"
#include "main/signals.h"
#include "main/stats.h"
#include "main/vorbix.h"

void get_runtime(double& usr_time, double& sys_time) {
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  usr_time = (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec / 1000000;
  sys_time = (double)ru.ru_stime.tv_sec + (double)ru.ru_stime.tv_usec / 1000000;
}

void Vorbix::print_stat() {
  printf("#removable boundary points %d\n", num_rem_pnts);
  printf("#unremovable boundary points %d\n", num_unrem_pnts);
}

void Vorbix::read_input(const char* root) {
  std::string fname = std::string(root) + ".cnf";
  FILE* fp = fopen(fname.c_str(), "r");
  if (fp == nullptr) {
    int err = errno;
    throw Fault(1, strprintf("%s, line %d\n", "m0ain", 130), strprintf("cannot open %s: %s\n", fname.c_str(), strerror(err)));
  }
  read_dimacs1(fp, fname.c_str(), all_clauses, num_vars);
  std::string txt = std::string(root) + ".txt";
  read_numbers(txt.c_str(), free_vars);
  for (int v : free_vars)
    if (v < 1 || v > num_vars) {
      if (num_vars > 0)
        throw Fault(1, "", strprintf("%s: free variable %d is outside the range 1 to %d\n", txt.c_str(), v, num_vars));
      throw Fault(1, "", strprintf("%s: free variable %d, but the formula has no variables\n", txt.c_str(), v));
    }
  read_numbers((std::string(root) + ".clauses").c_str(), target_inds);
}

namespace {

// Counts the occurrences first, then fills the lists back to front, so each family of lists
// is laid out flat and the lists come out in ascending clause order as a per-literal append
// would give them. The two signs of a variable have neighbouring counters (2(v-1) for v,
// 2(v-1)+1 for -v), which keeps the random accesses of both passes within one array. Count
// must hold the number of literals of the formula: 32 bits halve that array.
template <typename Count>
void fill_occs(const DNF& clauses, DNF& neg_occs, DNF& pos_occs) {
  size_t nv = neg_occs.size();
  auto code = [](int l) { return 2 * (size_t)(std::abs(l) - 1) + (l < 0); };
  std::vector<Count> cursor(2 * nv, 0);
  for (LITS cls : clauses)
    for (int l : cls) cursor[code(l)]++;
  std::vector<size_t> neg_start(nv + 1, 0), pos_start(nv + 1, 0);
  for (size_t v = 0; v < nv; v++) {
    pos_start[v + 1] = pos_start[v] + cursor[2 * v];
    neg_start[v + 1] = neg_start[v] + cursor[2 * v + 1];
    cursor[2 * v] = (Count)pos_start[v + 1];
    cursor[2 * v + 1] = (Count)neg_start[v + 1];
  }
  std::vector<int> neg_items(neg_start[nv]), pos_items(pos_start[nv]);
  for (size_t i = clauses.size(); i-- > 0;)
    for (int l : clauses[i]) (l < 0 ? neg_items : pos_items)[--cursor[code(l)]] = (int)i;
  neg_occs = DNF(std::move(neg_items), std::move(neg_start));
  pos_occs = DNF(std::move(pos_items), std::move(pos_start));
}

}  // namespace

void initialize_cube_vects(const DNF& clauses, DNF& neg_occs, DNF& pos_occs) {
  assert(pos_occs.size() == neg_occs.size());
  if (clauses.num_items() <= UINT32_MAX)
    fill_occs<uint32_t>(clauses, neg_occs, pos_occs);
  else
    fill_occs<size_t>(clauses, neg_occs, pos_occs);
}

void Vorbix::init() {
  quant_flags.assign(num_vars > 0 ? num_vars : 0, 1);
  for (int v : free_vars) quant_flags[v - 1] = 0;
  for (size_t v = 1; v <= quant_flags.size(); v++)
    if (quant_flags[v - 1] == 0) free_list.push_back((int)v);
  retained.reset(quant_flags);

  // Which stored clauses are targets; a number that matches no clause has no effect and a
  // repeated one counts once. The other clauses are a view of all_clauses, not a copy.
  TargetSelection sel = select_targets(target_inds, all_clauses.size());
  target_positions = std::move(sel.positions);
  unmatched_targets = std::move(sel.unmatched);
  targets_total = (int)target_positions.size();
  size_t targ_lits = 0;
  for (int i : target_positions) targ_lits += all_clauses[i].size();
  target_clauses.reserve(target_positions.size(), targ_lits);
  for (int i : target_positions) target_clauses.push_back(all_clauses[i]);
  other_clauses = DnfExcept(all_clauses, target_positions);

  neg_occs = DNF(std::vector<int>(), std::vector<size_t>(quant_flags.size() + 1, 0));
  pos_occs = DNF(std::vector<int>(), std::vector<size_t>(quant_flags.size() + 1, 0));
  initialize_cube_vects(all_clauses, neg_occs, pos_occs);

  glob_slvr = init_sat_solver(num_vars);
  accept_new_clauses(glob_slvr, all_clauses);
  num_new_clauses = 0;
  num_rem_pnts = 0;
  num_unrem_pnts = 0;
}


namespace {

// What the statistics need to know of a run beyond the record.
struct RunEnd {
  bool inputs_read = false;         // the three files were read
  bool engine_ran = false;          // the engine's loop was entered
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
int run(Vorbix& vx, const CommandLine& cl, RunEnd& end) {
  if (cl.count_fault) throw *cl.count_fault;
  timed(Phase::Setup, [&] { vx.read_input(cl.root.c_str()); });
  end.inputs_read = true;
  if (cl.option_fault) throw *cl.option_fault;
  vx.max_new_clauses = cl.max_new_clauses;
  vx.time_limit = cl.time_limit;
  if (vx.time_limit > 0) set_process_limit(vx.time_limit);
  check_memory((cl.root + ".cnf").c_str(), vx.num_vars, vx.all_clauses);
  std::string res = cl.root + ".res.cnf";
  remove_old_result(res);

  double usr1, sys1, usr2, sys2;
  get_runtime(usr1, sys1);
  timed(Phase::Setup, [&] { vx.init(); });
  if (cl.progress_secs > 0) vx.progress.log_every(cl.progress_secs);
  end.engine_ran = true;
  bool finished = vx.vorbix();
  end.finished = finished;
  // Past its soft CPU limit the process gets SIGXCPU every CPU second: time to write.
  if (vx.stopped == Vorbix::Stopped::Request && vx.stop.cause() == SIGXCPU) extend_cpu_limit(10);
  vx.print_stat();
  get_runtime(usr2, sys2);
  end.time_line = usr2 - usr1;
  printf("total time is %.2f sec.\n", usr2 - usr1);

  print_dnf(vx.new_clauses, res.c_str(), vx.num_vars);
  printf(finished ? "successful termination\n" : "not finished\n");
#ifdef VORBIX_PHASE_TIMES
  print_phase_times();
#endif
  return finished ? 0 : 1;
}

const char* stopped_by(const Vorbix& vx) {
  switch (vx.stopped) {
    case Vorbix::Stopped::No: return nullptr;
    case Vorbix::Stopped::SolutionSize: return "solution size limit";
    case Vorbix::Stopped::TimeLimit: return "time limit";
    case Vorbix::Stopped::Request: return signal_name(vx.stop.cause());
  }
  return nullptr;
}

// The statistics of a run that ended with status; figures the run never reached are null.
nlohmann::ordered_json run_stats(const Vorbix& vx, const CommandLine& cl, const RunEnd& end, int status, double wall) {
  using json = nlohmann::ordered_json;
  auto known = [](bool reached, auto value) { return reached ? json(value) : json(nullptr); };
  json unmatched = json::array();
  for (const TargetSelection::Unmatched& u : vx.unmatched_targets) unmatched.push_back(u.number);
  const char* stop = stopped_by(vx);
  return json{
      {"tool", "vorbix"},
      {"version", vorbix_version()},
      {"minisat", minisat_version()},
      {"root", cl.root},
      {"engine", "points"},
      {"limits",
       {{"max_clauses", known(cl.max_new_clauses > 0, cl.max_new_clauses)},
        // The limit is held in single precision: t0.1 shows as 0.1, not 0.10000000149011612.
        {"time_limit", known(cl.time_limit > 0, strtod(strprintf("%.7g", (double)cl.time_limit).c_str(), nullptr))}}},
      {"verdict", end.fault ? "fault" : end.finished.value_or(false) ? "finished" : "not finished"},
      {"stopped_by", stop ? json(stop) : json(nullptr)},
      {"exit_status", status},
      {"removable_points", known(end.engine_ran, vx.num_rem_pnts)},
      {"unremovable_points", known(end.engine_ran, vx.num_unrem_pnts)},
      {"solution_clauses", known(end.engine_ran, vx.new_clauses.size())},
      {"targets_total", known(end.engine_ran, vx.targets_total)},
      {"targets_done", known(end.engine_ran, vx.targets_done)},
      {"unmatched_targets", end.engine_ran ? unmatched : json(nullptr)},
      {"solver_calls", known(end.engine_ran, vx.solver_calls)},
      {"cpu_time", end.time_line ? json(*end.time_line) : json(nullptr)},
      {"process_cpu_time", process_cpu_seconds()},
      {"wall_time", wall},
      {"peak_memory_mb", peak_memory_mb()},
      {"message", end.fault ? json(*end.fault) : json(nullptr)},
  };
}

}  // namespace

int vorbix_main(Vorbix& vx, int argc, char** argv) {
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
    SignalStops signals(vx.stop);
    try {
      status = run(vx, cl, end);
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
  if (!cl.stats_path.empty()) {
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    try {
      write_stats(cl.stats_path, run_stats(vx, cl, end, status, wall));
    } catch (const Fault& f) {
      print_fault(f);
      if (status == 0) status = 1;
      status = finish_output(status);
    }
  }
  return status;
}
