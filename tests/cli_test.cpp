// The command line, run end to end through the binary.
#include <gtest/gtest.h>

#include "tests/test_util.h"

TEST(Cli, NoArgumentPrintsUsage) {
  RunResult r = run_vorbix({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "vorbix root ['e'num] ['t'val]\n"
            "'e'num   - terminate if the solution contains 'num' clauses or more \n"
            "'t'val   - sets the time limit (in seconds)\n");
}
