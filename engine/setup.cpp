// The record's loading and set-up: from a problem to the record's clause lists, occurrence
// lists and global solver.
#include <cstdio>
#include <cstdlib>

#include "io/problem.h"
#include "core/phase_times.h"
#include "engine/record.h"

void Vorbix::read_input(const char* root) { load(read_problem(root, keep_going_check())); }

void Vorbix::load(Problem p) {
  num_vars = p.num_vars;
  all_clauses = std::move(p.clauses);
  free_vars_ = std::move(p.free_vars);
  target_inds_ = std::move(p.targets);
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

// The global solver, loaded on demand: the formula, and in a shared solver each target with
// its selector, a variable after the formula's (decided false by default, the global view's
// value); then the solution so far.
bool Vorbix::load_global_solver() {
  if (glob_slvr) return stopped == Stopped::No;
  PhaseScope scope(Phase::Setup);
  glob_slvr = init_sat_solver(num_vars);
  if (!keep_going()) return false;
  if (!shared_) return accept_new_clauses(glob_slvr, all_clauses, keep_going_check()) &&
                       accept_new_clauses(glob_slvr, new_clauses, keep_going_check());
  for (size_t j = 0; j < target_positions.size(); j++) target_selectors.push_back(glob_slvr->newVar());
  Minisat::vec<Mlit> mcls;
  size_t next = 0;  // the next target in target_positions
  for (size_t i = 0; i < all_clauses.size(); i++) {
    if (i % 8192 == 8191 && !keep_going()) return false;
    mcls.clear();
    conv_to_mclause(mcls, all_clauses[i]);
    if (next < target_positions.size() && (size_t)target_positions[next] == i)
      mcls.push(Minisat::mkLit(target_selectors[next++]));
    glob_slvr->addClause(mcls);
  }
  return accept_new_clauses(glob_slvr, new_clauses, keep_going_check());
}

void Vorbix::global_view(Minisat::vec<Mlit>& assumps) const {
  for (int s : target_selectors) assumps.push(Minisat::mkLit(s, true));
  if (local_guard >= 0) assumps.push(Minisat::mkLit(local_guard));
}

void Vorbix::init(bool on_demand) {
  shared_ = on_demand && all_clauses.num_items() >= sharing.from_literals;
  if (clock_ == CpuClock::Thread) clock_start_ = thread_cpu_seconds();
  if (stopped != Stopped::No) return;  // the reading was stopped: nothing to set up
  quant_flags.assign(num_vars > 0 ? num_vars : 0, 1);
  for (int v : free_vars_) quant_flags[v - 1] = 0;
  for (size_t v = 1; v <= quant_flags.size(); v++)
    if (quant_flags[v - 1] == 0) free_list.push_back((int)v);

  // Which stored clauses are targets; a number that matches no clause has no effect and a
  // repeated one counts once. The other clauses are a view of all_clauses, not a copy.
  TargetSelection sel = select_targets(target_inds_, all_clauses.size());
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

  if (!on_demand) load_global_solver();
  num_new_clauses = 0;
  num_rem_pnts = 0;
  num_unrem_pnts = 0;
}
