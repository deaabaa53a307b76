// ROOT.map: what each free variable of a problem built from a circuit stands for (written by
// vorbix-aig and vorbix-gen bench, read by vorbix-aig --explain and --inductive).
#pragma once

#include <string>
#include <vector>

// One free variable: its CNF variable and the latch (or freed input or output) it holds.
struct MapEntry {
  enum class Of { Latch, Input, Output };
  int var = 0;
  Of of = Of::Latch;
  int index = 0;     // among the circuit's latches, inputs or outputs
  std::string name;  // the circuit's symbol for it, "" when it has none
};

// How properties name the variable: its symbol, else "l", "i" or "o" and its index.
std::string label(const MapEntry& e);

// Writes the entries, one a line: "VAR latch|input|output INDEX [NAME]", after a comment
// line. Throws std::runtime_error when the file cannot be written.
void write_map(const std::string& path, const std::vector<MapEntry>& entries);

// Reads a file written by write_map. Throws std::runtime_error naming the file and the line
// of anything else.
std::vector<MapEntry> read_map(const std::string& path);
