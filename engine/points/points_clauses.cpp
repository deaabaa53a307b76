// The points engine's quantified-literal extension of a blocking clause, and its fault dump.
#include "core/fault.h"
#include "engine/points/points.h"
#include "engine/record.h"

void PointsEngine::add_sat_xlit(CLAUSE& blk_cls, LITS targ) {
  const Minisat::Solver& glob = *rec_.glob_slvr;
  for (int c : targ) {
    int v = c < 0 ? -c : c;
    if (rec_.quant_flags[v - 1] == 0) continue;
    int model_lit = is_true(glob.model[v - 1]) ? v : -v;
    if (c == model_lit) {
      blk_cls.push_back(c);
      return;
    }
  }
  CLAUSE A;
  for (int v = 1; v <= rec_.num_vars; v++) A.push_back(is_true(glob.model[v - 1]) ? v : -v);
  const std::vector<char>& q = rec_.quant_flags;
  throw Fault(1, strprintf("%s, line %d\n", "p2rove_red", 38) + symbolic_text(blk_cls, q, true) +
                     symbolic_text(targ, q, true) + symbolic_text(A, q, true));
}

std::string symbolic_text(LITS lits, const std::vector<char>& quant_flags, bool line_end) {
  std::string text;
  for (size_t i = 0; i < lits.size(); i++) {
    int l = lits[i];
    int v = l < 0 ? -l : l;
    if (i > 0) text += ' ';
    if (l < 0) text += '~';
    // A variable the record does not know is shown as '?' rather than read out of range.
    text += (v < 1 || (size_t)v > quant_flags.size()) ? '?' : quant_flags[v - 1] ? 'x' : 'y';
    text += std::to_string(v);
  }
  if (line_end) text += '\n';
  return text;
}
