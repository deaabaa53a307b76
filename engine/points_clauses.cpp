// The implied clause of a removable point and the quantified-literal extension.
#include "core/fault.h"
#include "engine/record.h"

// Reads the implied clause off glob_slvr's final conflict: the complement of every
// assumption that the refutation used, in assumption order.
void Record::gen_impl_cls(Clause& impl_cls, Minisat::vec<Mlit>& assumps) {
  confl_set.load(*glob_slvr);
  for (int i = 0; i < assumps.size(); i++) {
    Mlit c = ~assumps[i];
    if (confl_set.has(c)) impl_cls.push_back(mlit_to_lit(glob_slvr, c));
  }
  confl_set.clear();
}

// Appends to the blocking clause the first literal of the target clause that belongs to a
// quantified variable and is true in glob_slvr's model. There always is one while the
// engine works correctly; otherwise a Fault carries a dump of what it had.
void Record::add_sat_xlit(Clause& blk_cls, Lits targ) {
  for (int c : targ) {
    int v = c < 0 ? -c : c;
    if (quant_flags[v - 1] == 0) continue;
    int model_lit = is_true(glob_slvr->model[v - 1]) ? v : -v;
    if (c == model_lit) {
      blk_cls.push_back(c);
      return;
    }
  }
  Clause A;
  form_sat_assgn(A, glob_slvr);
  throw Fault(1, strprintf("%s, line %d\n", "p2rove_red", 38) + symb_cube_text(blk_cls, true) + symb_cube_text(targ, true) +
                     symb_cube_text(A, true));
}
