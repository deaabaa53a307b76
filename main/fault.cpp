#include <cstdio>
#include <cstdlib>

#include "main/d0efs.h"

void quit(int status) {
#ifdef VORBIX_FUZZING
  fflush(stdout);
  throw QuitSignal{status};
#else
  exit(status);
#endif
}
