// The frames engine (see frames.h for what it proves and why it is sound).
#include "engine/subspace/frames.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/fault.h"
#include "core/phase_times.h"
#include "engine/record.h"
#include "engine/subspace/cubes.h"
#include "engine/subspace/cut.h"
#include "engine/subspace/local_view.h"
#include "engine/subspace/steps.h"
#include "io/problem.h"

namespace {

// At most this many cuts: a binary search over them takes up to 6 calls per point.
const size_t kMaxCuts = 32;
// One attempt on the part of the formula before a cut gets this share of the time left, or
// kPartSecs without a time limit.
const double kPartShare = 0.5;
const double kPartSecs = 30;

// What the proof of a target in the part of the formula before a cut showed.
enum class PartOutcome { Redundant, NotRedundant, Unknown, Stopped };

// The state of the engine for one run: the record, the cuts and scratch lists sized once.
class FramesEngine {
 public:
  // A run of its own: it finds its chain of cuts and proves each target in the parts of the
  // formula before them first (see prove_before).
  explicit FramesEngine(Vorbix& vx) : FramesEngine(vx, false, {}) {}
  // A run on the part of another run's formula before one of its cuts: nearer holds that run's
  // cuts nearer the targets, in the part's numbering, which are cuts of the part too.
  FramesEngine(Vorbix& vx, std::vector<std::vector<int>> nearer) : FramesEngine(vx, true, std::move(nearer)) {}

  bool run();

 private:
  FramesEngine(Vorbix& vx, bool nested, std::vector<std::vector<int>> chain)
      : vx_(vx), nested_(nested), cubes_(vx), free_part_(vx, vx.shared()), chain_(std::move(chain)), side_of_(vx.num_vars + 1, -1),
        cut_of_(vx.num_vars + 1, -1), taken_(vx.num_vars + 1, 0), number_(vx.num_vars + 1, 0) {}
  bool more_cuts(size_t k);
  void place(const std::vector<int>& cut);
  bool close_side(const std::vector<int>& seeds, int index);
  bool on_side(int v, int cut) const { return side_of_[v] >= 0 && side_of_[v] <= cut; }
  bool prove(LITS targ);
  PartOutcome prove_before(int cut);
  Problem part_before(int cut, std::vector<std::vector<int>>& nearer) const;
  Answer nearest_cut(const Model& point, int& cut);
  Answer probe(const Model& point, int cut);
  void covering_cube(int cut, const Model& model, CLAUSE& cube);
  void prefer(const Model& point);

  Vorbix& vx_;
  bool nested_;                  // a run on a part of another run's formula
  RedundancyCubes cubes_;
  FreePartStep free_part_;       // the points engine's two cases on a point's free part
  Cut::Kind whole_ = Cut::Kind::None;  // Separated when no cut is needed
  std::vector<std::vector<int>> chain_;  // a nested run's candidates for cuts_
  std::unique_ptr<CutChain> search_;     // the candidates still to come, while there may be some
  std::vector<int> seeds_;               // where the next cut's side grows from
  std::vector<std::vector<int>> cuts_;  // nearest the targets first
  std::vector<int> side_of_;     // by variable: the first cut whose side holds it, -1 none
  std::vector<std::vector<int>> sides_;  // by cut: the variables whose first side is its
  std::vector<int> cut_of_;      // by variable: the cut that holds it, -1 none
  std::vector<int> side_;        // the side of close_side's last call
  std::vector<char> taken_;      // by variable: scratch of covering_cube
  mutable std::vector<int> number_;  // by variable: scratch of part_before, 0 between calls
  Model model_;          // the global model of the last probe that had one
  Model point_;          // the boundary point being covered (a shared solver's next model replaces its own)
  CLAUSE clause_;                // scratch
  CLAUSE part_;                  // scratch: a difference cube
};

// The cuts come from the search as they are needed: the parts before the nearest cuts often
// settle a target, and then neither the farther cuts nor the global solver are.
bool FramesEngine::run() {
  for (int k : vx_.target_positions)
    for (int l : vx_.all_clauses[k]) seeds_.push_back(std::abs(l));
  bool go = timed(Phase::CutSearch, [&] {
    if (nested_) {
      whole_ = chain_.empty() ? Cut::Kind::None : Cut::Kind::Found;
      for (const std::vector<int>& cut : chain_) place(cut);
      return true;
    }
    search_ = start_cut_chain(vx_.all_clauses, vx_.target_positions, vx_.quant_flags, vx_.num_vars,
                              vx_.free_list.size(), kMaxCuts, cut_options(vx_));
    Cut first = search_->next();
    whole_ = first.kind;
    if (first.kind == Cut::Kind::Found)
      place(first.vars);
    else
      search_.reset();
    return whole_ != Cut::Kind::Stopped;
  });
  return go && vx_.prove_each_target([this](LITS targ) { return prove(targ); });
}

// Takes candidates from the cut search until there are more than k cuts or no candidate is
// left (true), or the search was stopped (false, with vx.stopped set).
bool FramesEngine::more_cuts(size_t k) {
  return timed(Phase::CutSearch, [&] {
    while (search_ && cuts_.size() <= k) {
      Cut cut = search_->next();
      if (cut.kind != Cut::Kind::Found) {
        search_.reset();  // its lists go before the global solver grows
        return cut.kind != Cut::Kind::Stopped;
      }
      place(cut.vars);
    }
    return true;
  });
}

// Keeps a candidate as the next cut of the chain when the search from the side of the cut
// before it (the targets' variables for the first) through the clauses, stopping at the cut,
// meets no free variable and no variable of an earlier cut's side lies in it.
void FramesEngine::place(const std::vector<int>& cut) {
  int index = (int)cuts_.size();
  for (int v : cut)
    if (side_of_[v] >= 0 || cut_of_[v] >= 0) return;
  for (int v : cut) cut_of_[v] = index;
  if (!close_side(seeds_, index)) {
    for (int v : cut) cut_of_[v] = -1;
    return;
  }
  cuts_.push_back(cut);
  sides_.push_back(std::move(side_));
  seeds_ = cut;  // the next side grows from this cut, which it holds
}

// Grows the side of cut index from seeds (with the sides before it) through the clauses,
// never entering the cut: every clause with a variable of the side then has its variables in
// the side or the cut. False, with the side's marks taken back, when it meets a free variable.
bool FramesEngine::close_side(const std::vector<int>& seeds, int index) {
  std::vector<int>& queue = side_;
  queue.clear();
  for (int v : seeds)
    if (side_of_[v] < 0 || side_of_[v] > index) side_of_[v] = index, queue.push_back(v);
  bool free_met = false;
  for (size_t i = 0; i < queue.size() && !free_met; i++) {
    int u = queue[i];
    for (const DNF* occs : {&vx_.neg_occs, &vx_.pos_occs})
      for (int k : (*occs)[u - 1])
        for (int l : vx_.all_clauses[k]) {
          int w = std::abs(l);
          if (cut_of_[w] == index || side_of_[w] >= 0) continue;
          if (vx_.quant_flags[w - 1] == 0) free_met = true;
          side_of_[w] = index;
          queue.push_back(w);
        }
  }
  if (free_met)
    for (int v : queue) side_of_[v] = side_of_[v] == index ? -1 : side_of_[v];
  return !free_met;
}

// The global solver under the point's values on one cut; its model is kept in model_.
Answer FramesEngine::probe(const Model& point, int cut) {
  clause_.clear();
  for (int v : cuts_[cut]) clause_.push_back(model_true(point, v) ? v : -v);
  Minisat::vec<Mlit> assumps;
  vx_.global_view(assumps);
  add_assumps(assumps, clause_);
  Answer a = checked_solve(vx_, vx_.glob_slvr, assumps);
  if (a == Answer::Sat) vx_.glob_slvr->model.copyTo(model_);
  return a;
}

// The cut nearest the targets on which the point's values have a model of the formula (-1:
// none, not even on the farthest), by binary search: having one on a cut, they have one on
// every farther cut.
Answer FramesEngine::nearest_cut(const Model& point, int& cut) {
  int hi = (int)cuts_.size() - 1, lo = 0;
  cut = -1;
  Answer a = probe(point, hi);
  if (a != Answer::Sat) return a == Answer::Stopped ? a : Answer::Unsat;
  Model best;
  model_.copyTo(best);
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    a = probe(point, mid);
    if (a == Answer::Stopped) return a;
    if (a == Answer::Sat) {
      hi = mid;
      model_.copyTo(best);
    } else {
      lo = mid + 1;
    }
  }
  best.moveTo(model_);
  cut = hi;
  return Answer::Sat;
}

// Of the model's literals on the cut, one for each clause across the cut (with a variable on
// its side) that no literal of the side makes true under the model.
void FramesEngine::covering_cube(int cut, const Model& model, CLAUSE& cube) {
  cube.clear();
  for (int v : cuts_[cut])
    for (const DNF* occs : {&vx_.neg_occs, &vx_.pos_occs})
      for (int k : (*occs)[v - 1]) {
        LITS c = vx_.all_clauses[k];
        bool across = false, done = false;
        int pick = 0;
        for (int l : c) {
          int w = std::abs(l);
          bool side = on_side(w, cut);
          across = across || side;
          if (!model_true(model, l)) continue;
          if (side || taken_[w]) {
            done = true;
            break;
          }
          if (pick == 0 && cut_of_[w] == cut) pick = l;
        }
        if (!across || done) continue;
        // The model satisfies the clause, whose variables are on the side or the cut.
        if (pick == 0) throw Fault(1, "", "frames engine: a clause across a cut has no true literal on it\n");
        taken_[std::abs(pick)] = 1;
        cube.push_back(pick);
      }
  for (int l : cube) taken_[std::abs(l)] = 0;
}

// Has the global solver prefer the point's values, so that its models differ from the point
// in few variables.
void FramesEngine::prefer(const Model& point) {
  for (int v = 1; v <= vx_.num_vars; v++) vx_.glob_slvr->setPolarity(v - 1, Minisat::lbool(!is_true(point[v - 1])));
}

// The part of the current formula (the remaining targets, the target being proven and the
// other clauses) on the targets' side of cut: every clause with a variable on that side, in
// file order, its variables numbered from 1 in their order (a solver decides every variable it
// has, so the part's runs cost what its own size asks). Its free variables are the cut's, its
// one target the target being proven; nearer gets the cuts before cut, numbered so.
Problem FramesEngine::part_before(int cut, std::vector<std::vector<int>>& nearer) const {
  // prove_each_target took the target off the back: the targets after it are taken out.
  size_t index = vx_.target_clauses.size();
  auto taken_out = vx_.target_positions.begin() + (long)index + 1;
  // The clauses of the side's variables, from their occurrence lists: the part costs what its
  // own size asks, however large the formula.
  std::vector<int> kept, vars;
  for (int c = 0; c <= cut; c++)
    for (int v : sides_[c])
      for (const DNF* occs : {&vx_.neg_occs, &vx_.pos_occs})
        for (int k : (*occs)[v - 1]) kept.push_back(k);
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  kept.erase(std::remove_if(kept.begin(), kept.end(),
                            [&](int k) { return std::binary_search(taken_out, vx_.target_positions.end(), k); }),
             kept.end());
  std::vector<int>& number = number_;
  for (int k : kept)
    for (int l : vx_.all_clauses[k])
      if (!number[std::abs(l)]) number[std::abs(l)] = 1, vars.push_back(std::abs(l));
  for (int v : cuts_[cut])
    if (!number[v]) number[v] = 1, vars.push_back(v);
  std::sort(vars.begin(), vars.end());
  Problem part;
  for (int v : vars) number[v] = ++part.num_vars;
  for (int v : cuts_[cut]) part.free_vars.push_back(number[v]);
  nearer.assign(cuts_.begin(), cuts_.begin() + cut);
  for (std::vector<int>& vars : nearer)
    for (int& v : vars) v = number[v];
  CLAUSE renumbered;
  for (int k : kept) {
    if (k == vx_.target_positions[index]) part.targets.push_back((int)part.clauses.size());
    renumbered.clear();
    for (int l : vx_.all_clauses[k]) renumbered.push_back(l < 0 ? -number[-l] : number[l]);
    part.clauses.push_back(renumbered);
  }
  for (int v : vars) number[v] = 0;
  return part;
}

// Proves the target redundant in the part of the formula before cut, its variables free, by
// a run of this engine nested in this one, which stops at its first solution clause. Redundant
// there, the target is redundant in the whole formula: given a model q of the formula without
// the target, the part has a model with the target and q's values on the cut, and joined with
// q off the side it satisfies every clause (no clause outside the part has a variable on the
// side). One frame's part often settles a target whose effect dies out within that frame,
// where the whole formula over many frames has more boundary points than a run can cover.
PartOutcome FramesEngine::prove_before(int cut) {
  PhaseScope scope(Phase::NestedRuns);
  double limit = vx_.time_limit();
  double secs = limit < 0 ? kPartSecs : (limit - vx_.cpu_used()) * kPartShare;
  Vorbix part;
  std::vector<std::vector<int>> nearer;
  part.load(part_before(cut, nearer));
  part.set_time_limit((float)secs, Vorbix::CpuClock::Thread);
  part.set_max_clauses(1);
  part.progress.silence();
  // From here on a request reaches the part's set-up and run too.
  if (!vx_.stop.begin_nested(&part.stop)) {
    vx_.stopped = Vorbix::Stopped::Request;
    return PartOutcome::Stopped;
  }
  struct EndNested {
    StopRequest& stop;
    ~EndNested() { stop.end_nested(); }
  } end_nested{vx_.stop};
  // One solver for both of the part's views, whatever its size: a part before a far cut is
  // most of the formula, and a solver of its own beside the global one would hold it twice.
  part.sharing.from_literals = 0;
  part.init(true);
  bool proven = part.stopped == Vorbix::Stopped::No && FramesEngine(part, std::move(nearer)).run();
  vx_.solver_calls += part.solver_calls;
  if (vx_.stop.requested()) {
    vx_.stopped = Vorbix::Stopped::Request;
    return PartOutcome::Stopped;
  }
  if (proven) return PartOutcome::Redundant;
  return part.stopped == Vorbix::Stopped::SolutionSize ? PartOutcome::NotRedundant : PartOutcome::Unknown;
}

bool FramesEngine::prove(LITS targ) {
  Vorbix& vx = vx_;
  Minisat::vec<Mlit> neg_targ, assumps;
  add_negated_assumps(neg_targ, targ);
  CLAUSE cube;

  if (whole_ == Cut::Kind::Separated) {
    // The target's part of the formula holds no free variable: if the formula has a model,
    // that part has one whatever the free variables are, and the target is redundant.
    if (!vx_.load_global_solver()) return false;
    vx.global_view(assumps);  // the selectors are there once the solver is
    Answer a = checked_solve(vx_, vx.glob_slvr, assumps);
    if (a == Answer::Stopped) return false;
    if (a == Answer::Sat) return true;
  }
  // The parts before the cuts, nearest first, until one settles the target or runs out of time.
  for (size_t cut = 0; !nested_; cut++) {
    if (!more_cuts(cut)) return false;
    if (cut >= cuts_.size()) break;
    if (!vx_.check_time()) return false;
    PartOutcome o = prove_before((int)cut);
    if (o == PartOutcome::Stopped) return false;
    if (o == PartOutcome::Redundant) return true;
    if (o == PartOutcome::Unknown) break;
  }
  // The local view only once no part settled the target (prove_each_target took the target
  // off the back of target_clauses, so its index is their number now).
  if (!more_cuts(SIZE_MAX) || !vx_.load_global_solver()) return false;
  LocalView local(vx, vx.target_clauses.size(), neg_targ);
  for (;;) {
    vx.progress.tick(vx.targets_done, vx.targets_total, vx.num_rem_pnts, vx.num_unrem_pnts, vx.num_new_clauses);
    // The global solver's preferences are the last point's; a shared local view takes the
    // solver's own choices, as a solver of its own would.
    if (local.shared())
      for (int v = 1; v <= vx_.num_vars; v++) vx_.glob_slvr->setPolarity(v - 1, Minisat::lbool((uint8_t)2));
    Answer a = local.solve();
    if (a == Answer::Stopped) return false;
    if (a == Answer::Unsat) return true;  // every boundary point lies in a covered subspace
    local.solver()->model.copyTo(point_);
    const Model& point = point_;

    bool covered = cubes_.blocked(targ, point, cube);
    if (!covered && !cuts_.empty()) {
      prefer(point);
      int cut;
      a = nearest_cut(point, cut);
      if (a == Answer::Stopped) return false;
      if (a == Answer::Sat) {
        covering_cube(cut, model_, cube);
        if (cubes_.difference_part(targ, point, model_, part_) && part_.size() < cube.size()) cube.swap(part_);
        covered = true;
      }
    }
    if (covered) {
      vx.num_unrem_pnts++;
      if (cube.empty()) return true;
      local.exclude(cube);
      continue;
    }
    FreePartStep::Outcome o = free_part_.take(point, local.solver(), [&](CLAUSE& cls) { local.add(cls); });
    if (o == FreePartStep::Outcome::Stopped) return false;
    if (o == FreePartStep::Outcome::Redundant) return true;
    if (o == FreePartStep::Outcome::SolutionClause) continue;
    // Blocked: the global solver's model shows more covered subspaces.
    if (cubes_.difference_part(targ, point, vx.glob_slvr->model, cube) ||
        cubes_.difference(targ, point, vx.glob_slvr->model, cube))
      local.exclude(cube);
    if (cuts_.empty()) continue;
    for (int c : {0, (int)cuts_.size() - 1}) {
      covering_cube(c, vx.glob_slvr->model, cube);
      local.exclude(cube);
    }
  }
}

}  // namespace

bool run_frames_engine(Vorbix& vx) { return FramesEngine(vx).run(); }
