// The AIGER reader: header, inputs, latches, outputs, and-gates (text or binary), symbols.
#include "tools/circuit/aiger.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

typedef uint64_t Lit;  // an AIGER literal: 2 * variable, plus 1 when negated

// The parts written one after the other: the text of a message.
template <class... Parts>
std::string cat(const Parts&... parts) {
  std::ostringstream out;
  (out << ... << parts);
  return out.str();
}

// Where something sits in the file: a line number, or a byte offset in binary parts.
struct Loc {
  bool byte = false;
  size_t n = 0;
};

std::string loc_text(Loc loc) { return cat(loc.byte ? "byte " : "line ", loc.n); }

// What defines an AIGER variable.
struct Def {
  char kind = 0;  // 'i' input, 'l' latch, 'a' and-gate; 0 while undefined
  Loc loc;
};

const char* kind_name(char kind) {
  return kind == 'i' ? "an input" : kind == 'l' ? "a latch" : "an and-gate";
}

struct LatchLine {
  Lit lit, next;
  int reset;
  Loc loc;
};
struct AndLine {
  Lit lhs, rhs0, rhs1;
  Loc loc;
};
struct OutLine {
  Lit lit;
  Loc loc;
};

// The symbol kinds of the table, in the order of their sections, and their names.
const char kSymbolKinds[] = "ilobcjf";
const char* const kSymbolNames[] = {"input",
                                    "latch",
                                    "output",
                                    "bad-state property",
                                    "invariant constraint",
                                    "justice property",
                                    "fairness constraint"};

// The file as read, checked, before it becomes a netlist.
struct RawAiger {
  uint64_t M = 0, I = 0, L = 0, O = 0, A = 0, B = 0, C = 0, J = 0, F = 0;
  std::vector<Lit> inputs;
  std::vector<LatchLine> latches;
  std::vector<OutLine> outputs;      // outputs, then bad-state properties
  std::vector<OutLine> constraints;  // invariant constraints
  std::vector<OutLine> liveness;     // the literals of the justice properties and fairness constraints
  std::vector<AndLine> ands;
  std::vector<Def> defs;                // by variable, 0..M
  std::vector<std::string> symbols[7];  // by symbol kind, then position
};

class Parser {
 public:
  Parser(const std::string& text, const std::string& file) : text_(text), file_(file) {}
  RawAiger parse();

 private:
  [[noreturn]] void fail(Loc loc, const std::string& msg) const;
  [[noreturn]] void fail_line(const std::string& msg) const { fail(here(), msg); }
  Loc here() const { return Loc{false, line_}; }
  bool next_line(std::string& line);
  std::string need_line(const std::string& what);
  std::vector<uint64_t> numbers(const std::string& line, size_t min, size_t max, const std::string& what,
                                const std::string& shape);
  void header();
  void check_range(Lit lit, Loc loc) const;
  void define(Lit lit, char kind, const std::string& what, Loc loc);
  void inputs();
  void latches();
  void outputs();
  void liveness();
  void ands_text();
  void ands_binary();
  uint64_t delta(uint64_t gate, Lit lhs);
  void symbols();
  void symbol_line(const std::string& line, Loc loc);
  void check_defined() const;
  void check_acyclic() const;

  const std::string& text_;
  std::string file_;
  size_t pos_ = 0;         // the next byte to read
  size_t line_ = 0;        // the number of the last line read
  size_t line_start_ = 0;  // the offset of the last line read
  bool binary_ = false;
  RawAiger r_;
};

void Parser::fail(Loc loc, const std::string& msg) const {
  throw AigerError(cat(file_, loc.byte ? ": byte " : ":", loc.n, ": ", msg));
}

// Reads the next line (without its line end) into line; false at the end of the text.
bool Parser::next_line(std::string& line) {
  if (pos_ >= text_.size()) return false;
  size_t end = text_.find('\n', pos_);
  if (end == std::string::npos) end = text_.size();
  line.assign(text_, pos_, end - pos_);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line_start_ = pos_;
  pos_ = end + 1;
  line_++;
  return true;
}

// The next line, which must be there: what says what it should hold.
std::string Parser::need_line(const std::string& what) {
  std::string line;
  if (!next_line(line)) fail(Loc{false, line_ + 1}, "unexpected end of file: expected " + what);
  return line;
}

// The unsigned decimal numbers of a line, between min and max of them. Messages start with
// what (the item being read) and tell the expected shape.
std::vector<uint64_t> Parser::numbers(const std::string& line, size_t min, size_t max,
                                      const std::string& what, const std::string& shape) {
  std::vector<uint64_t> nums;
  std::istringstream in(line);
  std::string tok;
  while (in >> tok) {
    uint64_t v = 0;
    for (char c : tok) {
      if (c < '0' || c > '9')
        fail_line(cat(what, ": '", tok, "' is not an unsigned number (expected ", shape, ")"));
      if (v > (UINT64_MAX - 9) / 10) fail_line(cat(what, ": number ", tok, " is too large"));
      v = v * 10 + (c - '0');
    }
    nums.push_back(v);
  }
  if (nums.size() < min || nums.size() > max)
    fail_line(cat(what, ": expected ", shape, ", got ", nums.size(), " number(s)"));
  return nums;
}

// "aag M I L O A [B C J F]" or the same with "aig" for the binary form.
void Parser::header() {
  const std::string shape = "\"aag\" or \"aig\" and the counts M I L O A [B C J F]";
  std::string line;
  if (!next_line(line)) fail(Loc{false, 1}, "bad header: the file is empty");
  std::string magic = line.substr(0, 3);
  if ((magic != "aag" && magic != "aig") || (line.size() > 3 && line[3] != ' '))
    fail_line("bad header '" + line.substr(0, 40) + "': expected " + shape);
  binary_ = magic == "aig";
  std::vector<uint64_t> n = numbers(line.substr(3), 5, 9, "bad header", shape);
  n.resize(9, 0);
  r_.M = n[0], r_.I = n[1], r_.L = n[2], r_.O = n[3], r_.A = n[4], r_.B = n[5], r_.C = n[6], r_.J = n[7];
  r_.F = n[8];
  const uint64_t max_vars = (INT_MAX - 1) / 2;
  if (r_.M > max_vars)
    fail_line(cat("bad header: M=", r_.M, " exceeds the supported ", max_vars, " variables"));
  uint64_t used = r_.I + r_.L + r_.A;  // each is at most M here, so this cannot overflow
  if (r_.I > r_.M || r_.L > r_.M || r_.A > r_.M || used > r_.M)
    fail_line(cat("bad header: I + L + A = ", used, " exceeds the maximum variable index M=", r_.M));
  if (binary_ && used != r_.M)
    fail_line(cat("bad header: a binary file needs M = I + L + A, here M=", r_.M, " and I + L + A = ", used));
  r_.defs.resize(r_.M + 1);
}

void Parser::check_range(Lit lit, Loc loc) const {
  if (lit > 2 * r_.M + 1)
    fail(loc, cat("literal ", lit, " out of range: the maximum literal is 2*M+1 = ", 2 * r_.M + 1));
}

// Records that lit defines its variable as kind; what names the definition in messages.
void Parser::define(Lit lit, char kind, const std::string& what, Loc loc) {
  check_range(lit, loc);
  if (lit < 2) fail(loc, cat(what, " literal ", lit, " is a constant; it must be an even literal from 2"));
  if (lit & 1) fail(loc, cat(what, " literal ", lit, " is negated; it must be even"));
  Def& d = r_.defs[lit / 2];
  if (d.kind != 0)
    fail(loc, cat(kind == 'a' && d.kind == 'a' ? "and-gate" : what + " literal", " ", lit,
                  " defined twice (first as ", kind_name(d.kind), " on ", loc_text(d.loc), ")"));
  d.kind = kind;
  d.loc = loc;
}

void Parser::inputs() {
  for (uint64_t i = 0; i < r_.I; i++) {
    Lit lit = 2 * (i + 1);
    std::string what = cat("input ", i, " of ", r_.I);
    if (!binary_) lit = numbers(need_line(what), 1, 1, what, "one input literal")[0];
    define(lit, 'i', "input", binary_ ? Loc{false, 1} : here());
    r_.inputs.push_back(lit);
  }
}

// Latch lines: "lit next [reset]", or "next [reset]" in binary files, where the latch
// literals follow the inputs. A reset equal to the latch literal means uninitialised.
void Parser::latches() {
  for (uint64_t i = 0; i < r_.L; i++) {
    std::string what = cat("latch ", i, " of ", r_.L);
    std::string line = need_line(what);
    std::vector<uint64_t> n =
        binary_ ? numbers(line, 1, 2, what, "the next-state literal [and reset]")
                : numbers(line, 2, 3, what, "the latch literal, its next-state literal [and reset]");
    if (binary_) n.insert(n.begin(), 2 * (r_.I + i + 1));
    define(n[0], 'l', "latch", here());
    check_range(n[1], here());
    int reset = 0;
    if (n.size() == 3) {
      if (n[2] != 0 && n[2] != 1 && n[2] != n[0])
        fail_line(cat("latch ", n[0], ": reset value ", n[2], " must be 0, 1 or the latch literal ", n[0]));
      reset = n[2] == n[0] ? -1 : (int)n[2];
    }
    r_.latches.push_back({n[0], n[1], reset, here()});
  }
}

// Output lines, then bad-state property lines, then invariant constraint lines: one literal
// each.
void Parser::outputs() {
  for (uint64_t i = 0; i < r_.O + r_.B + r_.C; i++) {
    bool bad = i >= r_.O && i < r_.O + r_.B, constraint = i >= r_.O + r_.B;
    uint64_t k = constraint ? i - r_.O - r_.B : bad ? i - r_.O : i;
    std::string what = constraint ? cat("invariant constraint ", k, " of ", r_.C)
                                  : cat(bad ? "bad-state property " : "output ", k, " of ", bad ? r_.B : r_.O);
    Lit lit = numbers(need_line(what), 1, 1, what, "one literal")[0];
    check_range(lit, here());
    (constraint ? r_.constraints : r_.outputs).push_back({lit, here()});
  }
}

// The justice properties (a line with the number of literals of each, then their literals,
// one a line) and the fairness constraints (one literal a line). They are checked and kept
// aside: the state properties need none of them.
void Parser::liveness() {
  std::vector<uint64_t> sizes;
  for (uint64_t j = 0; j < r_.J; j++) {
    std::string what = cat("justice property ", j, " of ", r_.J);
    sizes.push_back(numbers(need_line(what), 1, 1, what, "its number of literals")[0]);
  }
  auto literal = [&](const std::string& what) {
    Lit lit = numbers(need_line(what), 1, 1, what, "one literal")[0];
    check_range(lit, here());
    r_.liveness.push_back({lit, here()});
  };
  for (uint64_t j = 0; j < r_.J; j++)
    for (uint64_t k = 0; k < sizes[j]; k++) literal(cat("literal ", k, " of justice property ", j));
  for (uint64_t f = 0; f < r_.F; f++) literal(cat("fairness constraint ", f, " of ", r_.F));
}

// And-gate lines of a text file: "lhs rhs0 rhs1", in any order.
void Parser::ands_text() {
  for (uint64_t i = 0; i < r_.A; i++) {
    std::string what = cat("and-gate ", i, " of ", r_.A);
    std::vector<uint64_t> n = numbers(need_line(what), 3, 3, what, "lhs rhs0 rhs1");
    define(n[0], 'a', "and-gate", here());
    check_range(n[1], here());
    check_range(n[2], here());
    r_.ands.push_back({n[0], n[1], n[2], here()});
  }
}

// One delta of the binary and-gate section: 7 bits a byte, low bits first, the top bit set
// on every byte but the last.
uint64_t Parser::delta(uint64_t gate, Lit lhs) {
  uint64_t x = 0;
  size_t start = pos_;
  for (int shift = 0;; shift += 7) {
    if (pos_ >= text_.size())
      fail(Loc{true, start}, cat("truncated binary delta encoding: the file ends inside and-gate ", gate,
                                 " of ", r_.A, " (literal ", lhs, ")"));
    unsigned char ch = text_[pos_++];
    if (shift > 28 || (shift == 28 && (ch & 0x70)))
      fail(Loc{true, start}, cat("and-gate ", lhs, ": delta does not fit in 32 bits"));
    x |= (uint64_t)(ch & 0x7f) << shift;
    if (!(ch & 0x80)) return x;
  }
}

// The binary and-gate section: gate i defines literal 2 * (I + L + i + 1) and holds the
// differences lhs - rhs0 and rhs0 - rhs1, so lhs > rhs0 >= rhs1.
void Parser::ands_binary() {
  for (uint64_t i = 0; i < r_.A; i++) {
    Lit lhs = 2 * (r_.I + r_.L + i + 1);
    Loc loc{true, pos_};
    uint64_t d0 = delta(i, lhs);
    if (d0 == 0 || d0 > lhs) fail(loc, cat("and-gate ", lhs, ": first delta ", d0, " out of range 1..", lhs));
    uint64_t d1 = delta(i, lhs);
    if (d1 > lhs - d0)
      fail(loc, cat("and-gate ", lhs, ": second delta ", d1, " exceeds the first fan-in ", lhs - d0));
    define(lhs, 'a', "and-gate", loc);
    r_.ands.push_back({lhs, lhs - d0, lhs - d0 - d1, loc});
  }
}

// The symbol table: "i3 name", "l0 name", "o1 name", "b0 name" lines up to the end of the
// file or up to a line "c", after which everything is comment.
void Parser::symbols() {
  for (int k = 0; k < 7; k++) {
    uint64_t count[] = {r_.I, r_.L, r_.O, r_.B, r_.C, r_.J, r_.F};
    r_.symbols[k].assign(count[k], "");
  }
  std::string line;
  while (next_line(line)) {
    if (line == "c") return;
    if (line.empty()) continue;
    symbol_line(line, binary_ ? Loc{true, line_start_} : here());
  }
}

void Parser::symbol_line(const std::string& line, Loc loc) {
  const char* kind = strchr(kSymbolKinds, line[0]);
  size_t space = line.find(' ');
  bool digits = space != std::string::npos && space > 1 && space < 12 &&
                line.find_first_not_of("0123456789", 1) == space;
  if (kind == nullptr || line[0] == 0 || !digits || space + 1 == line.size())
    fail(loc, cat("bad symbol table line '", line.substr(0, 40),
                  "': expected a kind (i, l, o, b, c), a position and a name, or \"c\" to start the comments"));
  int k = kind - kSymbolKinds;
  uint64_t pos = std::stoull(line.substr(1, space - 1));
  std::vector<std::string>& names = r_.symbols[k];
  if (pos >= names.size())
    fail(loc, cat("symbol for ", kSymbolNames[k], " ", pos, ", but the file has ", names.size()));
  if (!names[pos].empty()) fail(loc, cat("second symbol for ", kSymbolNames[k], " ", pos));
  names[pos] = line.substr(space + 1);
}

// Every literal that is used must have its variable defined (or be a constant).
void Parser::check_defined() const {
  auto check = [&](Lit lit, Loc loc) {
    if (lit >= 2 && r_.defs[lit / 2].kind == 0)
      fail(loc, cat("literal ", lit, " uses variable ", lit / 2, ", which nothing defines"));
  };
  // In file order: latches, outputs and constraints, then and-gates.
  for (const LatchLine& l : r_.latches) check(l.next, l.loc);
  for (const OutLine& o : r_.outputs) check(o.lit, o.loc);
  for (const OutLine& c : r_.constraints) check(c.lit, c.loc);
  for (const OutLine& l : r_.liveness) check(l.lit, l.loc);
  for (const AndLine& a : r_.ands) {
    check(a.rhs0, a.loc);
    check(a.rhs1, a.loc);
  }
}

// The and-gates must not feed themselves through other and-gates (latches break loops).
// An iterative depth-first search; a gate met again while on the path closes a cycle.
void Parser::check_acyclic() const {
  std::vector<int> gate_of(r_.M + 1, -1);
  for (size_t i = 0; i < r_.ands.size(); i++) gate_of[r_.ands[i].lhs / 2] = (int)i;
  std::vector<char> state(r_.ands.size(), 0);  // 0 new, 1 on the path, 2 done
  std::vector<std::pair<int, int>> path;       // gate, next fan-in to visit
  for (size_t root = 0; root < r_.ands.size(); root++) {
    if (state[root] != 0) continue;
    path.push_back({(int)root, 0});
    state[root] = 1;
    while (!path.empty()) {
      auto& [g, k] = path.back();
      if (k == 2) {
        state[g] = 2;
        path.pop_back();
        continue;
      }
      Lit in = k++ == 0 ? r_.ands[g].rhs0 : r_.ands[g].rhs1;
      int h = gate_of[in / 2];
      if (h < 0 || state[h] == 2) continue;
      if (state[h] == 0) {
        state[h] = 1;
        path.push_back({h, 0});
        continue;
      }
      std::string cycle;
      size_t from = 0;
      while (path[from].first != h) from++;
      for (size_t j = from; j < path.size() && j < from + 10; j++)
        cycle += cat(r_.ands[path[j].first].lhs, " -> ");
      if (path.size() - from > 10) cycle += cat("... (", path.size() - from, " gates) -> ");
      fail(r_.ands[h].loc, cat("cycle in the and-gates: ", cycle, r_.ands[h].lhs));
    }
  }
}

RawAiger Parser::parse() {
  header();
  inputs();
  latches();
  outputs();
  liveness();
  if (binary_)
    ands_binary();
  else
    ands_text();
  symbols();
  check_defined();
  check_acyclic();
  return std::move(r_);
}

// Turns the checked file into a netlist: one signal per input, latch and and-gate, and the
// Not and constant signals that the literals need.
class NetBuilder {
 public:
  explicit NetBuilder(const RawAiger& r) : r_(r), sig_(r.M + 1, -1), neg_(r.M + 1, -1) {}
  Netlist build();

 private:
  int add(Netlist::Kind kind, std::string name = "") {
    net().signals.push_back({std::move(name), kind, {}, 0});
    return net().num_signals() - 1;
  }
  int signal(Lit lit);
  Netlist& net() { return net_; }

  const RawAiger& r_;
  Netlist net_;
  std::vector<int> sig_;  // by variable: its signal
  std::vector<int> neg_;  // by variable: the Not signal over it, once made
  int const_[2] = {-1, -1};
};

// The signal that carries lit, making a Not or constant signal on first use.
int NetBuilder::signal(Lit lit) {
  if (lit < 2) {
    if (const_[lit] < 0) const_[lit] = add(lit ? Netlist::Kind::Const1 : Netlist::Kind::Const0);
    return const_[lit];
  }
  uint64_t v = lit / 2;
  if (!(lit & 1)) return sig_[v];
  if (neg_[v] < 0) {
    neg_[v] = add(Netlist::Kind::Not);
    net().signals[neg_[v]].ins = {sig_[v]};
  }
  return neg_[v];
}

Netlist NetBuilder::build() {
  for (size_t i = 0; i < r_.inputs.size(); i++) {
    sig_[r_.inputs[i] / 2] = add(Netlist::Kind::Input, r_.symbols[0][i]);
    net().inputs.push_back(sig_[r_.inputs[i] / 2]);
  }
  for (size_t i = 0; i < r_.latches.size(); i++) {
    sig_[r_.latches[i].lit / 2] = add(Netlist::Kind::Latch, r_.symbols[1][i]);
    net().signals.back().reset = r_.latches[i].reset;
    net().latches.push_back(sig_[r_.latches[i].lit / 2]);
  }
  for (const AndLine& a : r_.ands) sig_[a.lhs / 2] = add(Netlist::Kind::And);
  for (size_t i = 0; i < r_.latches.size(); i++) {
    int s = signal(r_.latches[i].next);
    net().signals[net().latches[i]].ins = {s};
  }
  for (const AndLine& a : r_.ands) {
    int s0 = signal(a.rhs0), s1 = signal(a.rhs1);
    net().signals[sig_[a.lhs / 2]].ins = {s0, s1};
  }
  for (size_t i = 0; i < r_.outputs.size(); i++) {
    net().outputs.push_back(signal(r_.outputs[i].lit));
    net().output_names.push_back(i < r_.O ? r_.symbols[2][i] : r_.symbols[3][i - r_.O]);
  }
  for (const OutLine& c : r_.constraints) net().constraints.push_back(signal(c.lit));
  net().skipped_justice = r_.J;
  net().skipped_fairness = r_.F;
  return std::move(net_);
}

}  // namespace

Netlist parse_aiger(const std::string& text, const std::string& name) {
  RawAiger raw = Parser(text, name).parse();
  return NetBuilder(raw).build();
}

Netlist read_aiger(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw AigerError(path + ": cannot open: " + strerror(errno));
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw AigerError(path + ": read error");
  return parse_aiger(ss.str(), path);
}
