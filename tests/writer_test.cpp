// The solution writer.
#include <gtest/gtest.h>

#include "io/io.h"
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

TEST(Writer, NoClauses) {
  TempDir dir;
  print_dnf(DNF(), dir.file("s.cnf").c_str(), 0);
  EXPECT_EQ(read_file(dir.file("s.cnf")), "p cnf 0 0\n");
}

TEST(Writer, FailuresEndWithStatus1) {
  TempDir dir;
  DNF one;
  one.push_back(CLAUSE{1});
  std::string missing_dir = dir.file("nodir/s.cnf");
  RunResult r = run_in_child([&] { print_dnf(one, missing_dir.c_str(), 1); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "cannot open file " + missing_dir + "\n");
  r = run_in_child([&] { print_dnf(one, "/dev/full", 1); });
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "cannot write file /dev/full: No space left on device\n");
}

}  // namespace
