#include "main/run.h"

#if __has_include(<malloc.h>)
#include <malloc.h>  // mallopt
#endif

int main(int argc, char** argv) {
#ifdef M_MMAP_THRESHOLD
  // Large blocks always from their own mappings, which a free returns to the system at once.
  // Left to itself, the allocator raises its threshold once such a block is freed, and the
  // solvers loaded after the cut search's network then grow in the heap around its holes.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  // The solver lives until the process ends, as its solvers are large and releasing them
  // would only cost time at the end of a run (held by a static, it is no leak to a checker).
  static vorbix::Solver* solver = new vorbix::Solver;
  return vorbix_main(*solver, argc, argv);
}
