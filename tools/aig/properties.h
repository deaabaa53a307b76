// A solution read back as properties of the circuit: its clauses over the named latches.
#pragma once

#include <string>
#include <vector>

#include "tools/circuit/problem_map.h"

// The clauses of ROOT.res.cnf, each a list of DIMACS literals. Throws std::runtime_error
// "cannot open ROOT.res.cnf (run vorbix ROOT first)" when it is missing; a malformed file ends
// the process with the formula reader's message.
std::vector<std::vector<int>> read_solution(const std::string& root);

// A lookup from CNF variables to what they stand for.
class VarNames {
 public:
  explicit VarNames(const std::vector<MapEntry>& entries);
  // The entry of a variable, or nullptr when the map has none.
  const MapEntry* find(int var) const;

 private:
  std::vector<const MapEntry*> by_var_;
};

// The clause in the map's names: "!" before a false literal, " | " between literals,
// "false" for the empty clause; a variable the map does not name shows as "v" and its number.
std::string property_text(const std::vector<int>& clause, const VarNames& names);
