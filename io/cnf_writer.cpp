// The result writer and the literal printers.
#include <cstring>

#include "io/atomic_file.h"
#include "io/io.h"
#include "io/problem.h"
#include "engine/record.h"

void print_dnf(const ClauseList& clauses, const char* fname, int num_vars) {
  AtomicFile file(fname);
  std::string text = cnf_text(clauses, num_vars);
  fwrite(text.data(), 1, text.size(), file.stream());
  file.commit();
}

std::string Record::symb_cube_text(Lits lits, bool line_end) const {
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

void Record::print_symb_cube1(FILE* fp, Lits lits, bool line_end) {
  std::string text = symb_cube_text(lits, line_end);
  fwrite(text.data(), 1, text.size(), fp);
}

void Record::print_symb_cube(Lits lits, bool line_end) { print_symb_cube1(stdout, lits, line_end); }
