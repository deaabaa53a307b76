// Starting, watching and killing the child processes of a pool.
#include "tools/props/children.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

#include "core/cpu_time.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Running {
  Command command;
  Clock::time_point start;
};

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }


// Starts the command in a process group of its own, standard input /dev/null. Returns its pid,
// or -1 with the reason in message.
pid_t start(const Command& c, std::string& message) {
  std::vector<char*> argv;
  for (const std::string& a : c.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int out = open(c.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    message = "cannot write " + c.output + ": " + strerror(errno);
    return -1;
  }
  int report[2];  // the child writes the errno of a failed exec here; closed on success
  if (pipe2(report, O_CLOEXEC) != 0) {
    message = std::string("cannot run ") + c.argv[0] + ": " + strerror(errno);
    close(out);
    return -1;
  }
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    int in = open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    if (c.cpu_limit > 0) {
      rlimit lim{(rlim_t)c.cpu_limit + 1, (rlim_t)c.cpu_limit + 6};
      setrlimit(RLIMIT_CPU, &lim);
    }
    if (!c.cwd.empty() && chdir(c.cwd.c_str()) != 0) {
      int e = errno;
      (void)!write(report[1], &e, sizeof e);
      _exit(127);
    }
    execvp(argv[0], argv.data());
    int e = errno;
    (void)!write(report[1], &e, sizeof e);
    _exit(127);
  }
  int fork_errno = errno;
  close(report[1]);
  close(out);
  if (pid < 0) {
    close(report[0]);
    message = std::string("cannot run ") + c.argv[0] + ": " + strerror(fork_errno);
    return -1;
  }
  setpgid(pid, pid);  // also here, so that a kill right after the fork reaches the group
  int exec_errno = 0;
  ssize_t got;
  while ((got = read(report[0], &exec_errno, sizeof exec_errno)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got > 0) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    message = std::string("cannot run ") + c.argv[0] + ": " + strerror(exec_errno);
    return -1;
  }
  return pid;
}

}  // namespace

void ChildPool::add(Command c, bool front) {
  if (front)
    queue_.push_front(std::move(c));
  else
    queue_.push_back(std::move(c));
}

void ChildPool::run(const std::atomic<bool>& stop, const std::function<void(const Command&, const Outcome&)>& done,
                    const std::function<void()>& tick) {
  std::map<pid_t, Running> running;
  std::map<pid_t, bool> past_deadline;  // killed at their deadline, not yet reaped
  while (!stop && (!queue_.empty() || !running.empty())) {
    while (!stop && (int)running.size() < jobs_ && !queue_.empty()) {
      Command c = std::move(queue_.front());
      queue_.pop_front();
      Outcome o;
      pid_t pid = start(c, o.message);
      if (pid < 0) {
        done(c, o);
        continue;
      }
      running[pid] = {std::move(c), Clock::now()};
    }
    // Reap the children that ended (only the pool's own: the caller may have others), then
    // kill those past their deadline.
    int status;
    rusage ru;
    std::vector<std::pair<Command, Outcome>> finished;
    std::vector<pid_t> ended;
    for (auto& [p, r] : running) {
      // Seen ended but not yet reaped, so that its group id cannot be another's when the
      // rest of its group is killed.
      siginfo_t info{};
      if (waitid(P_PID, p, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != p) continue;
      kill(-p, SIGKILL);  // whatever the child left running in its group
      while (wait4(p, &status, 0, &ru) < 0 && errno == EINTR) {
      }
      Outcome o;
      o.cpu_time = cpu_seconds(ru);
      o.wall_time = seconds_since(r.start);
      if (past_deadline.count(p))
        o.end = Outcome::End::Deadline;
      else if (WIFEXITED(status))
        o.end = Outcome::End::Exited, o.status = WEXITSTATUS(status);
      else
        o.end = Outcome::End::Signalled, o.status = WTERMSIG(status);
      finished.push_back({std::move(r.command), o});
      ended.push_back(p);
    }
    for (pid_t p : ended) running.erase(p), past_deadline.erase(p);
    for (auto& [c, o] : finished) done(c, o);
    bool reaped = !finished.empty();
    finished.clear();
    for (auto& [p, r] : running)
      if (r.command.deadline > 0 && seconds_since(r.start) > r.command.deadline && !past_deadline.count(p)) {
        past_deadline[p] = true;
        kill(-p, SIGKILL);
      }
    if (tick) tick();
    if (!reaped && !running.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (auto& [p, r] : running) {
    kill(-p, SIGKILL);
    rusage ru;
    int status;
    while (wait4(p, &status, 0, &ru) < 0 && errno == EINTR) {
    }
    Outcome o;
    o.end = Outcome::End::Stopped;
    o.cpu_time = cpu_seconds(ru);
    o.wall_time = seconds_since(r.start);
    done(r.command, o);
  }
  while (!queue_.empty()) {
    Command c = std::move(queue_.front());
    queue_.pop_front();
    done(c, Outcome{});
  }
}
