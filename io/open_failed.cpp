// The fault of a list or result file that cannot be opened.
#include <cerrno>
#include <cstring>

#include "io/io.h"

void open_failed(const char* fname) {
  int err = errno;
  printf("cannot open file %s\n", fname);
  fflush(stdout);
  fprintf(stderr, "cannot open %s: %s\n", fname, strerror(err));
  quit(1);
}
