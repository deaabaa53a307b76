// Faults inside the library arrive as a Fault exception with the texts the command line prints;
// a reader that throws one must not leave its stream open (a fuzzing harness that reads many
// inputs in one process would run out of file descriptors).
#include <gtest/gtest.h>

#include <filesystem>

#include "io/io.h"
#include "tests/test_util.h"

namespace {

size_t open_descriptors() {
  size_t n = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd"); it != std::filesystem::directory_iterator(); ++it) n++;
  return n;
}

struct ReaderFault {
  const char* text;  // of r.cnf
  std::string out, err;
};

TEST(Faults, FormulaReaderThrowsAndClosesItsStream) {
  TempDir dir;
  std::string path = dir.file("r.cnf");
  for (const ReaderFault& c : {ReaderFault{"x\n", "wrong format x\n\n", ""},
                               ReaderFault{"p cnf 1 1\n2 0\n", "", "variable number (2) exceeds the declared number of variables (1)\n"},
                               ReaderFault{"p cnf 1 1\n1 y 0\n", "", path + ", line 2: \"y\" is not an integer\n"},
                               ReaderFault{"", "eof is encountered\n", ""}}) {
    dir.write("r.cnf", c.text);
    size_t before = open_descriptors();
    DNF clauses;
    int nv = 0;
    try {
      read_dimacs1(fopen(path.c_str(), "r"), path.c_str(), clauses, nv);
      ADD_FAILURE() << "no fault for " << c.text;
    } catch (const Fault& f) {
      EXPECT_EQ(f.status(), 1) << c.text;
      EXPECT_EQ(f.out(), c.out) << c.text;
      EXPECT_EQ(f.err(), c.err) << c.text;
      // The message of the statistics: the standard-error text when there is one, without
      // its line ends at the end.
      std::string msg = (c.err.empty() ? c.out : c.err);
      while (msg.back() == '\n') msg.pop_back();
      EXPECT_EQ(f.what(), msg) << c.text;
    }
    EXPECT_EQ(open_descriptors(), before) << c.text;
  }
}

TEST(Faults, ListReaderThrowsAndClosesItsStream) {
  TempDir dir;
  std::string path = dir.write("r.txt", "1 a\n");
  size_t before = open_descriptors();
  CLAUSE numbers;
  try {
    read_numbers(path.c_str(), numbers);
    ADD_FAILURE() << "no fault";
  } catch (const Fault& f) {
    EXPECT_EQ(f.err(), path + ", line 1: unexpected character 'a'\n");
  }
  EXPECT_EQ(open_descriptors(), before);
  try {
    read_numbers(dir.file("gone.txt").c_str(), numbers);
    ADD_FAILURE() << "no fault";
  } catch (const Fault& f) {
    EXPECT_EQ(f.out(), "cannot open file " + dir.file("gone.txt") + "\n");
    EXPECT_EQ(f.err(), "cannot open " + dir.file("gone.txt") + ": No such file or directory\n");
  }
}

}  // namespace
