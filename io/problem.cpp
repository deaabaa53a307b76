// Reading, building and writing a problem.
#include "io/problem.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "io/atomic_file.h"
#include "io/io.h"

bool read_cnf(const std::string& path, DNF& clauses, int& num_vars, const std::string& diagnostic,
              const std::function<bool()>& keep_going) {
  FILE* fp = fopen(path.c_str(), "r");
  if (fp == nullptr) {
    // errno is copied at once, because building the message makes library calls that may change
    // it.
    int err = errno;
    throw Fault(1, diagnostic, strprintf("cannot open %s: %s\n", path.c_str(), strerror(err)));
  }
  return read_dimacs1(fp, path.c_str(), clauses, num_vars, keep_going);
}

// Stops at the first number out of range. Both callers fill num_vars and free_vars beforehand, as
// the test compares the two.
void check_free_vars(const Problem& p, const std::string& source) {
  for (int v : p.free_vars)
    if (v < 1 || v > p.num_vars) {
      // With no variables the range would read "1 to 0", so that case has its own wording.
      if (p.num_vars > 0)
        throw Fault(1, "", strprintf("%s: free variable %d is outside the range 1 to %d\n", source.c_str(), v, p.num_vars));
      throw Fault(1, "", strprintf("%s: free variable %d, but the formula has no variables\n", source.c_str(), v));
    }
}

Problem read_problem(const std::string& root, const std::function<bool()>& keep_going) {
  Problem p;
  p.complete = read_cnf(root + ".cnf", p.clauses, p.num_vars, strprintf("%s, line %d\n", "m0ain", 130), keep_going);
  if (!p.complete) return p;
  std::string txt = root + ".txt";
  read_numbers(txt.c_str(), p.free_vars);
  check_free_vars(p, txt);
  // Unlike the free variables, the targets are not checked against the formula here.
  read_numbers((root + ".clauses").c_str(), p.targets);
  return p;
}

Problem problem_from_clauses(const std::vector<std::vector<int>>& clauses, const std::vector<int>& free_vars,
                             const std::vector<int>& targets, int num_vars) {
  Problem p;
  if (num_vars < 0) throw Fault(1, "", strprintf("the variable count %d is negative\n", num_vars));
  int largest = 0;
  // Literals count by absolute value. INT32_MIN is left out because its absolute value does not
  // fit an int; the clause loop below refuses it with its clause number.
  for (const std::vector<int>& cls : clauses)
    for (int l : cls)
      if (l != INT32_MIN) largest = std::max(largest, std::abs(l));
  // Free variables can raise the count too: clauses {{1, -2}} with free variable 5 give 5
  // variables. A negative one never raises it and is left to check_free_vars.
  for (int v : free_vars) largest = std::max(largest, v);
  p.num_vars = num_vars > 0 ? num_vars : largest;
  // Repeats are included, so this is an upper bound on the literals stored.
  size_t literals = 0;
  for (const std::vector<int>& cls : clauses) literals += cls.size();
  p.clauses.reserve(clauses.size(), literals);
  std::vector<int> sorted;
  for (size_t i = 0; i < clauses.size(); i++) {
    for (int l : clauses[i]) {
      if (l == 0) throw Fault(1, "", strprintf("clause %zu holds the literal 0\n", i));
      // Like every literal of the program, one whose negation does not fit is refused.
      if (l == INT32_MIN) throw Fault(1, "", strprintf("clause %zu: %d is outside the 32-bit integer range\n", i, l));
      // abs is defined here only because INT32_MIN was refused just above.
      int v = std::abs(l);
      if (v > p.num_vars)
        throw Fault(1, "", strprintf("variable number (%d) exceeds the declared number of variables (%d)\n", v, p.num_vars));
    }
    // Sorted by variable, complementary literals and repeats stand side by side.
    sorted.assign(clauses[i].begin(), clauses[i].end());
    // Ties put the negative literal first, so {2, -1, 1} becomes -1, 1, 2 and comparing neighbours
    // is enough to find the pair.
    std::sort(sorted.begin(), sorted.end(), [](int a, int b) { return std::abs(a) < std::abs(b) || (std::abs(a) == std::abs(b) && a < b); });
    bool repeats = false;
    for (size_t k = 1; k < sorted.size(); k++) {
      if (sorted[k] == -sorted[k - 1]) throw Fault(1, "", strprintf("clause %zu holds both %d and %d\n", i, sorted[k - 1], sorted[k]));
      repeats = repeats || sorted[k] == sorted[k - 1];
    }
    // The literals are taken in their given order, not the sorted one, so {3, -1, 3} is stored as
    // 3 -1. The linear search for an earlier copy runs only when the sorted pass saw a repeat.
    for (int l : clauses[i]) {
      LITS open = p.clauses.open_items();
      if (!repeats || std::find(open.begin(), open.end(), l) == open.end()) p.clauses.push_item(l);
    }
    // An empty clause is closed as well, which keeps stored positions equal to the positions in
    // the argument that targets refers to.
    p.clauses.close_list();
  }
  p.free_vars.assign(free_vars.begin(), free_vars.end());
  check_free_vars(p, "the free variables");
  p.targets.assign(targets.begin(), targets.end());
  return p;
}

// An empty clause becomes a line with only 0: for {{1, -2}, {}} and 2 variables the lines are "p
// cnf 2 2", "1 -2 0" and "0".
std::string cnf_text(const DNF& clauses, int num_vars) {
  std::string text = strprintf("p cnf %d %d\n", num_vars, (int)clauses.size());
  for (LITS cls : clauses) {
    for (size_t i = 0; i < cls.size(); i++) {
      if (i > 0) text += ' ';
      text += std::to_string(cls[i]);
    }
    text += cls.empty() ? "0\n" : " 0\n";
  }
  return text;
}

namespace {

void write_text(const std::string& path, const std::string& text) {
  AtomicFile file(path);
  fwrite(text.data(), 1, text.size(), file.stream());
  file.commit();
}

// An empty list gives a lone line end, which read_numbers reads back as no numbers.
std::string list_text(const CLAUSE& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); i++) text += (i ? " " : "") + std::to_string(items[i]);
  return text + "\n";
}

}  // namespace

// The comment goes out unchanged behind a single "c ", so it must not contain a line end.
void write_problem(const std::string& root, const Problem& p, const std::string& comment) {
  write_text(root + ".cnf", (comment.empty() ? "" : "c " + comment + "\n") + cnf_text(p.clauses, p.num_vars));
  write_text(root + ".txt", list_text(p.free_vars));
  write_text(root + ".clauses", list_text(p.targets));
}
