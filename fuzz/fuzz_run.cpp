// Fuzz target: a whole run of vorbix on a tiny problem. One input holds the three files,
// root.cnf, root.txt and root.clauses in this order, each ended by a line "#"; a file whose
// part is missing is absent. The run has a solution-size limit of 5.
#include <unistd.h>

#include <string>

#include "fuzz/harness.h"
#include "fuzz/oracle.h"
#include "main/m0ain.h"

namespace {

// Variables, counts and indices up to this keep a run small.
const long long kMaxNumber = 1000;

const char kSeparator[] = "\n#\n";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  init_harness();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!numbers_within(data, size, kMaxNumber)) return -1;
  static const std::string root = scratch_file("root");
  std::string_view rest((const char*)data, size);
  for (const char* suffix : {".cnf", ".txt", ".clauses", ".res.cnf"}) unlink((root + suffix).c_str());
  for (const char* suffix : {".cnf", ".txt", ".clauses"}) {
    size_t end = rest.find(kSeparator);
    write_text(root + suffix, rest.substr(0, end == rest.npos ? rest.size() : end + 1));
    if (end == rest.npos) break;
    rest.remove_prefix(end + sizeof kSeparator - 1);
  }

  std::string prog = "vorbix", limit = "e5";
  char* argv[] = {prog.data(), const_cast<char*>(root.c_str()), limit.data(), nullptr};
  int status = -1;
  try {
    vorbix_main(3, argv);
  } catch (const QuitCalled& q) {
    status = q.status;
  }
  if (status != 0 && status != 1) fail("the run ended with status " + std::to_string(status));
  if (access((root + ".res.cnf").c_str(), F_OK) == 0) check_solution(root, status == 0);
  return 0;
}
