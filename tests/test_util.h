// Helpers of the test suite: scratch directories, files, and running a program as a child.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/clauses.h"

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  // The path of name inside the directory.
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes text to name inside the directory and returns its path.
  std::string write(const std::string& name, const std::string& text) const;

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

struct RunResult {
  int status;      // the exit status, or 128 + the signal that ended the child
  std::string out;  // what it wrote on standard output
  std::string err;  // what it wrote on standard error
};

// Runs argv[0] with the arguments argv[1..] in the directory cwd (its standard input is
// /dev/null) and waits for it. before_exec, if given, runs in the child just before the
// program starts (to set a resource limit, say).
RunResult run_program(const std::vector<std::string>& argv, const std::string& cwd = ".",
                      const std::function<void()>& before_exec = nullptr);

// Runs body in a forked child whose standard output and error are captured (its standard
// input is /dev/null); the child's status is what body passes to exit, 0 if it
// returns.
RunResult run_in_child(const std::function<void()>& body);

// Runs the vorbix binary of this build with the given arguments in cwd.
RunResult run_vorbix(const std::vector<std::string>& args, const std::string& cwd = ".",
                     const std::function<void()>& before_exec = nullptr);

// A clause list (a DNF or a view of one) as text, each clause in brackets: [1 -2][][3].
template <typename Clauses>
std::string dnf_text(const Clauses& clauses) {
  std::string s;
  for (LITS cls : clauses) {
    s += "[";
    for (size_t i = 0; i < cls.size(); i++) {
      if (i) s += " ";
      s += std::to_string(cls[i]);
    }
    s += "]";
  }
  return s;
}

class Vorbix;

// Loads a record from the three files' texts (written to a scratch directory) and sets it up.
void load_problem(Vorbix& vx, const std::string& cnf, const std::string& free_vars,
                  const std::string& targets = "");

// The clauses of the pigeonhole formula of 12 pigeons and 11 holes over the variables from
// first_var on (132 of them), as CNF lines, each opened by prefix; count says how many.
// Unsatisfiable, and MiniSat and CaDiCaL take far longer than a minute to refute it.
std::string pigeonhole_clauses(int first_var, const std::string& prefix, int& count);

// Writes root.cnf, root.txt and root.clauses in dir.
void write_problem(const TempDir& dir, const std::string& root, const std::string& cnf,
                   const std::string& free_vars, const std::string& targets);
