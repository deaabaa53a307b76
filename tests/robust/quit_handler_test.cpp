// A fault that leaves a reader through a quit handler that throws (as a fuzzing harness
// installs) must not leave the reader's stream open: over many inputs the harness would run
// out of file descriptors.
#include <gtest/gtest.h>

#include <filesystem>

#include "io/io.h"
#include "tests/test_util.h"

namespace {

struct Quit {
  int status;
};

[[noreturn]] void throw_quit(int status) { throw Quit{status}; }

size_t open_descriptors() {
  size_t n = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd"); it != std::filesystem::directory_iterator(); ++it) n++;
  return n;
}

class ThrowingQuit : public testing::Test {
 protected:
  void SetUp() override { set_quit_handler(throw_quit); }
  void TearDown() override { set_quit_handler(nullptr); }
  TempDir dir;
};

TEST_F(ThrowingQuit, FormulaReaderClosesItsStream) {
  for (const char* text : {"x\n", "p cnf 1 1\n2 0\n", "p cnf 1 1\n1 y 0\n"}) {
    std::string path = dir.write("r.cnf", text);
    size_t before = open_descriptors();
    DNF clauses;
    int nv = 0;
    EXPECT_THROW(read_dimacs1(fopen(path.c_str(), "r"), path.c_str(), clauses, nv), Quit) << text;
    EXPECT_EQ(open_descriptors(), before) << text;
  }
}

TEST_F(ThrowingQuit, ListReaderClosesItsStream) {
  std::string path = dir.write("r.txt", "1 a\n");
  size_t before = open_descriptors();
  CLAUSE numbers;
  EXPECT_THROW(read_numbers(path.c_str(), numbers), Quit);
  EXPECT_EQ(open_descriptors(), before);
}

}  // namespace
