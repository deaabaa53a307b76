/*
 * Turns the text of a .bench netlist into a Netlist in one pass over the lines, followed by a
 * finishing step. Each line is cut into tokens, and a second token "=" decides whether it is read
 * as a gate or as a port statement. Signals get an index when their name first appears, so a line
 * may use a name that is defined further down. What depends on the whole file waits for the
 * finishing step: undefined signals become inputs, loops of gates are refused and output names are
 * filled in.
 */
#include "tools/circuit/bench.h"

#include <cctype>
#include <fstream>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace {

using Kind = Netlist::Kind;

bool is_punct(char c) { return c == '(' || c == ')' || c == ',' || c == '='; }

// The tokens of one line without its comment: the characters ( ) , = each alone, and runs
// of every other non-blank character (signal names and keywords).
std::vector<std::string> tokenize(const std::string& line) {
  std::vector<std::string> toks;
  size_t i = 0, end = line.find('#');
  if (end == std::string::npos) end = line.size();
  while (i < end) {
    if (std::isspace((unsigned char)line[i])) {
      i++;
    } else if (is_punct(line[i])) {
      toks.emplace_back(1, line[i++]);
    } else {
      // line[i] is neither blank nor punctuation here, so the run holds at least one character;
      // name_token relies on this when it looks at a token's first character.
      size_t j = i;
      while (j < end && !std::isspace((unsigned char)line[j]) && !is_punct(line[j])) j++;
      toks.push_back(line.substr(i, j - i));
      i = j;
    }
  }
  return toks;
}

std::string upper(std::string s) {
  for (char& c : s) c = (char)std::toupper((unsigned char)c);
  return s;
}

// The kind of a gate keyword (DFF gives a latch); false for an unknown one.
bool gate_kind(const std::string& word, Kind& kind) {
  static const std::unordered_map<std::string, Kind> kinds = {
      {"AND", Kind::And}, {"NAND", Kind::Nand}, {"OR", Kind::Or},   {"NOR", Kind::Nor},
      {"XOR", Kind::Xor}, {"XNOR", Kind::Xnor}, {"NOT", Kind::Not}, {"BUFF", Kind::Buf},
      {"BUF", Kind::Buf}, {"DFF", Kind::Latch}};
  auto it = kinds.find(upper(word));
  if (it == kinds.end()) return false;
  kind = it->second;
  return true;
}

bool single_input(Kind k) { return k == Kind::Not || k == Kind::Buf || k == Kind::Latch; }

// Feed every line in file order, blank ones too, then call finish() once: it moves the netlist
// out.
class BenchParser {
 public:
  explicit BenchParser(const std::string& fname) : fname_(fname) {}

  void line(const std::string& text) {
    // Counting starts at 1, which leaves 0 free in def_line_ to mean undefined.
    line_no_++;
    std::vector<std::string> toks = tokenize(text);
    if (toks.empty()) return;
    if (toks.size() >= 2 && toks[1] == "=")
      gate(toks);
    else
      port(toks);
  }

  // The netlist of the lines read: undefined signals become inputs; loops are refused.
  Netlist finish() {
    // Declared inputs have a non-zero def_line_, so none is listed twice. A name seen only in
    // OUTPUT(...) also becomes an input here.
    for (int s = 0; s < net_.num_signals(); s++)
      if (def_line_[s] == 0) net_.inputs.push_back(s);
    check_loops();
    for (int s : net_.outputs) net_.output_names.push_back(net_.signals[s].name);
    return std::move(net_);
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error(fname_ + ":" + std::to_string(line_no_) + ": " + what);
  }

  // Testing the first character is enough, since tokenize makes each punctuation character a token
  // of its own.
  const std::string& name_token(const std::vector<std::string>& toks, size_t i) const {
    if (i >= toks.size() || is_punct(toks[i][0]))
      fail(i >= toks.size() ? "a signal name is missing at the end of the line" : "expected a signal name, found '" + toks[i] + "'");
    return toks[i];
  }

  // The names of "( a , b , ... )" starting at toks[i], which must end the line.
  std::vector<std::string> arg_list(const std::vector<std::string>& toks, size_t i) const {
    // Callers pass i of at least 1 with toks[i - 1] present, as the message reads it.
    if (i >= toks.size() || toks[i] != "(") fail("expected '(' after '" + toks[i - 1] + "'");
    std::vector<std::string> names;
    if (i + 1 < toks.size() && toks[i + 1] == ")") {
      i += 2;
    } else {
      // i steps from name to name: for INPUT ( a , b ) it is 2, then 4, where toks[5] closes the
      // list and i ends at 6, the token count.
      for (i++;; i += 2) {
        names.push_back(name_token(toks, i));
        if (i + 1 >= toks.size()) fail("')' is missing");
        if (toks[i + 1] == ")") break;
        if (toks[i + 1] != ",") fail("expected ',' or ')' after '" + toks[i] + "', found '" + toks[i + 1] + "'");
      }
      i += 2;
    }
    if (i < toks.size()) fail("unexpected '" + toks[i] + "' after ')'");
    return names;
  }

  // Returns the index of name, adding it as a still undefined Input on first sight. def_line_ and
  // is_output_ grow together with the signals, so one index serves all three.
  int signal(const std::string& name) {
    auto [it, fresh] = ids_.try_emplace(name, net_.num_signals());
    if (fresh) {
      net_.signals.push_back(Netlist::Signal{name, Kind::Input, {}, 0});
      def_line_.push_back(0);
      is_output_.push_back(0);
    }
    return it->second;
  }

  int define(const std::string& name, Kind kind) {
    int s = signal(name);
    if (def_line_[s] != 0) fail("'" + name + "' is defined twice (first on line " + std::to_string(def_line_[s]) + ")");
    def_line_[s] = line_no_;
    net_.signals[s].kind = kind;
    return s;
  }

  // INPUT(a) or OUTPUT(a).
  void port(const std::vector<std::string>& toks) {
    std::string word = upper(toks[0]);
    if (word != "INPUT" && word != "OUTPUT") fail("expected INPUT(...), OUTPUT(...) or NAME = GATE(...), found '" + toks[0] + "'");
    std::vector<std::string> names = arg_list(toks, 1);
    if (names.size() != 1) fail(word + " takes one signal, not " + std::to_string(names.size()));
    if (word == "INPUT") {
      net_.inputs.push_back(define(names[0], Kind::Input));
      return;
    }
    // An output is only looked up, not defined, so OUTPUT(a) may come before or after the line
    // that defines a.
    int s = signal(names[0]);
    if (is_output_[s]) fail("'" + names[0] + "' is listed as an output twice");
    is_output_[s] = 1;
    net_.outputs.push_back(s);
  }

  // NAME = GATE(a, b, ...).
  void gate(const std::vector<std::string>& toks) {
    const std::string& name = name_token(toks, 0);
    const std::string& type = name_token(toks, 2);
    Kind kind;
    if (!gate_kind(type, kind)) fail("unknown gate type '" + type + "'");
    std::vector<std::string> args = arg_list(toks, 3);
    if (single_input(kind) && args.size() != 1)
      fail(upper(type) + " takes one input, not " + std::to_string(args.size()));
    if (args.empty()) fail(upper(type) + " needs at least one input");
    int s = define(name, kind);
    for (const std::string& a : args) {
      // signal() can grow the signal vector and move its elements, so the index is fetched first
      // and s is kept as an index, not a reference. A repeated argument stays repeated: AND(a, a)
      // gets two fan-ins.
      int in = signal(a);
      net_.signals[s].ins.push_back(in);
    }
    if (kind == Kind::Latch) net_.latches.push_back(s);
  }

  // Depth-first search through gate fan-ins (inputs and latches end a path); a gate met
  // again while it is still on the path closes a loop.
  void check_loops() {
    std::vector<char> state(net_.num_signals(), 0);  // 0 new, 1 on the path, 2 done
    std::vector<std::pair<int, size_t>> path;
    for (int root = 0; root < net_.num_signals(); root++) {
      if (state[root] != 0 || !is_gate(root)) continue;
      path.push_back({root, 0});
      state[root] = 1;
      while (!path.empty()) {
        // These refer into the top entry of path, so next++ is remembered there; they dangle after
        // a push or pop, and each round takes them afresh.
        auto& [s, next] = path.back();
        if (next == net_.signals[s].ins.size()) {
          state[s] = 2;
          path.pop_back();
          continue;
        }
        int in = net_.signals[s].ins[next++];
        if (!is_gate(in) || state[in] == 2) continue;
        if (state[in] == 1) {
          // fail() reports line_no_, which by now is the last line of the file, so it is set to
          // the definition of the gate that closes the loop. With a = AND(b) and b = NOT(a), the
          // search goes from a to b, meets a again and names a.
          line_no_ = def_line_[in];
          fail("the gates through '" + net_.signals[in].name + "' form a loop");
        }
        state[in] = 1;
        path.push_back({in, 0});
      }
    }
  }

  // Undefined signals still have kind Input and so end a path too. A latch breaks a loop: q =
  // DFF(d) with d = NOT(q) is accepted.
  bool is_gate(int s) const { return net_.signals[s].kind != Kind::Input && net_.signals[s].kind != Kind::Latch; }

  std::string fname_;
  int line_no_ = 0;
  Netlist net_;
  std::unordered_map<std::string, int> ids_;
  std::vector<int> def_line_;    // by signal: the line that defines it, 0 while undefined
  std::vector<char> is_output_;  // by signal: listed by an OUTPUT statement
};

}  // namespace

Netlist parse_bench(std::istream& in, const std::string& fname) {
  BenchParser parser(fname);
  for (std::string text; std::getline(in, text);) parser.line(text);
  // getline stops the loop both at the end of the input and on a read error; bad() tells the two
  // apart, so a partly read netlist is not returned.
  if (in.bad()) throw std::runtime_error("cannot read " + fname);
  return parser.finish();
}

Netlist read_bench(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  return parse_bench(in, path);
}
