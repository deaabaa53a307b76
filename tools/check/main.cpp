// vorbix-check: verifies the solution vorbix wrote for a problem, with a solver of its own.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/check/properties.h"

namespace {

const char* kUsage =
    "vorbix-check root [--partial]\n"
    "Checks root.res.cnf against root.cnf, root.txt and root.clauses: 1. its clauses have\n"
    "free variables only; 2. the formula implies each of them; 3. with the non-target clauses\n"
    "it is equivalent to the formula once the quantified variables are eliminated (skipped\n"
    "with --partial, for runs that did not finish). Prints \"verified\" and exits with 0, or\n"
    "names the failed property and exits with 1; exits with 2 on bad usage or input.\n";

// Input faults end the run through quit with status 1; the checker reports them as 2.
void input_fault(int status) { exit(status == 0 ? 0 : 2); }

}  // namespace

int main(int argc, char** argv) {
  bool partial = argc == 3 && strcmp(argv[2], "--partial") == 0;
  if (argc < 2 || argc > 3 || (argc == 3 && !partial) || argv[1][0] == '-') {
    fputs(kUsage, stderr);
    return 2;
  }
  set_quit_handler(input_fault);
  CheckInput in = read_check_input(argv[1]);
  Failure f = check_solution(in, partial);
  puts(f ? f->c_str() : "verified");
  return f ? 1 : 0;
}
