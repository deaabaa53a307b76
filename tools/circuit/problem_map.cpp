// Writing and reading ROOT.map.
#include "tools/circuit/problem_map.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Indexed by MapEntry::Of, so the order must match the enum in both directions. The first letters
// also make the labels: latch 3 without a name becomes "l3".
const char* const kOfWords[] = {"latch", "input", "output"};

}  // namespace

std::string label(const MapEntry& e) {
  if (!e.name.empty()) return e.name;
  std::string text(1, kOfWords[(int)e.of][0]);
  return text += std::to_string(e.index);
}

void write_map(const std::string& path, const std::vector<MapEntry>& entries) {
  std::ofstream out(path);
  out << "c CNF-variable latch|input|output index name\n";
  for (const MapEntry& e : entries) {
    out << e.var << ' ' << kOfWords[(int)e.of] << ' ' << e.index;
    // The name goes last because it may contain spaces; the reader takes the rest of the line.
    if (!e.name.empty()) out << ' ' << e.name;
    out << '\n';
  }
  // Closing flushes the buffer, so a late write failure shows in the test below instead of being
  // lost in the destructor.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path + ": " + strerror(errno));
}

std::vector<MapEntry> read_map(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path + ": " + strerror(errno));
  std::vector<MapEntry> entries;
  std::string line;
  // Skipped lines count too, so num is the line's place in the file.
  for (int num = 1; std::getline(in, line); num++) {
    if (line.empty() || line[0] == 'c') continue;
    std::istringstream ls(line);
    MapEntry e;
    std::string of;
    ls >> e.var >> of >> e.index;
    int k = 0;
    while (k < 3 && of != kOfWords[k]) k++;
    if (!ls || k == 3 || e.var <= 0 || e.index < 0)
      throw std::runtime_error(path + ":" + std::to_string(num) +
                               ": expected \"VAR latch|input|output INDEX [NAME]\", got '" + line + "'");
    e.of = (MapEntry::Of)k;
    // Takes the single separating space; "7 latch 2 a b" gives the name "a b", and a line ending
    // after the index leaves it empty.
    if (ls.get() == ' ') std::getline(ls, e.name);
    entries.push_back(e);
  }
  return entries;
}
