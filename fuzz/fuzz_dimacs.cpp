// Fuzz target: the formula reader on one root.cnf.
#include <cstdlib>
#include <set>
#include <string>

#include "fuzz/harness.h"
#include "io/io.h"

namespace {

// What the engine relies on from a successful read: every literal names a declared variable,
// and no clause holds a literal twice or with its complement.
void check_clauses(const DNF& clauses, int num_vars) {
  if (num_vars < 0) fail("negative variable count");
  for (LITS cls : clauses) {
    std::set<int> vars;
    for (int l : cls) {
      if (l == 0 || std::abs(l) > num_vars) fail("literal " + std::to_string(l) + " out of range");
      if (!vars.insert(std::abs(l)).second) fail("variable " + std::to_string(std::abs(l)) + " twice in a clause");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // No bound on the numbers: the reader's memory grows with the file, not with the counts.
  static const std::string path = scratch_file("root.cnf");
  write_text(path, std::string_view((const char*)data, size));
  FILE* fp = fopen(path.c_str(), "r");
  if (fp == nullptr) fail("cannot open " + path);
  DNF clauses;
  int num_vars = -1;
  try {
    read_dimacs1(fp, path.c_str(), clauses, num_vars);
  } catch (const Fault& q) {
    if (q.status() != 1) fail("a fault of root.cnf ended with status " + std::to_string(q.status()));
    return 0;
  }
  check_clauses(clauses, num_vars);
  return 0;
}
