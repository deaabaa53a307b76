#include "main/run.h"

int main(int argc, char** argv) {
  // The solver lives until the process ends, as its solvers are large and releasing them
  // would only cost time at the end of a run (held by a static, it is no leak to a checker).
  static vorbix::Solver* solver = new vorbix::Solver;
  return vorbix_main(*solver, argc, argv);
}
