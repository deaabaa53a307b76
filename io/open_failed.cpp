// The fault of a list or result file that cannot be opened.
#include <cerrno>
#include <cstring>

#include "io/io.h"

void open_failed(const char* fname, int err) {
  if (err == 0) err = errno;
  throw Fault(1, strprintf("cannot open file %s\n", fname), strprintf("cannot open %s: %s\n", fname, strerror(err)));
}
