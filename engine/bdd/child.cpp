// A BDD computation in a child process (see child.h): the child's side writes one message, the
// caller's side reads it while it watches the stop condition.
#include "engine/bdd/child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "core/fault.h"
#include "engine/bdd/kernel.h"

namespace {

// The child's message: a kind, then its payload, as native ints (and a message's bytes).
enum Kind : int { kCubes, kAbort, kNoMemory, kError };

const int kPollMs = 10;

void put(std::string& out, int word) { out.append(reinterpret_cast<const char*>(&word), sizeof word); }

// What the child sends for the outcome of work().
std::string outcome(const std::function<std::vector<CLAUSE>()>& work) {
  std::string out;
  try {
    std::vector<CLAUSE> cubes = work();
    put(out, kCubes);
    put(out, (int)cubes.size());
    for (const CLAUSE& c : cubes) {
      put(out, (int)c.size());
      for (int l : c) put(out, l);
    }
  } catch (const BddAbort& a) {
    out.clear();
    put(out, kAbort);
    put(out, (int)a.cause);
  } catch (const std::bad_alloc&) {
    out.clear();
    put(out, kNoMemory);
  } catch (const std::exception& e) {
    out.clear();
    put(out, kError);
    out += e.what();
  }
  return out;
}

[[noreturn]] void child_main(int fd, pid_t parent, const std::function<std::vector<CLAUSE>()>& work) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);  // the parent died before the line above
  std::string out = outcome(work);
  for (size_t done = 0; done < out.size();) {
    ssize_t n = write(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(1);
    done += (size_t)n;
  }
  _exit(0);
}

// Reads the message into bytes until the child closes its end, or until must_stop holds (false).
bool read_watching(int fd, pid_t pid, const std::function<bool(double)>& must_stop, std::string& bytes) {
  clockid_t clock;
  bool has_clock = clock_getcpuclockid(pid, &clock) == 0;
  char buf[1 << 16];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kPollMs) > 0) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n == 0) return true;
      if (n > 0) bytes.append(buf, (size_t)n);
      else if (errno != EINTR && errno != EAGAIN) return true;  // a broken pipe: judged by the message
    }
    timespec ts{0, 0};
    double cpu = has_clock && clock_gettime(clock, &ts) == 0 ? (double)ts.tv_sec + (double)ts.tv_nsec / 1e9 : 0;
    if (must_stop(cpu)) return false;
  }
}

// The child's message as the caller's result, or its exception.
std::vector<CLAUSE> decode(const std::string& bytes) {
  size_t at = 0;
  auto word = [&](int& w) {
    if (bytes.size() - at < sizeof w) return false;
    memcpy(&w, bytes.data() + at, sizeof w);
    at += sizeof w;
    return true;
  };
  int kind = -1, n = 0;
  if (!word(kind)) throw BddAbort{BddAbort::Cause::Nodes};
  if (kind == kAbort && word(n)) throw BddAbort{(BddAbort::Cause)n};
  if (kind == kNoMemory) throw std::bad_alloc();
  if (kind == kError) throw std::logic_error(bytes.substr(at));
  std::vector<CLAUSE> cubes;
  if (kind != kCubes || !word(n)) throw BddAbort{BddAbort::Cause::Nodes};
  cubes.resize((size_t)n);
  for (CLAUSE& c : cubes) {
    int size = 0;
    if (!word(size) || size < 0) throw BddAbort{BddAbort::Cause::Nodes};
    c.resize((size_t)size);
    for (int& l : c)
      if (!word(l)) throw BddAbort{BddAbort::Cause::Nodes};
  }
  return cubes;
}

}  // namespace

std::vector<CLAUSE> cubes_in_child(const std::function<std::vector<CLAUSE>()>& work,
                                   const std::function<bool(double)>& must_stop, double& child_cpu) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw Fault(1, "", strprintf("cannot start the BDD process: %s\n", strerror(errno)));
  pid_t parent = getpid();
  pid_t pid;
  try {
    pid = fork_with_clean_kernel([&] { return must_stop(0); });
  } catch (...) {
    close(fds[0]);
    close(fds[1]);
    throw;
  }
  if (pid == 0) {
    close(fds[0]);
    child_main(fds[1], parent, work);
  }
  int fork_errno = errno;
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    throw Fault(1, "", strprintf("cannot start the BDD process: %s\n", strerror(fork_errno)));
  }
  std::string bytes;
  bool finished = read_watching(fds[0], pid, must_stop, bytes);
  close(fds[0]);
  if (!finished) kill(pid, SIGKILL);
  int status = 0;
  rusage ru{};
  while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
  }
  child_cpu += (double)(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (double)(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  if (!finished) throw BddAbort{BddAbort::Cause::Stop};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw BddAbort{BddAbort::Cause::Nodes};
  return decode(bytes);
}
