// The solution writer and the problem writer.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "io/io.h"
#include "io/problem.h"
#include "tests/test_util.h"

namespace {

TEST(Writer, ClausesAndHeader) {
  TempDir dir;
  std::string path = dir.write("s.cnf", "old content that must go\n\n\n\n");
  DNF clauses;
  clauses.push_back(CLAUSE{1, -2});
  clauses.push_back(CLAUSE{});
  clauses.push_back(CLAUSE{3});
  clauses.push_back(CLAUSE{-4});
  print_dnf(clauses, path.c_str(), 5);
  EXPECT_EQ(read_file(path), "p cnf 5 4\n1 -2 0\n0\n3 0\n-4 0\n");
}

// A problem written as its three files reads back as it was, clause indices and all; the
// comment opens the formula's file.
TEST(Writer, ProblemRoundTrip) {
  TempDir dir;
  Problem p = problem_from_clauses({{1, -2, 1}, {}, {3, 2}}, {2, 3}, {2, 0, 5}, 4);
  write_problem(dir.file("r"), p, "made by a test");
  EXPECT_EQ(read_file(dir.file("r.cnf")), "c made by a test\np cnf 4 3\n1 -2 0\n0\n3 2 0\n");
  EXPECT_EQ(read_file(dir.file("r.txt")), "2 3\n");
  EXPECT_EQ(read_file(dir.file("r.clauses")), "2 0 5\n");
  Problem q = read_problem(dir.file("r"));
  EXPECT_EQ(q.num_vars, 4);
  EXPECT_EQ(dnf_text(q.clauses), "[1 -2][][3 2]");
  EXPECT_EQ(q.free_vars, (CLAUSE{2, 3}));
  EXPECT_EQ(q.targets, (CLAUSE{2, 0, 5}));
}

TEST(Writer, NoClauses) {
  TempDir dir;
  print_dnf(DNF(), dir.file("s.cnf").c_str(), 0);
  EXPECT_EQ(read_file(dir.file("s.cnf")), "p cnf 0 0\n");
}

// A failure throws the writer's message and leaves the old file as it was, with no temporary
// file behind.
TEST(Writer, FailuresLeaveTheOldFile) {
  TempDir dir;
  DNF one;
  one.push_back(CLAUSE{1});
  std::string missing_dir = dir.file("nodir/s.cnf");
  try {
    print_dnf(one, missing_dir.c_str(), 1);
    ADD_FAILURE() << "no fault";
  } catch (const Fault& f) {
    EXPECT_EQ(f.status(), 1);
    EXPECT_EQ(f.out(), "cannot open file " + missing_dir + "\n");
    EXPECT_EQ(f.err(), "cannot open " + missing_dir + ": No such file or directory\n");
  }
  // Past a file-size limit (in a child, which the limit must not outlive) the write fails.
  std::string path = dir.write("s.cnf", "p cnf 1 0\n");
  DNF many;
  for (int i = 0; i < 1000; i++) many.push_back(CLAUSE{1, -2, 3});
  RunResult r = run_in_child([&] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit fsize{100, 100};
    setrlimit(RLIMIT_FSIZE, &fsize);
    try {
      print_dnf(many, path.c_str(), 3);
    } catch (const Fault& f) {
      print_fault(f);
      exit(f.status());
    }
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "cannot write file " + path + ": File too large\n");
  EXPECT_EQ(read_file(path), "p cnf 1 0\n");
  size_t files = 0;
  for (auto it = std::filesystem::directory_iterator(dir.path()); it != std::filesystem::directory_iterator(); ++it) files++;
  EXPECT_EQ(files, 1u);
}

// The new file gets the permissions a plain fopen would give it, not the temporary file's 0600.
TEST(Writer, UsualPermissions) {
  TempDir dir;
  mode_t mask = umask(022);
  print_dnf(DNF(), dir.file("s.cnf").c_str(), 0);
  umask(mask);
  EXPECT_EQ(std::filesystem::status(dir.file("s.cnf")).permissions(),
            std::filesystem::perms(0644));
}

}  // namespace
