// The run sequence, the problem record's loading and set-up, and the report.
#include "main/m0ain.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "io/io.h"
#include "main/phase_times.h"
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
    printf("%s, line %d\n", "m0ain", 130);
    fprintf(stderr, "cannot open %s: %s\n", fname.c_str(), strerror(err));
    quit(1);
  }
  read_dimacs1(fp, fname.c_str(), all_clauses, num_vars);
  std::string txt = std::string(root) + ".txt";
  read_numbers(txt.c_str(), free_vars);
  for (int v : free_vars)
    if (v < 1 || v > num_vars) {
      if (num_vars > 0)
        fprintf(stderr, "%s: free variable %d is outside the range 1 to %d\n", txt.c_str(), v, num_vars);
      else
        fprintf(stderr, "%s: free variable %d, but the formula has no variables\n", txt.c_str(), v);
      quit(1);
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

  // Which stored clauses are targets; an index that matches no clause has no effect and a
  // repeated one counts once. The other clauses are a view of all_clauses, not a copy.
  for (int i : target_inds)
    if (i >= 0 && (size_t)i < all_clauses.size()) target_positions.push_back(i);
  std::sort(target_positions.begin(), target_positions.end());
  target_positions.erase(std::unique(target_positions.begin(), target_positions.end()), target_positions.end());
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

void print_usage() {
  printf("vorbix root ['e'num] ['t'val]\n");
  printf("'e'num   - terminate if the solution contains 'num' clauses or more \n");
  printf("'t'val   - sets the time limit (in seconds)\n");
}

// A long option: "--name=value" (or "--name"); it does not count toward the three arguments.
bool is_long_option(const char* arg) { return strncmp(arg, "--", 2) == 0; }

// Reads one long option into the record: --engine=points|subspace.
void parse_long_option(Vorbix& vx, const char* arg) {
  const char* engine = "--engine=";
  if (strncmp(arg, engine, strlen(engine)) != 0) {
    printf("wrong parameter %s\n", arg);
    quit(100);
  }
  const char* name = arg + strlen(engine);
  if (strcmp(name, "points") == 0) {
    vx.engine = Vorbix::Engine::Points;
  } else if (strcmp(name, "subspace") == 0) {
    vx.engine = Vorbix::Engine::Subspace;
  } else {
    printf("wrong engine %s: the engines are points and subspace\n", name);
    quit(100);
  }
}

// Reads one option into the record: 'e' the solution-size limit, 't' the time limit.
void parse_option(Vorbix& vx, const char* arg) {
  if (is_long_option(arg)) {
    parse_long_option(vx, arg);
  } else if (arg[0] == 'e') {
    errno = 0;
    long val = strtol(arg + 1, nullptr, 10);
    if (errno == ERANGE || val > INT_MAX || val < INT_MIN) {
      printf("wrong solution size limit %s\n", arg);
      quit(1);
    }
    vx.max_new_clauses = (int)val;
  } else if (arg[0] == 't') {
    vx.time_limit = (float)strtod(arg + 1, nullptr);
    // Not "> 0" alone: a NaN or an infinity is no usable limit either.
    if (!(vx.time_limit > 0) || !std::isfinite(vx.time_limit)) {
      printf("wrong time limit %s\n", arg);
      quit(1);
    }
  } else {
    printf("wrong parameter %s\n", arg);
    quit(100);
  }
}

// The process-level CPU limit, ten seconds behind the engine's own check. A limit too
// large for the library's unsigned seconds is not set; the engine's check still applies.
void set_process_limit(float time_limit) {
  float secs = time_limit + 10.0f;
  if (secs < 4294967296.0f) limitTime((uint32_t)secs);
}

[[noreturn]] void run(int argc, char** argv) {
  // Past a file-size limit a write then fails with EFBIG, which the writer reports, instead
  // of the signal ending the run silently with a partial solution file.
  signal(SIGXFSZ, SIG_IGN);
  Vorbix vx;
  if (argc == 1) {
    print_usage();
    quit(0);
  }
  int counted = argc;
  for (int i = 2; i < argc; i++) counted -= is_long_option(argv[i]);
  if (counted > 4) {
    printf("wrong number of arguments: %d\n", counted);
    quit(1);
  }
  timed(Phase::Setup, [&] { vx.read_input(argv[1]); });
  for (int i = 2; i < argc; i++) parse_option(vx, argv[i]);
  if (vx.time_limit > 0) set_process_limit(vx.time_limit);

  double usr1, sys1, usr2, sys2;
  get_runtime(usr1, sys1);
  timed(Phase::Setup, [&] { vx.init(); });
  bool finished = vx.vorbix();
  vx.print_stat();
  get_runtime(usr2, sys2);
  printf("total time is %.2f sec.\n", usr2 - usr1);

  print_dnf(vx.new_clauses, (std::string(argv[1]) + ".res.cnf").c_str(), vx.num_vars);
  printf(finished ? "successful termination\n" : "not finished\n");
#ifdef VORBIX_PHASE_TIMES
  print_phase_times();
  fprintf(stderr, "solver calls %ld\n", vx.num_solver_calls);
#endif
  quit(finished ? 0 : 1);
}

}  // namespace

void vorbix_main(int argc, char** argv) {
  try {
    run(argc, argv);
  } catch (const std::bad_alloc&) {
  } catch (const Minisat::OutOfMemoryException&) {
  }
  fprintf(stderr, "vorbix: out of memory\n");
  quit(1);
}
