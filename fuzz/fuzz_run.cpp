// Fuzz target: a whole run of vorbix on a tiny problem, with a solution-size limit of 5. One
// input holds root.cnf, root.txt and root.clauses (see write_parts); a solution file that
// the run writes is checked (see check_result).
#include <unistd.h>

#include <string>

#include "fuzz/harness.h"
#include "fuzz/oracle.h"
#include "main/run.h"

namespace {

// Variables, counts and indices up to this keep a run small.
const long long kMaxNumber = 1000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!numbers_within(data, size, kMaxNumber)) return -1;
  static const std::string root = scratch_file("root");
  write_parts(std::string_view((const char*)data, size), root, {".cnf", ".txt", ".clauses"});

  std::string prog = "vorbix", limit = "e5";
  char* argv[] = {prog.data(), const_cast<char*>(root.c_str()), limit.data(), nullptr};
  vorbix::Solver solver;
  int status = vorbix_main(solver, 3, argv);
  if (status != 0 && status != 1) fail("the run ended with status " + std::to_string(status));
  if (access((root + ".res.cnf").c_str(), F_OK) == 0) check_result(root, status == 0);
  return 0;
}
