// Fuzz target: vorbix-check's reading and checks on arbitrary files. One input holds
// root.cnf, root.txt, root.clauses and root.res.cnf (see write_parts). A failed property is
// a normal outcome here; an input fault must arrive as a Fault with status 1.
#include <string>

#include "fuzz/harness.h"
#include "core/fault.h"
#include "tools/check/properties.h"

namespace {

// Variables, counts and indices up to this keep the checks small.
const long long kMaxNumber = 1000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!numbers_within(data, size, kMaxNumber)) return -1;
  static const std::string root = scratch_file("root");
  write_parts(std::string_view((const char*)data, size), root, {".cnf", ".txt", ".clauses", ".res.cnf"});
  CheckInput in;
  try {
    in = read_check_input(root);
  } catch (const Fault& q) {
    if (q.status() != 1) fail("an input fault ended with status " + std::to_string(q.status()));
    return 0;
  }
  check_solution(in, false);
  return 0;
}
