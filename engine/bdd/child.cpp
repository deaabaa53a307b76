// A BDD computation in a child process (see child.h): the child's side writes its messages, the
// caller's side reads them while it watches the stop condition.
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
#include <optional>
#include <stdexcept>
#include <string>

#include "core/cpu_time.h"
#include "core/fault.h"
#include "core/phase_times.h"
#include "engine/bdd/kernel.h"

namespace {

// A message: its kind and the size of its payload as two native ints, then the payload (ints,
// or a message's bytes).
enum Kind : int { kCubes, kAbort, kNoMemory, kError };

const int kPollMs = 10;

void put(std::string& out, int word) { out.append(reinterpret_cast<const char*>(&word), sizeof word); }

// Writes a whole message, or ends the child (the caller is gone or killed it).
void send(int fd, Kind kind, const std::string& payload) {
  std::string out;
  put(out, kind);
  put(out, (int)payload.size());
  out += payload;
  for (size_t done = 0; done < out.size();) {
    ssize_t n = write(fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(1);
    done += (size_t)n;
  }
}

std::string cubes_payload(const std::vector<CLAUSE>& cubes) {
  std::string out;
  put(out, (int)cubes.size());
  for (const CLAUSE& c : cubes) {
    put(out, (int)c.size());
    for (int l : c) put(out, l);
  }
  return out;
}

[[noreturn]] void child_main(int fd, pid_t parent, const std::function<void(const Offer&)>& work) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);  // the parent died before the line above
  try {
    work([fd](const std::vector<CLAUSE>& cubes) { send(fd, kCubes, cubes_payload(cubes)); });
  } catch (const BddAbort& a) {
    std::string cause;
    put(cause, (int)a.cause);
    send(fd, kAbort, cause);
  } catch (const std::bad_alloc&) {
    send(fd, kNoMemory, "");
  } catch (const std::exception& e) {
    send(fd, kError, e.what());
  }
  _exit(0);
}

// The caller's side: the messages as they come, the last answer, and how the child ended.
class Messages {
 public:
  // Takes in what the pipe gave; each complete message is decoded.
  void take(const char* data, size_t n);
  // At the end: the last answer, or the exception of the child's end.
  std::vector<CLAUSE> result(bool exited_cleanly);
  bool answered() const { return answer_.has_value(); }

 private:
  bool word(const std::string& s, size_t& at, int& w) const;
  void decode(int kind, const std::string& payload);

  std::string pending_;
  std::optional<std::vector<CLAUSE>> answer_;
  std::optional<int> abort_cause_;
  bool no_memory_ = false;
  std::optional<std::string> error_;
};

bool Messages::word(const std::string& s, size_t& at, int& w) const {
  if (s.size() - at < sizeof w) return false;
  memcpy(&w, s.data() + at, sizeof w);
  at += sizeof w;
  return true;
}

void Messages::take(const char* data, size_t n) {
  pending_.append(data, n);
  size_t at = 0;
  for (;;) {
    size_t start = at;
    int kind = 0, size = 0;
    if (!word(pending_, at, kind) || !word(pending_, at, size) || size < 0 || pending_.size() - at < (size_t)size) {
      at = start;
      break;
    }
    decode(kind, pending_.substr(at, (size_t)size));
    at += (size_t)size;
  }
  pending_.erase(0, at);
}

void Messages::decode(int kind, const std::string& payload) {
  size_t at = 0;
  int n = 0;
  if (kind == kAbort && word(payload, at, n)) abort_cause_ = n;
  if (kind == kNoMemory) no_memory_ = true;
  if (kind == kError) error_ = payload;
  if (kind != kCubes || !word(payload, at, n)) return;
  std::vector<CLAUSE> cubes((size_t)std::max(n, 0));
  for (CLAUSE& c : cubes) {
    int size = 0;
    if (!word(payload, at, size) || size < 0) return;
    c.resize((size_t)size);
    for (int& l : c)
      if (!word(payload, at, l)) return;
  }
  answer_ = std::move(cubes);
}

std::vector<CLAUSE> Messages::result(bool exited_cleanly) {
  if (error_) throw std::logic_error(*error_);
  if (answer_) return std::move(*answer_);
  if (no_memory_) throw std::bad_alloc();
  if (abort_cause_ && exited_cleanly) throw BddAbort{(BddAbort::Cause)*abort_cause_};
  throw BddAbort{BddAbort::Cause::Nodes};
}

// Reads the messages until the child closes its end (true), or until must_stop holds (false).
bool read_watching(int fd, pid_t pid, const std::function<bool(double, bool)>& must_stop, Messages& messages) {
  clockid_t clock;
  bool has_clock = clock_getcpuclockid(pid, &clock) == 0;
  char buf[1 << 16];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kPollMs) > 0) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n == 0) return true;
      if (n > 0) messages.take(buf, (size_t)n);
      else if (errno != EINTR && errno != EAGAIN) return true;  // a broken pipe: judged by the messages
    }
    timespec ts{0, 0};
    double cpu = has_clock && clock_gettime(clock, &ts) == 0 ? (double)ts.tv_sec + (double)ts.tv_nsec / 1e9 : 0;
    if (must_stop(cpu, messages.answered())) return false;
  }
}

}  // namespace

std::vector<CLAUSE> cubes_in_child(const std::function<void(const Offer&)>& work,
                                   const std::function<bool(double, bool)>& must_stop, double& child_cpu) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw Fault(1, "", strprintf("cannot start the BDD process: %s\n", strerror(errno)));
  pid_t parent = getpid();
  pid_t pid;
  try {
    pid = fork_with_clean_kernel([&] { return must_stop(0, false); });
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
  Messages messages;
  bool ended;
  {
    PhasePause pause;  // the child's time is its own: this thread only waits for it
    ended = read_watching(fds[0], pid, must_stop, messages);
  }
  close(fds[0]);
  if (!ended) kill(pid, SIGKILL);
  int status = 0;
  rusage ru{};
  while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
  }
  child_cpu += cpu_seconds(ru);
  if (!ended && !messages.answered()) throw BddAbort{BddAbort::Cause::Stop};
  return messages.result(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
