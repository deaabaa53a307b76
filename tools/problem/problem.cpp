/*
 * Writes a problem as three text files in turn, the formula as DIMACS and the free variables and
 * targets as one line each, a failure leaving the earlier files in place.
 */
#include "tools/problem/problem.h"

#include <fstream>
#include <stdexcept>

namespace {

// Writes text produced by fill into path, or throws naming the file.
template <typename Fill>
void write_file(const std::string& path, Fill fill) {
  std::ofstream out(path);
  if (out) fill(out);
  // Closing flushes what is still buffered, so a full disk shows in the test below.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

// An empty list still gives a line, holding only the newline.
void write_list(std::ostream& out, const std::vector<int>& items) {
  for (size_t i = 0; i < items.size(); i++) out << (i ? " " : "") << items[i];
  out << "\n";
}

}  // namespace

void save_problem(const std::string& root, const Problem& p, const std::string& comment) {
  write_file(root + ".cnf", [&](std::ostream& out) {
    if (!comment.empty()) out << "c " << comment << "\n";
    out << "p cnf " << p.num_vars << " " << p.clauses.size() << "\n";
    for (const std::vector<int>& c : p.clauses) {
      for (int l : c) out << l << " ";
      out << "0\n";
    }
  });
  write_file(root + ".txt", [&](std::ostream& out) { write_list(out, p.free_vars); });
  write_file(root + ".clauses", [&](std::ostream& out) { write_list(out, p.targets); });
}
