/*
 * Gives tests scratch directories, captured child processes and ready-made problems. A program run
 * goes through one fork, whose output lands in files of a scratch directory that the parent reads
 * after the child has ended. Problems are loaded from real files, so tests exercise the reader as
 * well as the set-up that must follow it.
 */
#include "tests/test_util.h"

#include "engine/record.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "vorbix-test-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Restores the owner's rights first, so that a directory a test made read-only can still be
  // emptied; the error_code forms keep file-system errors from throwing in a destructor.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& text) const {
  std::string p = file(name);
  // The unnamed stream is destroyed at the end of this statement, so the text is on file before
  // the path is returned.
  std::ofstream(p, std::ios::binary) << text;
  return p;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

RunResult run_in_child(const std::function<void()>& body) {
  TempDir io;
  std::string out_path = io.file("out"), err_path = io.file("err");
  // Text still buffered at the fork would be copied into the child and written again into its
  // captured output.
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    body();
    fflush(stdout);
    // Returning instead would run the child's copy of io's destructor and delete the captured
    // files before the parent reads them. _exit does not flush stdio, hence the fflush.
    _exit(0);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  RunResult r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  return r;
}

RunResult run_program(const std::vector<std::string>& argv, const std::string& cwd,
                      const std::function<void()>& before_exec) {
  return run_in_child([&] {
    // Status 126 means the directory change failed, 127 that execv did; a relative argv[0] is
    // looked up from cwd.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (before_exec) before_exec();
    execv(args[0], args.data());
    _exit(127);
  });
}

RunResult run_vorbix(const std::vector<std::string>& args, const std::string& cwd,
                     const std::function<void()>& before_exec) {
  std::vector<std::string> argv{VORBIX_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, cwd, before_exec);
}

std::string pigeonhole_clauses(int first_var, const std::string& prefix, int& count) {
  const int pigeons = 12, holes = 11;
  // Numbers are row by row: with first_var 1, pigeon 1 in hole 0 is 12 and the last variable is
  // 132.
  auto var = [&](int p, int h) { return std::to_string(first_var + p * holes + h); };
  std::string clauses;
  count = 0;
  for (int p = 0; p < pigeons; p++, count++) {
    clauses += prefix;
    for (int h = 0; h < holes; h++) clauses += var(p, h) + " ";
    clauses += "0\n";
  }
  // No two pigeons share a hole: 11 holes times 66 pairs, plus the 12 clauses above, makes count
  // 738.
  for (int h = 0; h < holes; h++)
    for (int p = 0; p < pigeons; p++)
      for (int q = p + 1; q < pigeons; q++, count++) clauses += prefix + "-" + var(p, h) + " -" + var(q, h) + " 0\n";
  return clauses;
}

void write_problem(const TempDir& dir, const std::string& root, const std::string& cnf,
                   const std::string& free_vars, const std::string& targets) {
  dir.write(root + ".cnf", cnf);
  dir.write(root + ".txt", free_vars);
  dir.write(root + ".clauses", targets);
}

void load_problem(Vorbix& vx, const std::string& cnf, const std::string& free_vars, const std::string& targets) {
  TempDir dir;
  write_problem(dir, "r", cnf, free_vars, targets);
  vx.read_input(dir.file("r").c_str());
  vx.init();
}
