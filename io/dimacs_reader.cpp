// The formula reader: DIMACS CNF text into a clause list.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <string>
#include <string_view>

#include "io/file_handle.h"
#include "io/io.h"
#include "io/scanner.h"

namespace {

const long long kIntMax = INT_MAX;

// Parses a signed decimal integer from s[i...]; on success sets val and advances i past it.
// Returns false when no digit follows the optional sign. A value of magnitude above
// INT_MAX (so -2147483648 too, whose negation does not fit) sets out_of_range.
bool parse_int(std::string_view s, size_t& i, long long& val, bool& out_of_range) {
  size_t j = i;
  bool neg = false;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) neg = s[j++] == '-';
  if (j == s.size() || (unsigned)(s[j] - '0') > 9) return false;
  long long mag = 0;
  for (unsigned d; j < s.size() && (d = (unsigned)(s[j] - '0')) <= 9; j++)
    mag = mag > kIntMax ? mag : mag * 10 + d;  // saturates once above INT_MAX
  out_of_range = mag > kIntMax;
  val = neg ? -mag : mag;
  i = j;
  return true;
}

[[noreturn]] void wrong_format(const std::string& line) { throw Fault(1, "wrong format " + line + "\n"); }

[[noreturn]] void out_of_range(const char* fname, int line_no, std::string_view text) {
  throw Fault(1, "", strprintf("%s, line %d: %.*s is outside the 32-bit integer range\n", fname, line_no, (int)text.size(), text.data()));
}

[[noreturn]] void read_failed(const char* fname, int err) {
  throw Fault(1, "", strprintf("cannot read %s: %s\n", fname, strerror(err)));
}

// Reads one line whole, its line end included; false when nothing could be read.
bool read_line(Scanner& sc, std::string& line) {
  line.clear();
  for (int c; (c = sc.get()) != EOF;) {
    line.push_back((char)c);
    if (c == '\n') break;
  }
  return !line.empty();
}

// Reads up to the header line, skipping the comment lines before it, and returns the two
// counts of "p cnf %d %d" (matched as scanf would; text after the second count is ignored).
void read_header(Scanner& sc, const char* fname, int& line_no, int& nvars, int& ncubes) {
  std::string line;
  for (;;) {
    if (!read_line(sc, line)) {
      if (sc.error()) read_failed(fname, sc.error());
      throw Fault(1, "eof is encountered\n");
    }
    line_no++;
    if (line[0] != 'c') break;
  }
  if (line[0] != 'p') wrong_format(line);
  size_t i = 1;
  while (i < line.size() && is_space(line[i])) i++;
  if (line.compare(i, 3, "cnf") != 0) wrong_format(line);
  i += 3;
  long long cnt[2];
  for (long long& c : cnt) {
    while (i < line.size() && is_space(line[i])) i++;
    size_t start = i;
    bool too_big = false;
    if (!parse_int(line, i, c, too_big)) wrong_format(line);
    if (too_big) out_of_range(fname, line_no, line.substr(start, i - start));
  }
  if (cnt[0] < 0 || cnt[1] < 0) wrong_format(line);
  nvars = (int)cnt[0];
  ncubes = (int)cnt[1];
}

// Reserves room for the clauses of a regular file, bounded by what its size can hold (every
// literal and every terminating 0 takes at least two bytes). Untouched reserved pages cost
// no memory, and the lists never have to be moved while they grow.
void reserve_for(FILE* fp, int ncubes, DNF& clauses) {
  struct stat st;
  if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) return;
  size_t most_tokens = (size_t)st.st_size / 2 + 1;
  clauses.reserve(std::min(most_tokens, (size_t)ncubes + 1), most_tokens);
}

// Reads the clauses after the header: whitespace-separated integers, each clause ended by 0.
class ClauseReader {
 public:
  ClauseReader(Scanner& sc, const char* fname, int line_no, int nvars, DNF& clauses,
               const std::function<bool()>& keep_going)
      : sc_(sc), fname_(fname), line_no_(line_no), nvars_(nvars), clauses_(clauses), keep_going_(keep_going) {}

  // Reads the clauses to the end; false when keep_going stopped it first (the open clause
  // is dropped then).
  bool read_all() {
    for (unsigned windows = 0;; windows++) {
      if (keep_going_ && windows % kWindowsPerPoll == 0 && !keep_going_()) {
        clauses_.drop_open_items();
        return false;
      }
      std::string_view w = sc_.window();
      if (w.empty()) break;
      size_t used = scan(w);
      sc_.consume(used);
      if (used == w.size()) continue;
      // What scan left: a '%', a comment line or a token it does not take.
      int c = sc_.peek();
      if (c == '%') break;
      if (c == 'c' && line_start_)
        skip_line();
      else
        take_token(sc_.token());
    }
    if (sc_.error()) read_failed(fname_, sc_.error());
    if (pending_) {
      throw Fault(1, "", strprintf("%s: the last clause is not ended by 0\n", fname_));
    }
    return true;
  }

 private:
  // Reads the white space and the literals at the front of w, stopping at the first byte that
  // is not white space and does not begin a token of an optional sign and at most ten digits,
  // of value at most INT_MAX, followed by white space inside w. Returns the bytes consumed.
  // This is the path of nearly every byte of a formula; the rest goes through take_token.
  size_t scan(std::string_view w) {
    const char* p = w.data();
    const char* e = p + w.size();
    while (p < e) {
      char c = *p;
      if (is_space(c)) {
        if (c == '\n') {
          line_no_++;
          line_start_ = true;
        }
        p++;
        continue;
      }
      const char* q = p + (c == '-' || c == '+');
      const char* digits = q;
      const char* lim = e - digits > 10 ? digits + 10 : e;
      long long mag = 0;
      for (unsigned d; q < lim && (d = (unsigned)(*q - '0')) <= 9; q++) mag = mag * 10 + d;
      if (q == digits || q == e || !is_space(*q) || mag > kIntMax) break;
      p = q;
      line_start_ = false;
      take_value((int)(c == '-' ? -mag : mag));
    }
    return (size_t)(p - w.data());
  }

  // Reads one whole token, which must be an integer.
  void take_token(std::string_view tok) {
    line_start_ = false;
    long long val = 0;
    size_t i = 0;
    bool too_big = false;
    if (!parse_int(tok, i, val, too_big) || i != tok.size()) {
      throw Fault(1, "", strprintf("%s, line %d: \"%.*s\" is not an integer\n", fname_, line_no_, (int)tok.size(), tok.data()));
    }
    if (too_big) out_of_range(fname_, line_no_, tok);
    take_value((int)val);
  }

  void take_value(int val) {
    if (val == 0)
      end_clause();
    else
      add_literal(val);
  }

  void skip_line() {
    for (int c; (c = sc_.peek()) != EOF && c != '\n';) sc_.get();
  }

  // The sign with which variable v is in the current clause: 1, -1, or 0 when it is not.
  // A short clause is scanned, which touches no memory beyond it. Once a clause reaches
  // kScanned literals, its variables up to kMarkedVars are marked in mark_ and looked up
  // there; the rare larger ones (a declared count can reach 2^31) are still found by a scan,
  // so that no huge table is needed.
  signed char sign_in_clause(int v) const {
    LITS open = clauses_.open_items();
    if (open.size() >= kScanned && v <= kMarkedVars) return (size_t)v < mark_.size() ? mark_[v] : 0;
    for (int l : open)
      if (std::abs(l) == v) return l > 0 ? 1 : -1;
    return 0;
  }

  // Sets or clears (sign 0) the mark of literal l, when its variable has one.
  void mark(int l, signed char sign) {
    size_t v = (size_t)std::abs(l);
    if (v > (size_t)kMarkedVars) return;
    if (v >= mark_.size()) mark_.resize(std::min((size_t)kMarkedVars, 2 * v) + 1, 0);
    mark_[v] = sign;
  }

  void add_literal(int l) {
    pending_ = true;
    int v = std::abs(l);
    signed char s = l > 0 ? 1 : -1;
    signed char m = sign_in_clause(v);
    if (m == -s) {
      fprintf(stderr, "cube number %d is empty!\n", cls_num_);
      drop_ = true;
      return;
    }
    if (m == s) return;  // a repeat
    if (v > nvars_) {
      throw Fault(1, "", strprintf("variable number (%d) exceeds the declared number of variables (%d)\n", v, nvars_));
    }
    clauses_.push_item(l);
    LITS open = clauses_.open_items();
    if (open.size() == kScanned)
      for (int k : open) mark(k, k > 0 ? 1 : -1);
    else if (open.size() > kScanned)
      mark(l, s);
  }

  void end_clause() {
    LITS open = clauses_.open_items();
    if (open.size() >= kScanned)
      for (int l : open) mark(l, 0);
    if (drop_)
      clauses_.drop_open_items();
    else
      clauses_.close_list();
    drop_ = false;
    pending_ = false;
    cls_num_++;
  }

  static const size_t kScanned = 16;
  static const unsigned kWindowsPerPoll = 4;  // the scanner's windows between two keep_going calls
  static const int kMarkedVars = 1 << 24;

  Scanner& sc_;
  const char* fname_;
  int line_no_;
  int nvars_;
  DNF& clauses_;                // the current clause is built in place as its open items
  const std::function<bool()>& keep_going_;
  bool line_start_ = true;      // nothing but blanks read on the current line yet
  std::vector<signed char> mark_;  // by variable: +1 or -1 when v or -v is in the open clause
  bool drop_ = false;           // the current clause holds complementary literals
  bool pending_ = false;        // a literal was read since the last 0
  int cls_num_ = 1;             // 1-based number of the clause in the file
};

}  // namespace

bool read_dimacs1(FILE* fp, const char* fname, DNF& clauses, int& num_vars, const std::function<bool()>& keep_going) {
  FileHandle stream(fp);
  Scanner sc(fp);
  int line_no = 0, nvars = 0, ncubes = 0;
  read_header(sc, fname, line_no, nvars, ncubes);
  assert((nvars >= 0) && (ncubes >= 0));
  reserve_for(fp, ncubes, clauses);
  bool complete = ClauseReader(sc, fname, line_no + 1, nvars, clauses, keep_going).read_all();
  stream.reset();
  if (clauses.size() > (size_t)ncubes) {
    throw Fault(1, "", strprintf("the seen number of cubes (%d) exceeds the declared number of cubes (%d)\n", (int)clauses.size(), ncubes));
  }
  num_vars = nvars;
  return complete;
}
