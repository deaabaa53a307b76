#include "main/m0ain.h"
#include "main/vorbix.h"

int main(int argc, char** argv) {
  // The record lives until the process ends, as its solvers are large and releasing them
  // would only cost time at the end of a run.
  Vorbix* vx = new Vorbix;
  return vorbix_main(*vx, argc, argv);
}
