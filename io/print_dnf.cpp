// The result writer and the literal printers.
#include <cerrno>
#include <cstring>

#include "io/io.h"
#include "main/vorbix.h"

namespace {

[[noreturn]] void write_failed(const char* fname, int err) {
  printf("cannot write file %s: %s\n", fname, strerror(err));
  fflush(stdout);
  quit(1);
}

}  // namespace

void print_dnf(const DNF& clauses, const char* fname, int num_vars) {
  FILE* fp = fopen(fname, "w");
  if (fp == nullptr) open_failed(fname);
  fprintf(fp, "p cnf %d %d\n", num_vars, (int)clauses.size());
  for (LITS cls : clauses) {
    for (size_t i = 0; i < cls.size(); i++) fprintf(fp, i == 0 ? "%d" : " %d", cls[i]);
    fputs(cls.empty() ? "0\n" : " 0\n", fp);
  }
  // A write error is sticky on the stream; fflush and fclose report the last ones.
  errno = 0;
  bool ok = !ferror(fp) && fflush(fp) == 0;
  int err = errno;
  if (fclose(fp) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) write_failed(fname, err ? err : EIO);
}

void Vorbix::print_symb_cube1(FILE* fp, LITS lits, bool line_end) {
  for (size_t i = 0; i < lits.size(); i++) {
    int l = lits[i];
    int v = l < 0 ? -l : l;
    if (i > 0) fputc(' ', fp);
    if (l < 0) fputc('~', fp);
    // A variable the record does not know is shown as '?' rather than read out of range.
    char kind = (v < 1 || (size_t)v > quant_flags.size()) ? '?' : quant_flags[v - 1] ? 'x' : 'y';
    fprintf(fp, "%c%d", kind, v);
  }
  if (line_end) fputc('\n', fp);
}

void Vorbix::print_symb_cube(LITS lits, bool line_end) { print_symb_cube1(stdout, lits, line_end); }
