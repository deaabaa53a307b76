/*
 * Formats messages into strings, writes out a fault's two texts, and settles the exit status once
 * the buffered output is flushed.
 */
#include "core/fault.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

std::string strprintf(const char* fmt, ...) {
  va_list ap, again;
  va_start(ap, fmt);
  // The measuring pass uses up ap, so the writing pass needs its own copy.
  va_copy(again, ap);
  int n = vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string s(n > 0 ? (size_t)n : 0, '\0');
  if (n > 0) vsnprintf(s.data(), s.size() + 1, fmt, again);
  va_end(again);
  return s;
}

void print_fault(const Fault& f) {
  fwrite(f.out().data(), 1, f.out().size(), stdout);
  fwrite(f.err().data(), 1, f.err().size(), stderr);
}

int finish_output(int status, std::string* lost) {
  // Cleared so that a stale errno is not reported; if it stays 0, the message falls back to EIO.
  errno = 0;
  bool out_ok = fflush(stdout) == 0 && !ferror(stdout);
  if (!out_ok) {
    std::string msg = strprintf("cannot write standard output: %s", strerror(errno ? errno : EIO));
    fprintf(stderr, "vorbix: %s\n", msg.c_str());
    if (status == 0) status = 1;
    if (lost) *lost = msg;
    clearerr(stdout);  // for a caller that runs the tool again in the same process
  }
  fflush(stderr);
  return status;
}
