// The frames engine (see frames.h for what it proves and why it is sound).
#include "engine/frames.h"

#include <cstdlib>

#include "core/fault.h"
#include "core/phase_times.h"
#include "engine/record.h"
#include "engine/subspace_cubes.h"
#include "engine/subspace_cut.h"
#include "engine/subspace_steps.h"

namespace {


// At most this many cuts: a binary search over them takes up to 6 calls per point.
const size_t kMaxCuts = 32;

// The state of the engine for one run: the record, the cuts and scratch lists sized once.
class FramesEngine {
 public:
  explicit FramesEngine(Vorbix& vx)
      : vx_(vx), cubes_(vx), free_part_(vx), side_of_(vx.num_vars + 1, -1), cut_of_(vx.num_vars + 1, -1), taken_(vx.num_vars + 1, 0) {}

  bool run();

 private:
  void find_cuts();
  bool close_side(const std::vector<int>& seeds, int index);
  bool on_side(int v, int cut) const { return side_of_[v] >= 0 && side_of_[v] <= cut; }
  bool prove(LITS targ);
  Answer nearest_cut(const Model& point, int& cut);
  Answer probe(const Model& point, int cut);
  void covering_cube(int cut, const Model& model, CLAUSE& cube);
  void exclude(Minisat::Solver* lslvr, const CLAUSE& cube);
  void prefer(const Model& point);

  Vorbix& vx_;
  RedundancyCubes cubes_;
  FreePartStep free_part_;       // the points engine's two cases on a point's free part
  Cut whole_;                    // separating_cut's answer: Separated when no cut is needed
  std::vector<std::vector<int>> cuts_;  // nearest the targets first
  std::vector<int> side_of_;     // by variable: the first cut whose side holds it, -1 none
  std::vector<int> cut_of_;      // by variable: the cut that holds it, -1 none
  std::vector<char> taken_;      // by variable: scratch of covering_cube
  Model model_;          // the global model of the last probe that had one
  CLAUSE clause_;                // scratch
  CLAUSE part_;                  // scratch: a difference cube
};

bool FramesEngine::run() {
  timed(Phase::Setup, [&] { find_cuts(); });
  return vx_.prove_each_target([this](LITS targ) { return prove(targ); });
}

// The chain of cuts, each kept only when the search from the side of the cut before it (the
// targets' variables for the first) through the clauses, stopping at the cut, meets no free
// variable and no variable of an earlier cut's side lies in it.
void FramesEngine::find_cuts() {
  size_t max_size = vx_.free_list.size();
  whole_ = separating_cut(vx_.all_clauses, vx_.target_positions, vx_.quant_flags, vx_.num_vars, max_size);
  if (whole_.kind != Cut::Kind::Found) return;
  std::vector<Cut> chain =
      cut_chain(vx_.all_clauses, vx_.target_positions, vx_.quant_flags, vx_.num_vars, max_size, kMaxCuts);
  std::vector<int> seeds;
  for (int k : vx_.target_positions)
    for (int l : vx_.all_clauses[k]) seeds.push_back(std::abs(l));
  for (const Cut& cut : chain) {
    int index = (int)cuts_.size();
    bool fits = true;
    for (int v : cut.vars) fits = fits && side_of_[v] < 0 && cut_of_[v] < 0;
    if (!fits) continue;
    for (int v : cut.vars) cut_of_[v] = index;
    if (!close_side(seeds, index)) {
      for (int v : cut.vars) cut_of_[v] = -1;
      continue;
    }
    cuts_.push_back(cut.vars);
    seeds = cut.vars;  // the next side grows from this cut, which it holds
  }
}

// Grows the side of cut index from seeds (with the sides before it) through the clauses,
// never entering the cut: every clause with a variable of the side then has its variables in
// the side or the cut. False, with the side's marks taken back, when it meets a free variable.
bool FramesEngine::close_side(const std::vector<int>& seeds, int index) {
  std::vector<int> queue;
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

// Excludes the cube's points from the local solver.
void FramesEngine::exclude(Minisat::Solver* lslvr, const CLAUSE& cube) {
  clause_.clear();
  for (int l : cube) clause_.push_back(-l);
  timed(Phase::SolverCalls, [&] { accept_new_clause(lslvr, clause_); });
}

bool FramesEngine::prove(LITS targ) {
  Vorbix& vx = vx_;
  Vorbix::LocalSolver lslvr = vx.local_solver();
  Minisat::vec<Mlit> neg_targ, assumps;
  add_negated_assumps(neg_targ, targ);
  CLAUSE cube, new_cls;

  if (whole_.kind == Cut::Kind::Separated) {
    // The target's part of the formula holds no free variable: if the formula has a model,
    // that part has one whatever the free variables are, and the target is redundant.
    Answer a = checked_solve(vx_, vx.glob_slvr, assumps);
    if (a == Answer::Stopped) return false;
    if (a == Answer::Sat) return true;
  }
  for (;;) {
    vx.progress.tick(vx.targets_done, vx.targets_total, vx.num_rem_pnts, vx.num_unrem_pnts, vx.num_new_clauses);
    Answer a = checked_solve(vx_, lslvr.get(), neg_targ);
    if (a == Answer::Stopped) return false;
    if (a == Answer::Unsat) return true;  // every boundary point lies in a covered subspace
    const Model& point = lslvr->model;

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
      exclude(lslvr.get(), cube);
      continue;
    }
    FreePartStep::Outcome o = free_part_.take(point, lslvr.get());
    if (o == FreePartStep::Outcome::Stopped) return false;
    if (o == FreePartStep::Outcome::Redundant) return true;
    if (o == FreePartStep::Outcome::SolutionClause) continue;
    // Blocked: the global solver's model shows more covered subspaces.
    if (cubes_.difference_part(targ, point, vx.glob_slvr->model, cube) ||
        cubes_.difference(targ, point, vx.glob_slvr->model, cube))
      exclude(lslvr.get(), cube);
    if (cuts_.empty()) continue;
    for (int c : {0, (int)cuts_.size() - 1}) {
      covering_cube(c, vx.glob_slvr->model, cube);
      exclude(lslvr.get(), cube);
    }
  }
}

}  // namespace

bool run_frames_engine(Vorbix& vx) { return FramesEngine(vx).run(); }
