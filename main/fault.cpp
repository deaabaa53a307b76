#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "main/d0efs.h"

namespace {
QuitHandler quit_handler = nullptr;
}

void set_quit_handler(QuitHandler handler) { quit_handler = handler; }

// A report that could not be written (standard output on a full disk, say, or closed) is
// named on standard error, and a run that would have ended with status 0 ends with 1.
void quit(int status) {
  errno = 0;
  bool out_ok = fflush(stdout) == 0 && !ferror(stdout);
  if (!out_ok) {
    fprintf(stderr, "vorbix: cannot write standard output: %s\n", strerror(errno ? errno : EIO));
    if (status == 0) status = 1;
  }
  fflush(stderr);
  if (quit_handler != nullptr) quit_handler(status);
  exit(status);
}
