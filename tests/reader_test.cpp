// The formula reader: what it stores, and how each fault in root.cnf ends a run.
#include <gtest/gtest.h>

#include <cstdio>

#include "io/io.h"
#include "tests/test_util.h"

namespace {

// Tests the DIMACS formula reader from both sides: what it stores for input it accepts, and how
// the program ends on input it refuses. Stored rows call read_dimacs1 in this process and compare
// the clauses, the variable count and the warnings. Fault rows run the binary instead, since there
// the exit status and the choice of output stream matter. The single tests add input that crosses
// a buffer boundary, a formula file that does not exist and a very long root name.
struct Stored {
  const char* name;
  std::string cnf;
  std::string clauses;  // as dnf_text gives them
  // The count the header declares, whether or not the clauses use that many variables.
  int num_vars;
  std::string err;  // what goes to standard error on the way
};
void PrintTo(const Stored& row, std::ostream* os) { *os << row.name; }


class ReaderStores : public testing::TestWithParam<Stored> {};

TEST_P(ReaderStores, Clauses) {
  const Stored& row = GetParam();
  TempDir dir;
  std::string path = dir.write("f.cnf", row.cnf);
  DNF clauses;
  // Starts at a value no row expects, so that HeaderOnly, which expects 0, shows that the reader
  // has set it.
  int num_vars = -1;
  // gtest allows one capture of standard error at a time, and GetCapturedStderr ends it. Nothing
  // may leave the test between the two calls.
  testing::internal::CaptureStderr();
  read_dimacs1(fopen(path.c_str(), "r"), path.c_str(), clauses, num_vars);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), row.err);
  EXPECT_EQ(dnf_text(clauses), row.clauses);
  EXPECT_EQ(num_vars, row.num_vars);
}

const std::string long_comment = "c" + std::string(20000, 'x') + "\n";

// The literals from..to (or from down to to) of variables step apart, as text.
std::string run_of(int from, int to, int step = 1) {
  // Counts up or down depending on the ends: run_of(5, 1, 2) gives "5 3 1 ". The step must be
  // positive, or the loop does not end. The final blank lets callers append the next literal
  // directly.
  std::string s;
  for (int v = from; from <= to ? v <= to : v >= to; v += from <= to ? step : -step) s += std::to_string(v) + " ";
  return s;
}

// A literal whose complement is already in the clause is reported and the clause dropped; the
// number printed is one more than the clauses stored so far, hence 4 after three. In "1 -1 -1"
// both -1 meet the stored 1, giving two reports. Dropped clauses do not count towards the declared
// number, so three clauses pass under "p cnf 2 2". After "%" the "0" must not become an empty
// clause. In LongClauseComplementThenMarksCleared, a mark left from 17 in the first clause would
// make -17 look like a complement and drop the second.
INSTANTIATE_TEST_SUITE_P(
    Table, ReaderStores,
    testing::Values(
        Stored{"TwoClausesAcrossLines", "p cnf 3 2\n1 -2 0 2\n3 0\n", "[1 -2][2 3]", 3, ""},
        Stored{"HeaderOnly", "p cnf 0 0\n", "", 0, ""},
        Stored{"TextAfterCountsIgnored", "p cnf 3 1 1 2 0\n", "", 3, ""},
        Stored{"LoneZeroIsEmptyClause", "p cnf 2 1\n0\n", "[]", 2, ""},
        Stored{"ComplementDropsClause", "p cnf 3 9\n1 0\n2 0\n3 0\n2 -3 -3 3 0\n1 2 0\n", "[1][2][3][1 2]", 3,
               "cube number 4 is empty!\n"},
        Stored{"EachComplementReported", "p cnf 1 5\n1 -1 -1 0\n", "", 1,
               "cube number 1 is empty!\ncube number 1 is empty!\n"},
        Stored{"RepeatSkipped", "p cnf 2 1\n1 2 1 0\n", "[1 2]", 2, ""},
        Stored{"DroppedClauseNotCounted", "p cnf 2 2\n1 0\n1 -1 0\n2 0\n", "[1][2]", 2, "cube number 2 is empty!\n"},
        Stored{"FewerClausesThanDeclared", "p cnf 2 5\n1 0\n", "[1]", 2, ""},
        Stored{"CarriageReturns", "c x\r\np cnf 2 1\r\n1 -2 0\r\n", "[1 -2]", 2, ""},
        Stored{"LongCommentBeforeHeader", long_comment + "p cnf 1 1\n1 0\n", "[1]", 1, ""},
        Stored{"CommentLinesAfterHeader", "p cnf 2 2\nc mid\n1 0\n \tc indented\n2 0\nc end", "[1][2]", 2, ""},
        Stored{"CommentInsideClause", "p cnf 2 1\n1\nc note\n2 0\n", "[1 2]", 2, ""},
        Stored{"PercentEndsClauseList", "p cnf 2 1\n1 2 0\n%\n0\n", "[1 2]", 2, ""},
        Stored{"SignedLiterals", "p cnf 3 1\n+3 -2 0\n", "[3 -2]", 3, ""},
        Stored{"HeaderBlanksOptional", "pcnf3 1\n3 0\n", "[3]", 3, ""},
        Stored{"VariablesAboveLookupTable", "p cnf 2147483647 2\n2000000000 -2000000000 0\n2000000000 2000000000 5 0\n",
               "[2000000000 5]", 2147483647, "cube number 1 is empty!\n"},
        // Long clauses: literals found through the variable marks, which the next clause
        // must not see.
        Stored{"LongClauseRepeatsSkipped", "p cnf 2000000000 1\n" + run_of(1, 17) + "2000000000 9 17 2000000000 1 0\n",
               "[" + run_of(1, 17) + "2000000000]", 2000000000, ""},
        Stored{"LongClauseComplementThenMarksCleared",
               "p cnf 200 2\n" + run_of(1, 17) + "-3 0\n" + run_of(101, 116) + "-17 0\n", "[" + run_of(101, 116) + "-17]", 200,
               "cube number 1 is empty!\n"},
        Stored{"LargestLiteral", "p cnf 2147483647 1\n-2147483647 0\n", "[-2147483647]", 2147483647, ""}),
    [](const testing::TestParamInfo<Stored>& info) { return std::string(info.param.name); });

// The reader's buffer holds 1 MiB: with a comment of each length from 0 to one line's width
// in front, some literal or line end of these clauses lies across the first buffer boundary
// at each of its positions.
TEST(ReaderStores, ClausesAcrossBufferBoundary) {
  const std::string line = "1234567 -89 0\n";
  // A line has 14 bytes, so n is 1048576 / 14 + 10 = 74908 and the body takes 1048712 bytes, just
  // over 1 MiB.
  const int n = (1 << 20) / (int)line.size() + 10;
  std::string body;
  for (int i = 0; i < n; i++) body += line;
  // Each further pad byte shifts the body by one, so pads 0 to 14 put the boundary at all 14
  // offsets within a line.
  for (size_t pad = 0; pad <= line.size(); pad++) {
    TempDir dir;
    // The header must declare at least n clauses and variable 1234567, or the reader would refuse
    // the file.
    std::string path = dir.write("f.cnf", "c" + std::string(pad, 'x') + "\np cnf 1234567 " + std::to_string(n) + "\n" + body);
    DNF clauses;
    int num_vars = 0;
    read_dimacs1(fopen(path.c_str(), "r"), path.c_str(), clauses, num_vars);
    // ASSERT rather than EXPECT ends the test at the first difference, instead of printing up to
    // 74908 of them for each pad.
    ASSERT_EQ(clauses.size(), (size_t)n) << "pad " << pad;
    for (LITS cls : clauses)
      ASSERT_EQ(CLAUSE(cls.begin(), cls.end()), (CLAUSE{1234567, -89})) << "pad " << pad;
  }
}

// A fault in root.cnf, seen through the binary: the message, the stream, the status, and no
// later stage (no report, no solution file).
struct Fault {
  const char* name;
  std::string cnf;
  std::string out;  // standard output, exactly
  std::string err;  // a part of standard error ("" : standard error is empty)
};
void PrintTo(const Fault& row, std::ostream* os) { *os << row.name; }


class ReaderFaults : public testing::TestWithParam<Fault> {};

TEST_P(ReaderFaults, EndRunWithStatus1) {
  const Fault& row = GetParam();
  TempDir dir;
  write_problem(dir, "r", row.cnf, "", "0\n");
  RunResult r = run_vorbix({"r", "q"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, row.out);
  // Empty needs its own branch: find("") succeeds on any string, so the search below would let an
  // unexpected message pass.
  if (row.err.empty())
    EXPECT_EQ(r.err, "");
  else
    EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
  EXPECT_FALSE(file_exists(dir.file("r.res.cnf")));
}

// Faults found before or in the header line mostly go to standard output, with the offending line
// echoed and a line end added; that is why most texts end in two and NoLineEndAfterBadHeader in
// one. Numbers out of range and faults in the clauses go to standard error. Empty and comment
// lines count in line numbers, as SignInside and CountTooLarge show. Unlike the number lists,
// "1-2" is refused here, not read as 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ReaderFaults,
    testing::Values(
        Fault{"EmptyFile", "", "eof is encountered\n", ""},
        Fault{"CommentsOnly", "c one\nc two\n", "eof is encountered\n", ""},
        Fault{"EmptyLineBeforeHeader", "\np cnf 1 1\n1 0\n", "wrong format \n\n", ""},
        Fault{"BlankBeforeHeader", " p cnf 1 1\n1 0\n", "wrong format  p cnf 1 1\n\n", ""},
        Fault{"OtherLineBeforeHeader", "1 2 0\n", "wrong format 1 2 0\n\n", ""},
        Fault{"OneCount", "p cnf 3\n1 0\n", "wrong format p cnf 3\n\n", ""},
        Fault{"NotCnf", "p dnf 3 1\n", "wrong format p dnf 3 1\n\n", ""},
        Fault{"NegativeCount", "p cnf -1 2\n", "wrong format p cnf -1 2\n\n", ""},
        Fault{"NoLineEndAfterBadHeader", "p cnf x", "wrong format p cnf x\n", ""},
        Fault{"VariableAboveDeclared", "p cnf 5 1\n-7 0\n", "",
              "variable number (7) exceeds the declared number of variables (5)\n"},
        Fault{"MoreClausesThanDeclared", "p cnf 2 1\n1 0\n2 0\n", "",
              "the seen number of cubes (2) exceeds the declared number of cubes (1)\n"},
        Fault{"LastClauseNotEnded", "p cnf 2 2\n1 0\n2\n", "", "r.cnf: the last clause is not ended by 0"},
        Fault{"ClauseOpenAtPercent", "p cnf 2 2\n1 %\n0\n", "", "r.cnf: the last clause is not ended by 0"},
        Fault{"Letter", "p cnf 2 1\n1 x 0\n", "", "r.cnf, line 2: \"x\" is not an integer"},
        Fault{"CommentNotAtLineStart", "p cnf 2 1\n1 0 c late\n", "", "r.cnf, line 2: \"c\" is not an integer"},
        Fault{"SecondHeader", "p cnf 2 1\n1 0\np cnf 2 1\n", "", "r.cnf, line 3: \"p\" is not an integer"},
        Fault{"SignInside", "p cnf 2 1\n\n1-2 0\n", "", "r.cnf, line 3: \"1-2\" is not an integer"},
        Fault{"LoneSign", "p cnf 2 1\n- 0\n", "", "r.cnf, line 2: \"-\" is not an integer"},
        Fault{"LiteralTooLarge", "p cnf 2 1\n1 2147483648 0\n", "", "r.cnf, line 2: 2147483648 is outside"},
        Fault{"MostNegativeInt", "p cnf 2 1\n-2147483648 0\n", "", "r.cnf, line 2: -2147483648 is outside"},
        Fault{"CountTooLarge", "c\np cnf 4294967296 1\n", "", "r.cnf, line 2: 4294967296 is outside"}),
    [](const testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// Standard output gets only a fixed text; the file name and the system's reason are on standard
// error.
TEST(ReaderFaults, MissingFormulaNamesFileOnStandardError) {
  TempDir dir;
  RunResult r = run_vorbix({"absent", "t0"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "m0ain, line 130\n");
  EXPECT_EQ(r.err, "cannot open absent.cnf: No such file or directory\n");
}

// The longest name here, root plus ".res.cnf", has 208 characters, which fits the usual limit of
// 255 for a file name. The target list is empty, so the solution has a header and no clauses.
TEST(ReaderFaults, LongRootName) {
  TempDir dir;
  std::string root(200, 'r');
  write_problem(dir, root, "p cnf 1 1\n1 0\n", "1\n", "\n");
  RunResult r = run_vorbix({root}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(read_file(dir.file(root + ".res.cnf")), "p cnf 1 0\n");
}

}  // namespace
