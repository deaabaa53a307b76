// Faults of the environment around a run: where the solution cannot be written, input files
// that are directories, empty, unreadable or gone, and CPU-time limits that hit mid-solve.
// Each ends with a message that names the file and the reason, the documented status, and
// never a "successful termination".
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "io/io.h"
#include "tests/test_util.h"

namespace {

namespace fs = std::filesystem;

// A problem with one removable and two unremovable boundary points and a one-clause solution.
const char kCnf[] = "p cnf 4 4\n3 1 0\n-3 2 0\n-1 4 0\n-2 -4 0\n";
const char kReport[] = "#removable boundary points 1\n#unremovable boundary points 2\ntotal time is ";

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

struct Fault {
  const char* name;
  std::function<void(const TempDir&)> make;  // spoils the written problem r.*
  std::string root;
  int status;
  std::string out;  // the whole standard output, or its end after the report (after_report)
  bool after_report;
  std::string err;
};

void make_dir(const TempDir& d, const char* name) {
  fs::remove(d.file(name));
  fs::create_directory(d.file(name));
}

void empty(const TempDir& d, const char* name) { d.write(name, ""); }

// Replaces name by a symbolic link to target (which may not exist).
void link_to(const TempDir& d, const char* name, const std::string& target) {
  fs::remove(d.file(name));
  fs::create_symlink(target, d.file(name));
}

const std::string kNoCnf = "m0ain, line 130\n";

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class EnvironmentFaults : public testing::TestWithParam<Fault> {};

TEST_P(EnvironmentFaults, MessageAndStatus) {
  const Fault& f = GetParam();
  TempDir dir;
  write_problem(dir, "r", kCnf, "1 2", "0 1");
  f.make(dir);
  RunResult r = run_vorbix({f.root}, dir.path());
  EXPECT_EQ(r.status, f.status);
  if (f.after_report) {
    EXPECT_EQ(r.out.rfind(kReport, 0), 0u) << r.out;
    EXPECT_TRUE(ends_with(r.out, f.out)) << r.out;
  } else {
    EXPECT_EQ(r.out, f.out);
  }
  EXPECT_EQ(r.err, f.err);
  EXPECT_EQ(r.out.find("successful termination"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EnvironmentFaults,
    testing::Values(
        // Where the solution goes: a directory there cannot be replaced, which the run finds
        // as it starts, before it solves anything.
        Fault{"ResultIsDirectory", [](const TempDir& d) { make_dir(d, "r.res.cnf"); }, "r", 1, "", false,
              "cannot remove r.res.cnf: Is a directory\n"},
        Fault{"InputsInMissingDirectory", [](const TempDir&) {}, "gone/r", 1, kNoCnf, false,
              "cannot open gone/r.cnf: No such file or directory\n"},
        // Inputs that are directories.
        Fault{"CnfIsDirectory", [](const TempDir& d) { make_dir(d, "r.cnf"); }, "r", 1, "", false,
              "cannot read r.cnf: Is a directory\n"},
        Fault{"TxtIsDirectory", [](const TempDir& d) { make_dir(d, "r.txt"); }, "r", 1, "", false,
              "cannot read r.txt: Is a directory\n"},
        Fault{"ClausesIsDirectory", [](const TempDir& d) { make_dir(d, "r.clauses"); }, "r", 1, "", false,
              "cannot read r.clauses: Is a directory\n"},
        // An empty formula (empty lists are valid, below).
        Fault{"CnfEmpty", [](const TempDir& d) { empty(d, "r.cnf"); }, "r", 1, "eof is encountered\n", false, ""},
        // Inputs that vanished: a link whose file is gone.
        Fault{"CnfVanished", [](const TempDir& d) { link_to(d, "r.cnf", "old.cnf"); }, "r", 1, kNoCnf, false,
              "cannot open r.cnf: No such file or directory\n"},
        Fault{"TxtVanished", [](const TempDir& d) { link_to(d, "r.txt", "old.txt"); }, "r", 1,
              "cannot open file r.txt\n", false, "cannot open r.txt: No such file or directory\n"},
        Fault{"ClausesVanished", [](const TempDir& d) { link_to(d, "r.clauses", "old.clauses"); }, "r", 1,
              "cannot open file r.clauses\n", false, "cannot open r.clauses: No such file or directory\n"}),
    [](const testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

// A link in place of root.res.cnf is replaced by the solution (as any older result is), and
// what it pointed to is left alone.
TEST(EnvironmentFaults, LinkInPlaceOfResultIsReplaced) {
  for (const char* target : {"/dev/full", "gone/r.res.cnf", "old.res.cnf"}) {
    TempDir dir;
    write_problem(dir, "r", kCnf, "1 2", "0 1");
    dir.write("old.res.cnf", "p cnf 4 0\n");
    link_to(dir, "r.res.cnf", target);
    RunResult r = run_vorbix({"r"}, dir.path());
    EXPECT_EQ(r.status, 0) << target;
    EXPECT_FALSE(fs::is_symlink(dir.file("r.res.cnf"))) << target;
    EXPECT_EQ(read_file(dir.file("r.res.cnf")).rfind("p cnf 4 1\n", 0), 0u) << target;
    EXPECT_EQ(read_file(dir.file("old.res.cnf")), "p cnf 4 0\n") << target;
  }
}

// Empty list files are no fault: no free variables, or no targets, and the run finishes.
TEST(EnvironmentFaults, EmptyListsAreValid) {
  for (const char* name : {"r.txt", "r.clauses"}) {
    TempDir dir;
    write_problem(dir, "r", kCnf, "1 2", "0 1");
    empty(dir, name);
    RunResult r = run_vorbix({"r"}, dir.path());
    EXPECT_EQ(r.status, 0) << name;
    EXPECT_TRUE(ends_with(r.out, "\nsuccessful termination\n")) << name << ": " << r.out;
    EXPECT_EQ(r.err, "") << name;
  }
}

// An unreadable input file (mode 000). Root reads it anyway, so as root the run goes without
// the two capabilities that override file permissions.
struct Locked {
  const char* name;  // the unreadable file
  const char* out;   // what the run prints on standard output
};

void PrintTo(const Locked& l, std::ostream* os) { *os << l.name; }

class Unreadable : public testing::TestWithParam<Locked> {};

TEST_P(Unreadable, NamesTheFileAndTheReason) {
  auto [name, out] = GetParam();
  TempDir dir;
  write_problem(dir, "r", kCnf, "1 2", "0 1");
  chmod(dir.file(name).c_str(), 0);
  std::vector<std::string> argv{VORBIX_BIN, "r"};
  if (geteuid() == 0) {
    std::vector<std::string> drop{"/usr/bin/setpriv", "--inh-caps=-all",
                                  "--bounding-set=-dac_override,-dac_read_search"};
    if (run_program({drop[0], drop[1], drop[2], "/bin/cat", dir.file(name)}).status == 0)
      GTEST_SKIP() << "cannot take the permission override away from root here";
    argv.insert(argv.begin(), drop.begin(), drop.end());
  }
  RunResult r = run_program(argv, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, out);
  EXPECT_EQ(r.err, std::string("cannot open ") + name + ": Permission denied\n");
}

INSTANTIATE_TEST_SUITE_P(Table, Unreadable,
                         testing::Values(Locked{"r.cnf", "m0ain, line 130\n"},
                                         Locked{"r.txt", "cannot open file r.txt\n"},
                                         Locked{"r.clauses", "cannot open file r.clauses\n"}),
                         [](const testing::TestParamInfo<Locked>& info) { return std::string(info.param.name).substr(2); });

// Standard output that takes nothing: the report is lost, so the run must not pass for a
// success, and standard error says why; a fault's own status stays as it was.
TEST(EnvironmentFaults, ReportOnFullDevice) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  for (const Case& c : {Case{{"r"}, 1}, Case{{}, 1}, Case{{"r", "x"}, 100}}) {
    TempDir dir;
    write_problem(dir, "r", kCnf, "1 2", "0 1");
    RunResult r = run_vorbix(c.args, dir.path(), [] { dup2(open("/dev/full", O_WRONLY), 1); });
    EXPECT_EQ(r.status, c.status) << c.args.size();
    EXPECT_EQ(r.err, "vorbix: cannot write standard output: No space left on device\n");
  }
}

// A file-size limit between the report's size and the solution's: the write fails and is
// reported like any other write fault, rather than the signal ending the run in the middle
// of the file. The formula is (y_i | x) for 60 free y_i with the target (-x), whose solution
// is the 60 units y_i, about 300 bytes.
TEST(EnvironmentFaults, ResultPastFileSizeLimit) {
  const int n = 60;
  std::string cnf = "p cnf " + std::to_string(n + 1) + " " + std::to_string(n + 1) + "\n", free_vars;
  for (int v = 1; v <= n; v++) {
    cnf += std::to_string(v) + " " + std::to_string(n + 1) + " 0\n";
    free_vars += std::to_string(v) + " ";
  }
  cnf += std::to_string(-(n + 1)) + " 0\n";
  TempDir dir;
  write_problem(dir, "r", cnf, free_vars, std::to_string(n));
  RunResult r = run_vorbix({"r"}, dir.path(), [] {
    rlimit fsize{200, 200};  // standard output is captured in a file too
    setrlimit(RLIMIT_FSIZE, &fsize);
  });
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(ends_with(r.out, "\ncannot write file r.res.cnf: File too large\n")) << r.out;
  EXPECT_EQ(r.out.find("successful termination"), std::string::npos);
}

}  // namespace
