// A whole file as text, for the tools that read what a child process wrote (yosys's log and
// names, ABC's output) or compare problem files: "" when the file cannot be read.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
