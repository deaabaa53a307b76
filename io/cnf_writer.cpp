// The CNF writer: a clause list as a CNF file, replaced whole.
#include <cstring>

#include "io/atomic_file.h"
#include "io/io.h"
#include "io/problem.h"

void print_dnf(const DNF& clauses, const char* fname, int num_vars) {
  AtomicFile file(fname);
  std::string text = cnf_text(clauses, num_vars);
  fwrite(text.data(), 1, text.size(), file.stream());
  file.commit();
}
