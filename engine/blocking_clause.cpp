// The blocking clause of a point whose free part has a model (see engine/blocking_clause.h).
#include "engine/blocking_clause.h"

#include "engine/record.h"

BlockingClause::BlockingClause(const Vorbix& rec) : rec_(rec) { retained_.reset(rec.quant_flags); }

// True when no literal of clause cls_ind other than lit makes it true under the model through
// a quantified variable or through a free literal already retained. (lit, true and free and
// not retained, is no such literal itself, and a clause holds no variable twice.) Inlined
// into its one caller's loop.
[[gnu::always_inline]] inline bool BlockingClause::mandatory(const Model& model, int lit, const RetainedLits& reduced,
                                                             int cls_ind) const {
  assert(!reduced.covers(std::abs(lit)));
  (void)lit;
  for (int m : rec_.all_clauses[cls_ind]) {
    int w = m < 0 ? -m : m;
    if (is_true(model[w - 1]) == (m > 0) && reduced.covers(w)) return false;
  }
  return true;
}

// Whether a needing clause exists does not depend on the order in which the clauses are
// tried, so the one found last time for the literal (its witness) is tried first: successive
// models tend to keep it.
void BlockingClause::reduce(RetainedLits& reduced, const Model& model) {
  if (witness_.empty()) witness_.assign(2 * ((size_t)rec_.num_vars + 1), -1);
  for (int v : rec_.free_list) {
    int l = is_true(model[v - 1]) ? v : -v;
    int& wit = witness_[2 * (size_t)v + (l < 0)];
    bool needed = wit >= 0 && mandatory(model, l, reduced, wit);
    if (!needed)
      for (int k : (l < 0 ? rec_.neg_occs : rec_.pos_occs)[v - 1])
        if (k != wit && mandatory(model, l, reduced, k)) {
          needed = true;
          wit = k;
          break;
        }
    if (needed) reduced.insert(l);
  }
}

void form_blocking_clause(CLAUSE& blk_cls, const RetainedLits& reduced) {
  reduced.in_value_order([&blk_cls](int l) { blk_cls.push_back(-l); });
}

void BlockingClause::make(CLAUSE& blk_cls) {
  const Minisat::Solver& glob = *rec_.glob_slvr;
  assert(glob.model.size() >= (rec_.num_vars > 0 ? rec_.num_vars : 0));  // selectors after
  retained_.clear();
  reduce(retained_, glob.model);
  form_blocking_clause(blk_cls, retained_);
}
