// Commands run as child processes, a few at a time: each from an argument vector (never a
// shell), in a process group of its own (so that Ctrl-C on the terminal reaches only the
// caller, which decides what to stop), its output to files, and killed at its deadline.
//
//   ChildPool pool(4);
//   pool.add({{"/usr/bin/vorbix", "dir/r0", "t60"}, "dir/r0.out", 130.0, 0});
//   pool.run(stop, [&](const Command& c, const Outcome& o) { ... pool.add(...) ... });
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <string>
#include <vector>

struct Command {
  std::vector<std::string> argv;  // argv[0] a path, or a name looked up on PATH
  std::string output;             // standard output and standard error go here
  std::string cwd;                // the folder it runs in ("": the caller's)
  double deadline = 0;            // wall seconds after which the child is killed (0: none)
  int tag = 0;                    // the caller's, handed back with the outcome
  double cpu_limit = 0;           // CPU seconds at which the system sends SIGXCPU (0: none),
                                  // SIGKILL 5 s later
};

struct Outcome {
  enum class End { Exited, Signalled, Deadline, Stopped, NotStarted };
  End end = End::NotStarted;
  int status = 0;       // the exit status, or the signal
  double cpu_time = 0;  // user and system CPU seconds of the child and the children it waited for
  double wall_time = 0;
  std::string message;  // why it did not start
};

class ChildPool {
 public:
  explicit ChildPool(int jobs) : jobs_(jobs < 1 ? 1 : jobs) {}
  // Queues a command; front puts it before the others (a step that follows one just done).
  void add(Command c, bool front = false);
  // Runs the queued commands, at most jobs at a time, calling done for each as it ends (done
  // may add more), until none is left or stop becomes true: then the running children are
  // killed and reported Stopped, and the queued ones NotStarted. Also calls tick every 20 ms or
  // so, when given.
  void run(const std::atomic<bool>& stop, const std::function<void(const Command&, const Outcome&)>& done,
           const std::function<void()>& tick = nullptr);

 private:
  int jobs_;
  std::deque<Command> queue_;
};
