#include <cstdio>
#include <cstdlib>

#include "main/d0efs.h"

namespace {
QuitHandler quit_handler = nullptr;
}

void set_quit_handler(QuitHandler handler) { quit_handler = handler; }

void quit(int status) {
  fflush(stdout);
  fflush(stderr);
  if (quit_handler != nullptr) quit_handler(status);
  exit(status);
}
