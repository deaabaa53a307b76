// The number-list reader of root.txt and root.clauses.
#include <gtest/gtest.h>

#include "io/io.h"
#include "tests/test_util.h"

namespace {

// Tests how lists of integers separated by white space are read, at two levels. List rows call
// read_numbers directly: the text goes to a temporary file and is read back into a vector.
// ListFault rows and the single tests after them run the whole program on a small problem and
// compare its exit status and messages. Each test makes its own TempDir, so no test depends on
// files left by another.
struct List {
  // Becomes the last part of the test's name, so gtest needs it unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  std::string text;
  CLAUSE numbers;
};
void PrintTo(const List& row, std::ostream* os) { *os << row.name; }


class NumberLists : public testing::TestWithParam<List> {};

TEST_P(NumberLists, Read) {
  TempDir dir;
  std::string path = dir.write("n.txt", GetParam().text);
  CLAUSE numbers{99};  // the reader appends
  read_numbers(path.c_str(), numbers);
  CLAUSE expected{99};
  expected.insert(expected.end(), GetParam().numbers.begin(), GetParam().numbers.end());
  EXPECT_EQ(numbers, expected);
}

// StrtolTokens shows that a token counts up to its first unusable character: "1-2" gives 1, and a
// lone "-" gives 0. LongToken is a single token of 60002 characters that must not be split.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberLists,
    testing::Values(List{"TwoLines", "3 5\n7\n", {3, 5, 7}},
                    List{"RunsOfSeparatorsNoFinalLineEnd", "  12\n\n\n-4", {12, -4}},
                    List{"Empty", "", {}},
                    List{"SeparatorsOnly", "  \n \n\n", {}},
                    List{"StrtolTokens", "+5 007 1-2 -", {5, 7, 1, 0}},
                    List{"RepeatsKept", "2 2 2", {2, 2, 2}},
                    List{"TabsAndCarriageReturns", "1\t2\r\n3\r\n", {1, 2, 3}},
                    List{"LongToken", std::string(60000, '0') + "42", {42}},
                    List{"Extremes", "2147483647 -2147483647", {2147483647, -2147483647}}),
    [](const testing::TestParamInfo<List>& info) { return std::string(info.param.name); });

// Faults in a list file, through the binary: root.txt and root.clauses in turn.
struct ListFault {
  const char* name;
  std::string free_vars;
  std::string targets;
  std::string out;  // standard output, exactly
  std::string err;  // standard error, exactly
};
void PrintTo(const ListFault& row, std::ostream* os) { *os << row.name; }


// The plain tests below share this suite name without a clash, because the prefix makes the
// instantiated suite Table/ListFaults.
class ListFaults : public testing::TestWithParam<ListFault> {};

TEST_P(ListFaults, EndRunWithStatus1) {
  const ListFault& row = GetParam();
  TempDir dir;
  // The formula has no fault and declares 5 variables, which sets the range 1 to 5 that the free
  // variables are checked against.
  write_problem(dir, "r", "p cnf 5 2\n1 2 0\n-3 4 5 0\n", row.free_vars, row.targets);
  RunResult r = run_vorbix({"r", "q"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, row.out);
  EXPECT_EQ(r.err, row.err);
  EXPECT_FALSE(file_exists(dir.file("r.res.cnf")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListFaults,
    testing::Values(
        ListFault{"LetterInFreeVars", "1 2\n3 a\n", "0", "", "r.txt, line 2: unexpected character 'a'\n"},
        ListFault{"ControlCharInTargets", "1", "0\x01", "", "r.clauses, line 1: unexpected character 0x01\n"},
        ListFault{"CommaInTargets", "1", "0,1", "", "r.clauses, line 1: unexpected character ','\n"},
        ListFault{"TargetOutOfRange", "1", "\n99999999999\n", "",
                  "r.clauses, line 2: 99999999999 is outside the 32-bit integer range\n"},
        ListFault{"MostNegativeFreeVar", "-2147483648", "0", "",
                  "r.txt, line 1: -2147483648 is outside the 32-bit integer range\n"},
        ListFault{"FreeVarAboveCount", "1 6", "0", "", "r.txt: free variable 6 is outside the range 1 to 5\n"},
        ListFault{"FreeVarZero", "0", "0", "", "r.txt: free variable 0 is outside the range 1 to 5\n"},
        ListFault{"FreeVarNegative", "-2", "0", "", "r.txt: free variable -2 is outside the range 1 to 5\n"}),
    [](const testing::TestParamInfo<ListFault>& info) { return std::string(info.param.name); });

// Only r.clauses is left out, and this message is expected on standard output, unlike those in the
// table.
TEST(ListFaults, MissingListFile) {
  TempDir dir;
  dir.write("r.cnf", "p cnf 1 1\n1 0\n");
  dir.write("r.txt", "1\n");
  RunResult r = run_vorbix({"r"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "cannot open file r.clauses\n");
}

// With no variables the range would read "1 to 0", so this case has its own wording.
TEST(ListFaults, FreeVarWithoutVariables) {
  TempDir dir;
  write_problem(dir, "r", "p cnf 0 0\n", "1", "");
  RunResult r = run_vorbix({"r"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "r.txt: free variable 1, but the formula has no variables\n");
}

// An input fault wins over a bad option: the files are read before the options.
TEST(ListFaults, ReportedBeforeBadOption) {
  TempDir dir;
  write_problem(dir, "r", "p cnf 2 1\n1 0\n", "1", "x");
  RunResult r = run_vorbix({"r", "t0"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "r.clauses, line 1: unexpected character 'x'\n");
}

}  // namespace
