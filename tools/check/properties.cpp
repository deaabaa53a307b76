#include "tools/check/properties.h"

#include <algorithm>
#include <memory>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/fault.h"
#include "engine/subspace/cut.h"
#include "tools/check/stop.h"

namespace {

// Literals in DIMACS form, each followed by a space, then "0".
std::string dimacs(LITS lits) {
  std::string s;
  for (int l : lits) s += std::to_string(l) + " ";
  return s + "0";
}

std::string solution_clause(size_t i, LITS c) { return "solution clause " + std::to_string(i + 1) + " (" + dimacs(c) + ")"; }

void add_clause(CaDiCaL::Solver& solver, LITS c) {
  for (int l : c) solver.add(l);
  solver.add(0);
}

// The clauses of F with a free variable, in order, and their variables: the model of F
// satisfies every other clause with a literal of x, so a cube over the free variables looks
// at these alone, and at the model's values on their variables.
struct FreeClauses {
  explicit FreeClauses(const CheckInput& in) {
    std::vector<char> seen(in.num_vars + 1, 0);
    for (size_t i = 0; i < in.formula.size(); i++) {
      LITS c = in.formula[i];
      if (std::none_of(c.begin(), c.end(), [&](int l) { return in.is_free[std::abs(l)]; })) continue;
      clauses.push_back(i);
      for (int l : c)
        if (!seen[std::abs(l)]) seen[std::abs(l)] = 1, vars.push_back(std::abs(l));
    }
  }
  std::vector<size_t> clauses;
  std::vector<int> vars;
};

// A cube of the free literals of F's model (x2, y) on which x2 keeps F true, with the model's
// value (1 true, -1 false) of each variable of the clauses with a free variable in value:
// each of those clauses that no true literal of x2 satisfies gets a true free literal, the
// one that the most such clauses share, unless a literal already taken satisfies it.
// Non-target clauses of free variables only are left out, as every assignment that still
// satisfies H satisfies them. So every assignment of the free variables that contains the
// cube and leaves H satisfiable satisfies F.
std::vector<int> covering_cube(const CheckInput& in, const FreeClauses& with_free,
                               const std::vector<signed char>& value) {
  auto is_true = [&](int l) { return (l > 0 ? value[l] : -value[-l]) > 0; };
  std::vector<int> count(in.num_vars + 1, 0);  // by variable: clauses left where it is true
  std::vector<size_t> left;
  for (size_t i : with_free.clauses) {
    LITS c = in.formula[i];
    bool by_x = false, free_only = true;
    for (int l : c) {
      by_x = by_x || (!in.is_free[std::abs(l)] && is_true(l));
      free_only = free_only && in.is_free[std::abs(l)];
    }
    if (by_x || (free_only && !in.is_target[i])) continue;
    left.push_back(i);
    for (int l : c)
      if (is_true(l)) count[std::abs(l)]++;
  }
  std::vector<char> taken(in.num_vars + 1, 0);
  std::vector<int> cube;
  for (size_t i : left) {
    int pick = 0;
    bool done = false;
    for (int l : in.formula[i]) {
      if (!is_true(l)) continue;
      done = done || taken[std::abs(l)];
      if (pick == 0 || count[std::abs(l)] > count[std::abs(pick)]) pick = l;
    }
    if (done) continue;
    assert(pick != 0);  // the model satisfies the clause
    taken[std::abs(pick)] = 1;
    cube.push_back(pick);
  }
  return cube;
}

// Without CaDiCaL's lucky phases: before each search they try fixed assignments (all false,
// all true, propagation forwards and backwards), each a pass over the formula, and a model
// they find ignores the phases the check asks the solver to prefer. The cubes of a round are
// small only where F's model lies near a's (one problem's check took over 90 s with them and
// 0.7 s without), and a's solves after each added clause would pay those passes every time.
void prepare(CaDiCaL::Solver& solver, int num_vars) {
  solver.set("quiet", 1);  // the library's own messages would mix with the verdict
  solver.set("lucky", 0);
  solver.reserve(num_vars);
}

}  // namespace

void load_formula(CaDiCaL::Solver& solver, const CheckInput& in) {
  prepare(solver, in.num_vars);
  for (LITS c : in.formula) add_clause(solver, c);
}

Failure check_free_only(const CheckInput& in) {
  for (size_t i = 0; i < in.solution.size(); i++)
    for (int l : in.solution[i]) {
      int v = std::abs(l);
      if (v > in.num_vars || !in.is_free[v])
        return "property 1 failed: " + solution_clause(i, in.solution[i]) + " has the variable " + std::to_string(v) +
               ", which is not free";
    }
  return std::nullopt;
}

Failure check_implied(const CheckInput& in, CaDiCaL::Solver& f_solver) {
  for (size_t i = 0; i < in.solution.size(); i++) {
    for (int l : in.solution[i]) f_solver.assume(-l);
    if (solve(f_solver) != 20) return "property 2 failed: " + solution_clause(i, in.solution[i]) + " is not implied by the formula";
  }
  return std::nullopt;
}

namespace {

// At most this many cuts are tried (see holds_in_a_part).
const size_t kMaxCuts = 32;

// The clauses of each variable of a formula, laid end to end in one array (built once and
// shared by everything that walks the formula), and the targets' variables.
class Occurrences {
 public:
  explicit Occurrences(const CheckInput& in) : start_(in.num_vars + 2, 0) {
    if (in.formula.size() > UINT32_MAX) throw Fault(2, "", "vorbix-check: the formula has too many clauses\n");
    for (size_t i = 0; i < in.formula.size(); i++)
      for (int l : in.formula[i]) start_[std::abs(l) + 1]++;
    for (size_t v = 1; v < start_.size(); v++) start_[v] += start_[v - 1];
    clause_.resize(start_.back());
    std::vector<size_t> next(start_.begin(), start_.end() - 1);
    std::vector<char> seen(in.num_vars + 1, 0);
    for (size_t i = 0; i < in.formula.size(); i++)
      for (int l : in.formula[i]) {
        clause_[next[std::abs(l)]++] = (uint32_t)i;
        if (in.is_target[i] && !seen[std::abs(l)]) seen[std::abs(l)] = 1, target_vars_.push_back(std::abs(l));
      }
  }

  // The indices of the clauses that hold variable v (once per literal), ascending.
  struct Range {
    const uint32_t *b, *e;
    const uint32_t* begin() const { return b; }
    const uint32_t* end() const { return e; }
  };
  Range of(int v) const { return {clause_.data() + start_[v], clause_.data() + start_[v + 1]}; }
  // The targets' variables, each once, in the order of their first target.
  const std::vector<int>& target_vars() const { return target_vars_; }

 private:
  std::vector<size_t> start_;     // by variable: where its clauses start in clause_
  std::vector<uint32_t> clause_;  // clause indices, by variable
  std::vector<int> target_vars_;
};

// Layers of the formula around the targets: each variable's distance from the targets'
// variables, here a level. A usable layer d (the variables at level d) separates the side of
// the variables below d from the rest: a clause with a variable on the side has its
// variables at level d or below, and the side holds no free variable. The levels are either
// the distances through shared clauses (one step for two variables in one clause; usable
// layers 1 to the one before the first free variable, or an empty layer beyond all reached
// ones), or the cuts of vorbix's cut search.
class Layers {
 public:
  // The layers by distance.
  Layers(const CheckInput& in, const Occurrences& occs) : in_(in), dist_(in.num_vars + 1, -1), occs_(occs) {
    std::vector<int> queue;
    for (int v : occs.target_vars()) dist_[v] = 0, queue.push_back(v);
    int free_at = -1;
    for (size_t i = 0; i < queue.size(); i++) {
      int u = queue[i];
      if (in.is_free[u] && free_at < 0) free_at = dist_[u];
      for (size_t k : occs_.of(u))
        for (int l : in.formula[k])
          if (dist_[std::abs(l)] < 0) dist_[std::abs(l)] = dist_[u] + 1, queue.push_back(std::abs(l));
    }
    int deepest = queue.empty() ? 0 : dist_[queue.back()];
    int last = free_at >= 0 ? free_at - 1 : deepest + 1;
    layer_.resize(std::max(last, 0) + 1);
    for (int v : queue)
      if (dist_[v] <= last) layer_[dist_[v]].push_back(v);
    for (int d = 1; d <= last; d++) usable_.push_back(d);
  }

  // The layers by the cuts of chain, nearest the targets first: the side of cut i (the
  // variables reached from the targets' variables without entering it) below it at level 2i,
  // the cut at level 2i + 1, which is usable. A cut is left out where its side meets a free
  // variable or an earlier cut's side or cut holds one of its variables. None usable: no cut.
  // vars(2i) holds the variables of side i that no earlier side holds.
  Layers(const CheckInput& in, const Occurrences& occs, const std::vector<Cut>& chain)
      : in_(in), dist_(in.num_vars + 1, -1), occs_(occs) {
    std::vector<char> mark(in.num_vars + 1, 0);
    for (const Cut& cut : chain) {
      if (std::any_of(cut.vars.begin(), cut.vars.end(), [&](int v) { return dist_[v] >= 0; })) continue;
      std::optional<std::vector<int>> side = side_of_cut(cut.vars, mark);
      if (!side) continue;
      int level = 2 * (int)usable_.size();
      layer_.resize(level + 2);
      for (int v : *side)
        if (dist_[v] < 0) dist_[v] = level, layer_[level].push_back(v);
      for (int v : cut.vars) dist_[v] = level + 1;
      layer_[level + 1] = cut.vars;
      usable_.push_back(level + 1);
    }
    int beyond = 2 * (int)usable_.size();
    for (int& d : dist_) d = d < 0 ? beyond : d;
  }

  const std::vector<int>& usable() const { return usable_; }  // ascending
  const std::vector<int>& vars(int d) const { return layer_[d]; }
  bool below(int v, int d) const { return dist_[v] >= 0 && dist_[v] < d; }  // on layer d's side


  // Of the model's literals on layer d, one for each clause with a variable nearer than d
  // that no literal nearer than d makes true (the model satisfies every clause of F). Every
  // model of H that contains the cube, joined with the model on the variables nearer than d,
  // is a model of F (the targets lie nearer than d), with the same free values.
  std::vector<int> covering_cube(int d, CaDiCaL::Solver& f_solver) const {
    std::vector<int> cube;
    std::vector<char> taken(in_.num_vars + 1, 0);
    for (int v : layer_[d])
      for (size_t k : occs_.of(v)) {
        bool across = false, done = false;
        int pick = 0;
        for (int l : in_.formula[k]) {
          int w = std::abs(l);
          across = across || dist_[w] < d;
          if (f_solver.val(l) < 0) continue;
          done = done || dist_[w] < d || taken[w];
          if (pick == 0 && dist_[w] == d) pick = l;
        }
        if (!across || done) continue;
        // The model satisfies the clause, whose variables lie at distance d or less.
        if (pick == 0) throw Fault(2, "", "vorbix-check: a clause across a layer has no true literal on it\n");
        taken[std::abs(pick)] = 1;
        cube.push_back(pick);
      }
    return cube;
  }

  // The model of a's literals next to the part of the variables that the model of f_solver
  // (F) changes: the targets' variables, and each variable where the two models differ that
  // shares a clause with one of the part. With those literals, the part of F's model makes
  // every model of H a model of F with the same free values (the clauses with a variable in
  // the part have the others next to it, where the two agree); none when the part holds a
  // free variable.
  std::optional<std::vector<int>> difference_cube(CaDiCaL::Solver& a, CaDiCaL::Solver& f_solver) const {
    std::vector<char> mark(in_.num_vars + 1, 0);  // 1 in the part, 2 next to it
    std::vector<int> part = occs_.target_vars(), cube;
    for (int v : part) mark[v] = 1;
    for (size_t i = 0; i < part.size(); i++) {
      if (in_.is_free[part[i]]) return std::nullopt;
      for (size_t k : occs_.of(part[i]))
        for (int l : in_.formula[k]) {
          int w = std::abs(l);
          if (mark[w]) continue;
          int value = a.val(w) > 0 ? w : -w;
          bool differs = f_solver.val(w) != value;
          mark[w] = differs ? 1 : 2;
          if (differs)
            part.push_back(w);
          else
            cube.push_back(value);
        }
    }
    return cube;
  }

 private:
  // The variables reached from the targets' variables through the clauses without entering
  // the cut, or none when that meets a free variable. Every clause with a variable on the side
  // then has its variables on the side or in the cut. mark: all 0, and left so.
  std::optional<std::vector<int>> side_of_cut(const std::vector<int>& cut, std::vector<char>& mark) const {
    for (int v : cut) mark[v] = 2;  // 1 on the side, 2 in the cut
    std::vector<int> queue;
    for (int v : occs_.target_vars())
      if (!mark[v]) mark[v] = 1, queue.push_back(v);
    bool meets_free = false;
    for (size_t i = 0; i < queue.size() && !meets_free; i++) {
      meets_free = in_.is_free[queue[i]];
      for (size_t k : occs_.of(queue[i]))
        for (int l : in_.formula[k])
          if (!mark[std::abs(l)]) mark[std::abs(l)] = 1, queue.push_back(std::abs(l));
    }
    for (int v : queue) mark[v] = 0;
    for (int v : cut) mark[v] = 0;
    if (meets_free) return std::nullopt;
    return queue;
  }

  const CheckInput& in_;
  std::vector<int> dist_;                   // by variable, its level; -1: not connected to a target
  const Occurrences& occs_;
  std::vector<std::vector<int>> layer_;     // by level, up to the last usable one
  std::vector<int> usable_;                 // the usable levels
};

// F under the values of the model of a on layer d: true when it has a model.
bool layer_has_model(const Layers& layers, int d, CaDiCaL::Solver& a, CaDiCaL::Solver& f_solver) {
  for (int v : layers.vars(d)) f_solver.assume(a.val(v) > 0 ? v : -v);
  return solve(f_solver) == 10;
}

// The layer nearest the targets on which the model of a has a model of F, left in f_solver
// (0: none). With one on layer d there is one on every farther layer (joined as in
// covering_cube), so the search is binary.
int nearest_layer(const Layers& layers, CaDiCaL::Solver& a, CaDiCaL::Solver& f_solver) {
  const std::vector<int>& usable = layers.usable();
  if (usable.empty() || !layer_has_model(layers, usable.back(), a, f_solver)) return 0;
  size_t lo = 0, hi = usable.size() - 1;
  bool last_sat = true;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    last_sat = layer_has_model(layers, usable[mid], a, f_solver);
    if (last_sat)
      hi = mid;
    else
      lo = mid + 1;
  }
  if (!last_sat) layer_has_model(layers, usable[hi], a, f_solver);  // its model again
  return usable[hi];
}

// The check of property 3 with one kind of layers, one model at a time. Solver a holds H and
// S. While it has a model (x1, y), the layers around the targets are tried first, F's solver
// preferring x1's values: a model of F with x1's values on a layer gives a cube of that layer,
// or of where the two models differ, whose negation excludes from a only models whose free
// values F satisfies. Else F is solved under y: no model makes y a counterexample; a model
// (x2, y) gives a cube of y on which x2 satisfies F, and its negation excludes from a every
// assignment of the free variables that contains the cube (and the cube of where x1 and x2
// differ, when it has one, excludes more). Every exclusion leaves the counterexamples in a,
// and each excludes a's model, so the rounds end with one, or with a unsatisfiable. A cube
// excluded by the rounds of another kind of layers holds no counterexample either: exclude
// takes it too.
class EquivalenceRounds {
 public:
  EquivalenceRounds(const CheckInput& in, const Layers& layers, const FreeClauses& with_free,
                    CaDiCaL::Solver& f_solver)
      : in_(in), layers_(layers), with_free_(with_free), value_(in.num_vars + 1, 0), f_solver_(f_solver) {
    prepare(a_, in.num_vars);
    for (size_t i = 0; i < in.formula.size(); i++)
      if (!in.is_target[i]) add_clause(a_, in.formula[i]);
    for (LITS c : in.solution) add_clause(a_, c);
    // Each variable false where the search is free to choose, as MiniSat's default: on the
    // unrolled circuits measured, a's models then lie near F's, which differ from them only
    // around the targets, and the cubes of where they differ stay small. (Preferring a model of F
    // instead left one beemndhm2b2 check undecided after 60 s that this decides in 0.7 s.)
    for (int v = 1; v <= in.num_vars; v++) a_.phase(-v);
  }

  enum class Outcome { Holds, Fails, Open };
  // One model of a; Fails with the evidence in failure(). The cubes it excludes are in cubes()
  // until the next round.
  Outcome round() {
    cubes_.clear();
    if (solve(a_) != 10) return Outcome::Holds;
    for (int v = 1; v <= in_.num_vars; v++) f_solver_.phase(a_.val(v) > 0 ? v : -v);
    if (int d = nearest_layer(layers_, a_, f_solver_)) {
      std::vector<int> cube = layers_.covering_cube(d, f_solver_);
      std::optional<std::vector<int>> part = layers_.difference_cube(a_, f_solver_);
      if (part && part->size() < cube.size()) cube.swap(*part);
      cubes_.push_back(std::move(cube));
    } else {
      std::vector<int> y;
      for (int v : in_.free_vars) y.push_back(a_.val(v) > 0 ? v : -v);
      for (int l : y) f_solver_.assume(l);
      if (solve(f_solver_) == 20) {
        std::vector<int> core;
        for (int l : y)
          if (f_solver_.failed(l)) core.push_back(l);
        failure_ = "property 3 failed: the free-variable assignment " + dimacs(y) +
                   " satisfies the solution and leaves the non-target clauses satisfiable but not the formula, which has no model " +
                   (core.empty() ? std::string("at all") : "with " + dimacs(core));
        return Outcome::Fails;
      }
      std::optional<std::vector<int>> part = layers_.difference_cube(a_, f_solver_);
      // The values read once each: covering_cube looks at them a literal at a time.
      for (int v : with_free_.vars) value_[v] = f_solver_.val(v) > 0 ? 1 : -1;
      cubes_.push_back(covering_cube(in_, with_free_, value_));
      if (part) cubes_.push_back(std::move(*part));
    }
    for (const std::vector<int>& cube : cubes_) exclude(cube);
    return Outcome::Open;
  }
  const std::vector<std::vector<int>>& cubes() const { return cubes_; }
  // Excludes the cube's assignments from a.
  void exclude(const std::vector<int>& cube) {
    for (int l : cube) a_.add(-l);
    a_.add(0);
  }
  const std::string& failure() const { return failure_; }

 private:
  const CheckInput& in_;
  const Layers& layers_;
  const FreeClauses& with_free_;
  std::vector<signed char> value_;  // scratch: F's model on with_free_.vars
  CaDiCaL::Solver& f_solver_;
  CaDiCaL::Solver a_;
  std::vector<std::vector<int>> cubes_;  // excluded by the last round
  std::string failure_;
};

// Property 3 by the rounds of each kind of layers in turn, one round each, until one of them
// ends: each alone decides it, and which kind covers more at once differs from problem to
// problem, so the check takes about as long as the faster one, twice over at most. Each
// round's cubes go to the other kinds' solvers too, sparing them rounds (on 486 answers of
// HWMCC designs, 847 s in all against 980 s), while each kind keeps its own order of models:
// one solver for both kinds, which saved as much on most checks, took 45 s on a check that
// each kind alone decides in 1.5 s.
Failure check_everywhere(const CheckInput& in, const std::vector<const Layers*>& kinds, CaDiCaL::Solver& f_solver) {
  FreeClauses with_free(in);
  std::vector<std::unique_ptr<EquivalenceRounds>> checks;
  for (const Layers* layers : kinds) checks.push_back(std::make_unique<EquivalenceRounds>(in, *layers, with_free, f_solver));
  for (;;)
    for (const std::unique_ptr<EquivalenceRounds>& check : checks) {
      EquivalenceRounds::Outcome o = check->round();
      if (o == EquivalenceRounds::Outcome::Holds) return std::nullopt;
      if (o == EquivalenceRounds::Outcome::Fails) return check->failure();
      for (const std::unique_ptr<EquivalenceRounds>& other : checks)
        if (other != check)
          for (const std::vector<int>& cube : check->cubes()) other->exclude(cube);
    }
}

// The part of the problem on the side of usable layer d: the clauses with a variable below
// it, with their targets, and the layer's variables free; no solution clause (those have
// free variables only, none on the side or in the layer). Its variables are numbered anew, 1
// up in their order, so that its solver and tables grow with the part rather than with F (its
// check needs no evidence in F's numbers: where it fails, F is checked).
CheckInput part_before(const CheckInput& in, const Occurrences& occs, const Layers& layers, int d) {
  std::vector<uint32_t> clauses;
  for (int level = 0; level < d; level++)
    for (int v : layers.vars(level))
      for (uint32_t k : occs.of(v)) clauses.push_back(k);
  std::sort(clauses.begin(), clauses.end());
  clauses.erase(std::unique(clauses.begin(), clauses.end()), clauses.end());
  std::vector<int> vars = layers.vars(d);
  for (uint32_t k : clauses)
    for (int l : in.formula[k]) vars.push_back(std::abs(l));
  std::sort(vars.begin(), vars.end());
  vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
  auto number = [&](int v) { return (int)(std::lower_bound(vars.begin(), vars.end(), v) - vars.begin()) + 1; };
  CheckInput part;
  part.num_vars = (int)vars.size();
  part.is_free.assign(part.num_vars + 1, 0);
  for (int v : layers.vars(d)) part.free_vars.push_back(number(v));
  std::sort(part.free_vars.begin(), part.free_vars.end());
  for (int v : part.free_vars) part.is_free[v] = 1;
  std::vector<int> c;
  for (uint32_t k : clauses) {
    c.clear();
    for (int l : in.formula[k]) c.push_back(l > 0 ? number(l) : -number(-l));
    part.formula.push_back(c);
    part.is_target.push_back(in.is_target[k]);
    part.num_targets += in.is_target[k];
  }
  return part;
}

// The cut search gets at most about this many clauses around the targets (see proposed_cuts).
const size_t kCutSearchClauses = 20000;

// The clauses near the targets: those with a variable at fewer than d steps from the targets'
// variables (a step: two variables in one clause), for the least d where they reach
// kCutSearchClauses or take in every clause that the targets reach. Every path of clauses
// from a target's variable to a free variable either stays near the targets or passes a
// variable at d steps (the border), so a cut between the targets and the free and border
// variables among these clauses separates them in F too.
struct NearTheTargets {
  std::vector<int> vars;  // their variables, ascending: variable v here is vars[v - 1] in F
  DNF clauses;            // in the numbers of vars
  std::vector<int> targets;       // the targets' indices among clauses
  std::vector<char> quant_flags;  // entry v-1: 0 for a free or border variable v, else 1
};

NearTheTargets near_the_targets(const CheckInput& in, const Occurrences& occs) {
  std::vector<int> dist(in.num_vars + 1, -1), queue;
  std::vector<char> taken(in.formula.size(), 0);
  std::vector<uint32_t> near;
  for (int v : occs.target_vars()) dist[v] = 0, queue.push_back(v);
  // queue holds the variables by distance; each level's clauses are taken in one piece.
  size_t level_start = 0;
  while (level_start < queue.size() && near.size() < kCutSearchClauses) {
    size_t level_end = queue.size();
    for (size_t q = level_start; q < level_end; q++)
      for (uint32_t k : occs.of(queue[q])) {
        if (taken[k]) continue;
        taken[k] = 1;
        near.push_back(k);
        for (int l : in.formula[k])
          if (dist[std::abs(l)] < 0) dist[std::abs(l)] = dist[queue[q]] + 1, queue.push_back(std::abs(l));
      }
    level_start = level_end;
  }
  std::sort(near.begin(), near.end());
  NearTheTargets n;
  n.vars = queue;
  std::sort(n.vars.begin(), n.vars.end());
  auto number = [&](int v) { return (int)(std::lower_bound(n.vars.begin(), n.vars.end(), v) - n.vars.begin()) + 1; };
  std::vector<int> c;
  for (uint32_t k : near) {
    if (in.is_target[k]) n.targets.push_back((int)n.clauses.size());
    c.clear();
    for (int l : in.formula[k]) c.push_back(l > 0 ? number(l) : -number(-l));
    n.clauses.push_back(c);
  }
  n.quant_flags.assign(n.vars.size(), 0);
  // The variables reached before the last level's end lie inside; the later ones are the border.
  for (size_t q = 0; q < level_start; q++) n.quant_flags[number(queue[q]) - 1] = !in.is_free[queue[q]];
  return n;
}

// The cuts of vorbix's cut search between the targets and the free variables, nearest the
// targets first, searched among the clauses near the targets only: the cuts nearest the
// targets lie there, and the search over all of a large F costs far more than the check
// itself. A stop ends the search. This check relies on none of their properties, as Layers
// finds each side.
std::vector<Cut> proposed_cuts(const CheckInput& in, const Occurrences& occs) {
  NearTheTargets near = near_the_targets(in, occs);
  stop_point();
  CutOptions options;
  options.keep_going = [] { return stop_cause() == 0; };
  std::vector<Cut> chain = cut_chain(near.clauses, near.targets, near.quant_flags, (int)near.vars.size(),
                                     in.free_vars.size(), kMaxCuts, options);
  stop_point();
  if (!chain.empty() && chain.back().kind != Cut::Kind::Found) chain.pop_back();  // why there is none
  for (Cut& cut : chain)
    for (int& v : cut.vars) v = near.vars[v - 1];  // ascending still
  return chain;
}

// Property 3 holds in F when it holds in the part of F on the targets' side of a cut, the
// cut's variables free: a model of H and S, given the part's model with the targets and the
// same values on the cut, joined with it on the side, is a model of F with the same free
// values. The cuts' layers nearest the targets first; parts of more than half of F are left
// to the check of F itself.
bool holds_in_a_part(const CheckInput& in, const Occurrences& occs, const Layers& by_cuts) {
  for (int d : by_cuts.usable()) {
    CheckInput part = part_before(in, occs, by_cuts, d);
    if (2 * part.formula.size() > in.formula.size()) break;
    CaDiCaL::Solver f;
    load_formula(f, part);
    Occurrences part_occs(part);
    Layers by_distance(part, part_occs);
    if (!check_everywhere(part, {&by_distance}, f)) return true;
    stop_point();
  }
  return false;
}

}  // namespace

// Both kinds of layers, where there are cuts: the cuts' layers are narrower than the layers by
// distance (a frame's few latches against everything a few clauses away), and their cubes
// often cover far more, but not always.
Failure check_equivalence(const CheckInput& in, CaDiCaL::Solver& f_solver) {
  Occurrences occs(in);
  Layers by_cuts(in, occs, proposed_cuts(in, occs));
  if (holds_in_a_part(in, occs, by_cuts)) return std::nullopt;
  Layers by_distance(in, occs);
  if (by_cuts.usable().empty()) return check_everywhere(in, {&by_distance}, f_solver);
  return check_everywhere(in, {&by_distance, &by_cuts}, f_solver);
}

Failure check_solution(const CheckInput& in, bool partial, const EquivalenceCheck& equivalence) {
  if (Failure f = check_free_only(in)) return f;
  int property = 2;  // the one being decided, for a stop
  try {
    CaDiCaL::Solver f_solver;
    load_formula(f_solver, in);
    if (Failure f = check_implied(in, f_solver)) return f;
    // With no target H = F, and property 3 follows from the first two: F implies S.
    if (partial || in.num_targets == 0) return std::nullopt;
    property = 3;
    return equivalence(in, f_solver);
  } catch (Undecided& u) {
    u.property = property;
    throw;
  }
}

int failed_property(const std::string& failure) { return atoi(failure.c_str() + strlen("property ")); }
