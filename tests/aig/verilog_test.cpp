// Verilog designs through yosys: the registers' names and reset values, the whole flow on a
// small design, hostile file and module names, the FIFO example's bug hunt, and the message
// for each design that cannot be read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>

#include "tests/aig/case_name.h"
#include "tests/aig/flow_util.h"

namespace {

const std::string kData = AIG_DATA_DIR;

// The names in a map file, one per line after the comment: "latch 0 c[0]" and so on.
std::vector<std::string> map_entries(const std::string& path) {
  std::vector<std::string> out;
  for (const std::string& line : lines(read_file(path)))
    if (line.rfind("c ", 0) != 0) out.push_back(line.substr(line.find(' ') + 1));
  return out;
}

// The entries of a folder.
size_t entries_in(const std::string& dir) {
  size_t n = 0;
  for (auto it = std::filesystem::directory_iterator(dir); it != std::filesystem::directory_iterator(); ++it) n++;
  return n;
}

// In the child: yosys's temporary folders go under dir.
std::function<void()> tmpdir_in(const std::string& dir) {
  return [dir] { setenv("TMPDIR", dir.c_str(), 1); };
}

// counter.v by hand: one step from a state "c[0] c[1] on last" (one character each).
std::string counter_step(const std::string& s, bool en) {
  int c = (s[0] - '0') + 2 * (s[1] - '0');
  bool on = s[2] == '1' && c != 2;
  if (en) c = c == 2 ? 0 : (c + 1) % 4;
  return std::string{char('0' + c % 2), char('0' + c / 2), on ? '1' : '0', en ? '1' : '0'};
}

// The states that k steps of counter.v reach from the given ones.
std::set<std::string> counter_reach(std::set<std::string> states, int k) {
  for (int i = 0; i < k; i++) {
    std::set<std::string> next;
    for (const std::string& s : states)
      for (bool en : {false, true}) next.insert(counter_step(s, en));
    states = next;
  }
  return states;
}

const std::vector<std::string> kCounterLatches{"c[0]", "c[1]", "on", "last"};

TEST(Verilog, RegistersNamedBitByBitResetFromInitialValues) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("tmp"));
  const std::string design = kData + "/counter.v";
  RunResult b = run_aig({"p", design, "--top", "counter", "--frames", "2"}, dir.path(), tmpdir_in(dir.file("tmp")));
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(lines(b.out).at(0), design + ": 2 inputs, 4 latches, 3 outputs; 2 frames");
  // c also drives the output value; the register's own name wins.
  EXPECT_EQ(map_entries(dir.file("p.map")),
            (std::vector<std::string>{"latch 0 c[0]", "latch 1 c[1]", "latch 2 on", "latch 3 last"}));
  EXPECT_EQ(entries_in(dir.file("tmp")), 0u) << "yosys's folder is removed";
  // last has no initial value, so no reset clause: three targets.
  std::istringstream targets(read_file(dir.file("p.clauses")));
  EXPECT_EQ(std::distance(std::istream_iterator<int>(targets), std::istream_iterator<int>()), 3);
  RunResult no_reset = run_aig({"q", design, "--frames", "2", "--latches", "last"}, dir.path());
  EXPECT_EQ(no_reset.status, 1);
  EXPECT_NE(no_reset.err.find("latch 'last' is uninitialised"), std::string::npos) << no_reset.err;

  ASSERT_EQ(run_vorbix({"p"}, dir.path()).status, 0);
  EXPECT_EQ(run_program({VORBIX_CHECK_BIN, "p"}, dir.path()).out, "verified\n");
  RunResult e = run_aig({"--explain", "p"}, dir.path());
  ASSERT_EQ(e.status, 0) << e.err;
  std::vector<std::string> props = lines(e.out);
  props.pop_back();
  // Among the states that two steps reach from anywhere, the properties allow exactly those
  // that two steps reach from reset (c = 00, on = 1, last either).
  std::set<std::string> allowed = allowed_states(props, kCounterLatches);
  std::set<std::string> from_reset = counter_reach({"0010", "0011"}, 2);
  EXPECT_EQ(from_reset, (std::set<std::string>{"0010", "1010", "1011", "0111"}));
  for (const std::string& s : counter_reach(all_but(4, {}), 2))
    EXPECT_EQ(allowed.count(s), from_reset.count(s)) << s << "\n" << e.out;

  RunResult ind = run_aig({"--inductive", "p", design, "--top", "counter"}, dir.path());
  ASSERT_EQ(ind.status, 0) << ind.err;
  EXPECT_EQ(lines(ind.out).size(), props.size() + 1) << ind.out;
}

// SystemVerilog (.sv) goes to yosys's SystemVerilog reader; yosys picks the top module.
TEST(Verilog, SystemVerilogDesign) {
  TempDir dir;
  dir.write("t.sv",
            "module t(input logic clk, input logic d, output logic q);\n"
            "  logic [2:1] r = 2'b10;\n"
            "  always_ff @(posedge clk) r <= {r[1], d};\n"
            "  assign q = r[2];\n"
            "endmodule\n");
  RunResult b = run_aig({"p", "t.sv", "--frames", "1"}, dir.path());
  ASSERT_EQ(b.status, 0) << b.err;
  std::vector<std::string> names = map_entries(dir.file("p.map"));
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), (std::set<std::string>{"latch 0 r[2]", "latch 1 r[1]"}));
  ASSERT_EQ(run_vorbix({"p"}, dir.path()).status, 0);
  std::vector<std::string> props = lines(run_aig({"--explain", "p"}, dir.path()).out);
  props.pop_back();
  // From r[2] r[1] = 10 one step reaches r[2] = 0, r[1] = d.
  EXPECT_EQ(allowed_states(props, {"r[1]", "r[2]"}), (std::set<std::string>{"00", "10"}));
}

// The file name reaches yosys as an argument, so shell and yosys commands in it are data; a
// module name must be a plain identifier.
TEST(Verilog, HostileFileAndModuleNamesRunNothing) {
  TempDir dir;
  const std::string hostile = "-x; !touch pwned; $(touch pwned) `touch pwned`.v";
  dir.write(hostile, read_file(kData + "/counter.v"));
  RunResult b = run_aig({"p", hostile, "--frames", "1"}, dir.path());
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(map_entries(dir.file("p.map")).size(), 4u);
  for (const std::string top : {"counter; !touch pwned", "counter\n!touch pwned", "-h"}) {
    RunResult t = run_aig({"q", hostile, "--top", top, "--frames", "1"}, dir.path());
    EXPECT_EQ(t.status, 1);
    EXPECT_NE(t.err.find("--top wants a module name"), std::string::npos) << t.err;
    EXPECT_FALSE(file_exists(dir.file("q.cnf")));
  }
  EXPECT_FALSE(file_exists(dir.file("pwned")));
}

struct BadDesign {
  const char* what;
  std::string text;                 // written to d.v ("" leaves it out)
  std::vector<std::string> extra;   // more arguments
  std::vector<std::string> says;    // parts of the message
  bool no_yosys = false;            // run with a PATH where yosys is not
};
void PrintTo(const BadDesign& c, std::ostream* os) { *os << c.what; }

class VerilogErrors : public testing::TestWithParam<BadDesign> {};

// Each fails with status 1 and its message, and leaves neither problem files nor yosys's
// temporary folder behind.
TEST_P(VerilogErrors, ClearMessageAndNothingLeft) {
  const BadDesign& c = GetParam();
  TempDir dir;
  std::filesystem::create_directory(dir.file("tmp"));
  if (!c.text.empty()) dir.write("d.v", c.text);
  std::vector<std::string> args{"p", "d.v", "--frames", "2"};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  std::string tmp = dir.file("tmp");
  bool no_yosys = c.no_yosys;
  RunResult r = run_aig(args, dir.path(), [tmp, no_yosys] {
    setenv("TMPDIR", tmp.c_str(), 1);
    if (no_yosys) setenv("PATH", "/nonexistent", 1);
  });
  EXPECT_EQ(r.status, 1);
  for (const std::string& part : c.says) EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
  for (const char* ext : {".cnf", ".txt", ".clauses", ".map"}) EXPECT_FALSE(file_exists(dir.file(std::string("p") + ext)));
  EXPECT_EQ(entries_in(dir.file("tmp")), 0u);
}

const std::string kCounter = read_file(kData + "/counter.v");

const BadDesign kBadDesigns[] = {
    {"syntax error",
     "module m(input clk, output q);\n  reg r = 0\n  always @(posedge clk) r <= ~r;\nendmodule\n",
     {},
     {"vorbix-aig: d.v: cannot turn the design into an and-inverter graph: yosys rejected it", "syntax error"}},
    {"missing top", kCounter, {"--top", "nothere"}, {"yosys rejected it", "nothere", "not found"}},
    {"no registers",
     "module m(input a, input b, output y);\n  assign y = a ^ b;\nendmodule\n",
     {},
     {"vorbix-aig: d.v: the design has no registers, so its states have no properties"}},
    {"combinational loop",
     "module m(input clk, input a, output y);\n  wire b, c;\n  assign b = a & c;\n  assign c = ~b;\n"
     "  reg r = 0;\n  always @(posedge clk) r <= c;\n  assign y = r;\nendmodule\n",
     {},
     {"yosys rejected it", "found logic loop"}},
    {"memory too large to flatten",
     "module m(input clk, input we, input [19:0] a, input d, output reg q = 0);\n"
     "  reg mem [0:(1<<20)-1];\n"
     "  always @(posedge clk) begin if (we) mem[a] <= d; q <= mem[a]; end\nendmodule\n",
     {},
     {"a memory of more than 65536 words"}},
    {"top not an identifier", kCounter, {"--top", "counter; shell"}, {"--top wants a module name"}},
    {"missing file", "", {}, {"vorbix-aig: d.v: cannot open"}},
    {"yosys not installed", kCounter, {}, {"cannot run yosys", "not on PATH", "scripts/install-packages"}, true},
};

INSTANTIATE_TEST_SUITE_P(Table, VerilogErrors, testing::ValuesIn(kBadDesigns), case_name<BadDesign>);

TEST(Verilog, TopNamesAVerilogDesignOnly) {
  TempDir dir;
  RunResult r = run_aig({"p", kData + "/counter.aag", "--top", "counter", "--frames", "1"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--top names the top module of a Verilog design"), std::string::npos) << r.err;
  EXPECT_FALSE(file_exists(dir.file("p.cnf")));
}

// What the README shows after "$ COMMAND" in an indented block: the lines up to the next
// "$ " line or the end of the block, without their indentation.
std::string readme_output(const std::string& command) {
  std::string readme = read_file(std::string(EXAMPLES_DIR) + "/../README.md");
  size_t at = readme.find("    $ " + command + "\n");
  if (at == std::string::npos) return "(no '$ " + command + "' in README.md)";
  std::string out;
  std::istringstream in(readme.substr(readme.find('\n', at) + 1));
  for (std::string line; std::getline(in, line) && line.rfind("    ", 0) == 0 && line.rfind("    $ ", 0) != 0;)
    out += line.substr(4) + "\n";
  return out;
}

// The README's worked example: on fifo.v the script shows the unwanted property and ABC
// proves it; on fifo_fixed.v the property is gone. The README shows both outputs as they are.
TEST(Verilog, FifoExampleFindsTheBug) {
  const std::string run = std::string(EXAMPLES_DIR) + "/fifo/run";
  auto in_build = [] { setenv("VORBIX_BIN_DIR", BUILD_DIR, 1); };
  RunResult bug = run_program({run}, ".", in_build);
  ASSERT_EQ(bug.status, 0) << bug.out << bug.err;
  EXPECT_NE(bug.out.find("vorbix-check: verified"), std::string::npos) << bug.out;
  EXPECT_NE(bug.out.find("== unwanted property: count[0] | count[1] | !count[2]\n"), std::string::npos) << bug.out;
  EXPECT_NE(bug.out.find("== ABC proves it: no reachable state of fifo.v has count = 4"), std::string::npos)
      << bug.out;
  RunResult fixed = run_program({run, std::string(EXAMPLES_DIR) + "/fifo/fifo_fixed.v"}, ".", in_build);
  ASSERT_EQ(fixed.status, 0) << fixed.out << fixed.err;
  EXPECT_NE(fixed.out.find("== no unwanted property"), std::string::npos) << fixed.out;
  EXPECT_EQ(fixed.out.find("== unwanted property"), std::string::npos) << fixed.out;
  EXPECT_EQ(bug.out, readme_output("examples/fifo/run"));
  EXPECT_EQ(fixed.out, readme_output("examples/fifo/run examples/fifo/fifo_fixed.v"));
}

}  // namespace
