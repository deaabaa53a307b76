// Fuzz target: the formula reader on one root.cnf.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "io/io.h"

namespace {

// Variables and counts up to this keep the reader's per-variable marks small.
const long long kMaxNumber = 100000;

// What the engine relies on from a successful read: every literal names a declared variable,
// and no clause holds a literal twice or with its complement.
void check_clauses(const DNF& clauses, int num_vars) {
  if (num_vars < 0) fail("negative variable count");
  std::vector<signed char> seen(num_vars + 1, 0);
  for (LITS cls : clauses) {
    for (int l : cls) {
      int v = std::abs(l);
      if (l == 0 || v > num_vars) fail("literal " + std::to_string(l) + " out of range");
      if (seen[v] != 0) fail("variable " + std::to_string(v) + " twice in a clause");
      seen[v] = l > 0 ? 1 : -1;
    }
    for (int l : cls) seen[std::abs(l)] = 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  init_harness();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!numbers_within(data, size, kMaxNumber)) return -1;
  static const std::string path = scratch_file("root.cnf");
  write_text(path, std::string_view((const char*)data, size));
  FILE* fp = fopen(path.c_str(), "r");
  if (fp == nullptr) fail("cannot open " + path);
  DNF clauses;
  int num_vars = -1;
  try {
    read_dimacs1(fp, path.c_str(), clauses, num_vars);
  } catch (const QuitCalled& q) {
    if (q.status != 1) fail("a fault of root.cnf ended with status " + std::to_string(q.status));
    return 0;
  }
  check_clauses(clauses, num_vars);
  return 0;
}
