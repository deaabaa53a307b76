// The cubes of cubes.h.
#include "engine/subspace/cubes.h"

#include <algorithm>

// A cube of the point's literals in which the target is blocked on one of its quantified
// literals l (whose variable the cube leaves open): every clause with ¬l is satisfied by the
// cube or resolves with the target into a tautology. The clauses of all_clauses are a
// superset of the current formula's (the solution has free variables only). False when no
// literal of the target is blocked this way.
bool RedundancyCubes::blocked(LITS targ, const Model& point, CLAUSE& cube) {
  for (int l : targ) {
    int v = std::abs(l);
    if (vx_.quant_flags[v - 1] == 0) continue;
    cube.clear();
    bool blocked = true;
    for (int k : (l > 0 ? vx_.neg_occs : vx_.pos_occs)[v - 1]) {
      LITS c = vx_.all_clauses[k];
      bool done = false;
      int pick = 0;
      for (int m : c) {
        if (m == -l) continue;
        if (std::find(targ.begin(), targ.end(), -m) != targ.end()) {
          done = true;  // the resolvent is a tautology
          break;
        }
        if (!model_true(point, m)) continue;
        if (mark_[std::abs(m)]) {
          done = true;  // a literal already in the cube satisfies the clause
          break;
        }
        if (pick == 0) pick = m;
      }
      if (done) continue;
      if (pick == 0) {
        blocked = false;
        break;
      }
      mark_[std::abs(pick)] = 1;
      cube.push_back(pick);
    }
    for (int m : cube) mark_[std::abs(m)] = 0;
    if (blocked) return true;
  }
  return false;
}

// The variables where the point and a model of the formula with the same free part differ,
// with the target's variables: D. Their neighbours outside D (variables sharing an input
// clause with one of D) form a boundary on which the two agree. With the boundary assigned
// as in the point, the clauses connected to the target through unassigned variables lie
// within D, which holds no free variable, and the model satisfies them: the target is
// redundant there. The cube is the point's boundary literals. False when the target has a
// free variable (D would hold it).
bool RedundancyCubes::difference(LITS targ, const Model& point, const Model& model, CLAUSE& cube) {
  for (int l : targ)
    if (vx_.quant_flags[std::abs(l) - 1] == 0) return false;
  differ_.clear();
  for (int l : targ)
    if (!mark_[std::abs(l)]) mark_[std::abs(l)] = 1, differ_.push_back(std::abs(l));
  for (int v = 1; v <= vx_.num_vars; v++)
    if (!mark_[v] && is_true(point[v - 1]) != is_true(model[v - 1])) mark_[v] = 1, differ_.push_back(v);
  size_t in_d = differ_.size();
  cube.clear();
  for (size_t i = 0; i < in_d; i++) {
    int v = differ_[i];
    for (const DNF* occs : {&vx_.neg_occs, &vx_.pos_occs})
      for (int k : (*occs)[v - 1])
        for (int m : vx_.all_clauses[k]) {
          int w = std::abs(m);
          if (mark_[w]) continue;
          mark_[w] = 2;
          differ_.push_back(w);
          cube.push_back(is_true(point[w - 1]) ? w : -w);
        }
  }
  for (int v : differ_) mark_[v] = 0;
  return true;
}

// D: targ's variables, and every variable where the point and the model differ that shares an
// input clause with one of D. The variables outside D next to it (where the two agree) bound
// it: with them assigned as in the point, every clause with a variable of D has its variables
// in D or the boundary, and the model satisfies it there; the clauses without one (targ is
// not among them) hold as in any point of the formula without targ. So in the cube of the
// point's boundary literals the model's part on D completes every point to a model of the
// formula with the same free values, if D holds no free variable: targ is redundant there.
bool RedundancyCubes::difference_part(LITS targ, const Model& point, const Model& model, CLAUSE& cube) {
  differ_.clear();
  cube.clear();
  bool fits = true;
  for (int l : targ) {
    int v = std::abs(l);
    fits = fits && vx_.quant_flags[v - 1] != 0;
    if (!mark_[v]) mark_[v] = 1, differ_.push_back(v);
  }
  for (size_t i = 0; i < differ_.size() && fits; i++) {
    int v = differ_[i];
    if (mark_[v] != 1) continue;  // a boundary variable
    for (const DNF* occs : {&vx_.neg_occs, &vx_.pos_occs})
      for (int k : (*occs)[v - 1])
        for (int m : vx_.all_clauses[k]) {
          int w = std::abs(m);
          if (mark_[w]) continue;
          bool differs = is_true(point[w - 1]) != is_true(model[w - 1]);
          fits = fits && !(differs && vx_.quant_flags[w - 1] == 0);
          mark_[w] = differs ? 1 : 2;
          differ_.push_back(w);
          if (!differs) cube.push_back(is_true(point[w - 1]) ? w : -w);
        }
  }
  for (int v : differ_) mark_[v] = 0;
  return fits;
}
