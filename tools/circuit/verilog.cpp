// Running yosys on a design and reading back its AIGER file and register map.
#include "tools/circuit/verilog.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "tools/circuit/aiger.h"
#include "tools/circuit/private_dir.h"
#include "tools/problem/text_file.h"

namespace {

// Memories with more words than this are refused rather than flattened into registers.
const int kMaxMemoryWords = 65536;

// The yosys commands: elaborate, flatten, turn memories into registers and everything into
// and-gates, not-gates and flip-flops on one global clock, and write design.aig with its map
// design.map. Every wire is kept, so that a register that drives no output stays in the
// design with its name. Undriven wires and undefined bits become free inputs ($anyseq);
// combinational loops fail the check. top is a checked identifier or "".
std::string yosys_script(const std::string& top) {
  std::string s = top.empty() ? "hierarchy -check -auto-top" : "hierarchy -check -top " + top;
  s += "; proc; setattr -set keep 1 w:*; flatten; memory -nomap";
  s += "; select -assert-none t:$mem_v2 r:SIZE>" + std::to_string(kMaxMemoryWords) + " %i";
  s += "; memory_map; opt -fast; setundef -undriven -anyseq; check -assert";
  s += "; techmap; opt -fast; dffunmap; async2sync; aigmap; setundef -undriven -anyseq; opt_clean";
  s += "; select -assert-none t:$mem_v2";
  return s + "; write_aiger -vmap design.map design.aig";
}

// Runs yosys with args in dir, its output and errors going to dir/yosys.log, its input
// /dev/null. Returns its exit status, or 128 + the signal that ended it; throws VerilogError
// when it cannot be started. Ctrl-C stops yosys alone, so that the caller still removes dir.
int run_yosys(const std::string& dir, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int report[2];  // the child writes the errno of a failed exec here; closed on success
  if (pipe2(report, O_CLOEXEC) != 0) throw VerilogError(std::string("cannot run yosys: ") + strerror(errno));
  struct sigaction ignore {}, saved {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &saved);
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGINT, SIG_DFL);
    close(report[0]);
    int in = open("/dev/null", O_RDONLY);
    int log = chdir(dir.c_str()) == 0 ? open("yosys.log", O_WRONLY | O_CREAT | O_TRUNC, 0600) : -1;
    if (in >= 0 && log >= 0 && dup2(in, 0) >= 0 && dup2(log, 1) >= 0 && dup2(log, 2) >= 0)
      execvp(argv[0], argv.data());
    int err = errno;
    ssize_t ignored = write(report[1], &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  int fork_errno = errno;
  close(report[1]);
  int err = 0, status = 0;
  ssize_t got = pid < 0 ? 0 : read(report[0], &err, sizeof err);
  close(report[0]);
  while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  sigaction(SIGINT, &saved, nullptr);
  if (pid < 0) throw VerilogError(std::string("cannot run yosys: ") + strerror(fork_errno));
  if (got == (ssize_t)sizeof err) {
    if (err == ENOENT)
      throw VerilogError("cannot run yosys, which reads Verilog designs: it is not on PATH "
                         "(scripts/install-packages installs Debian's yosys)");
    throw VerilogError(std::string("cannot run yosys: ") + strerror(err));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The file name as yosys must get it: absolute, so that it never starts with '-'.
std::string absolute(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) throw VerilogError(path + ": " + ec.message());
  return p.string();
}

// A line of yosys's map: "input|output|latch|wire INDEX BIT NAME".
struct MapLine {
  std::string kind;
  long index = 0;  // for wires, the AIGER literal
  long bit = 0;
  std::string name;
};

std::vector<MapLine> parse_map(const std::string& text) {
  std::vector<MapLine> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream ls(line);
    MapLine m;
    if (!(ls >> m.kind >> m.index >> m.bit) || ls.get() != ' ') continue;
    std::getline(ls, m.name);
    lines.push_back(m);
  }
  return lines;
}

// Names bits from yosys's map: "name[bit]" for a bit of a wire of several bits (or of one
// whose index is not 0), the bare name otherwise.
class BitNames {
 public:
  explicit BitNames(const std::vector<MapLine>& lines) {
    for (const MapLine& m : lines) bits_[m.name].insert(m.bit);
  }
  std::string operator()(const MapLine& m) const {
    const std::set<long>& bits = bits_.at(m.name);
    if (bits.size() == 1 && *bits.begin() == 0) return m.name;
    return m.name + "[" + std::to_string(m.bit) + "]";
  }

 private:
  std::map<std::string, std::set<long>> bits_;
};

// How well a wire names a latch: the design's own register names (0) before its ports (1)
// before the names yosys makes up, which start with '$' (2).
int name_rank(const std::string& name, const std::set<std::string>& ports) {
  return name.rfind('$', 0) == 0 ? 2 : ports.count(name) ? 1 : 0;
}

// Names the netlist's inputs, outputs and latches from yosys's map. A latch that several
// wires carry takes the best-ranked name, the first of equals.
void apply_names(Netlist& net, const std::vector<MapLine>& lines) {
  BitNames bit_name(lines);
  std::set<std::string> ports;
  for (const MapLine& m : lines)
    if (m.kind == "input" || m.kind == "output") ports.insert(m.name);
  std::vector<int> rank(net.latches.size(), 3);  // of the name given so far; 3: none
  for (const MapLine& m : lines) {
    size_t i = (size_t)m.index;
    if (m.kind == "input" && i < net.inputs.size()) net.signals[net.inputs[i]].name = bit_name(m);
    if (m.kind == "output" && i < net.output_names.size()) net.output_names[i] = bit_name(m);
    if (m.kind != "latch" || i >= net.latches.size() || name_rank(m.name, ports) >= rank[i]) continue;
    net.signals[net.latches[i]].name = bit_name(m);
    rank[i] = name_rank(m.name, ports);
  }
}

// The last lines of yosys's log, which hold its error.
std::string log_tail(const std::string& log) {
  const size_t kMaxLines = 30;
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string tail;
  for (size_t i = lines.size() > kMaxLines ? lines.size() - kMaxLines : 0; i < lines.size(); i++)
    tail += (tail.empty() ? "" : "\n") + lines[i];
  return tail;
}

}  // namespace

bool is_verilog(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  return ext == ".v" || ext == ".sv";
}

bool is_module_name(const std::string& name) {
  if (name.empty() || !(isalpha((unsigned char)name[0]) || name[0] == '_')) return false;
  for (char c : name)
    if (!(isalnum((unsigned char)c) || c == '_' || c == '$')) return false;
  return true;
}

Netlist read_verilog(const std::string& path, const std::string& top) {
  if (!top.empty() && !is_module_name(top))
    throw VerilogError("--top wants a module name (a letter or '_', then letters, digits, '_' or '$'), not '" +
                       top + "'");
  std::string file = absolute(path);
  {
    std::ifstream probe(file);
    if (!probe) throw VerilogError(path + ": cannot open: " + strerror(errno));
  }
  PrivateDir dir("vorbix-yosys");
  std::string frontend = std::filesystem::path(path).extension() == ".sv" ? "verilog -sv" : "verilog";
  int status = run_yosys(dir.path(), {"yosys", "-q", "-f", frontend, "-p", yosys_script(top), file});
  std::string log = read_text(dir.path() + "/yosys.log");
  if (status != 0) {
    std::string why = status > 128 ? "yosys was stopped by signal " + std::to_string(status - 128)
                      : log.find("t:$mem_v2") != std::string::npos
                          ? "a memory of more than " + std::to_string(kMaxMemoryWords) +
                                " words, or one yosys cannot map to registers"
                          : "yosys rejected it";
    throw VerilogError(path + ": cannot turn the design into an and-inverter graph: " + why + " (status " +
                       std::to_string(status) + "); yosys says:\n" + log_tail(log));
  }
  Netlist net;
  try {
    net = read_aiger(dir.path() + "/design.aig");
  } catch (const AigerError& e) {
    throw VerilogError(path + ": yosys wrote an AIGER file that cannot be read: " + e.what());
  }
  apply_names(net, parse_map(read_text(dir.path() + "/design.map")));
  if (net.latches.empty())
    throw VerilogError(path + ": the design" + (top.empty() ? "" : " " + top) +
                       " has no registers, so its states have no properties");
  return net;
}
