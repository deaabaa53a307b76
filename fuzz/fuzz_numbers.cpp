// Fuzz target: the number-list reader on one list file.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "fuzz/harness.h"
#include "io/io.h"

namespace {

bool is_separator(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// The list that an accepted file holds: every separated token read as strtol reads it.
CLAUSE expected_numbers(std::string_view text) {
  CLAUSE numbers;
  for (size_t i = 0; i < text.size();) {
    if (is_separator(text[i])) {
      i++;
      continue;
    }
    size_t j = i;
    while (j < text.size() && !is_separator(text[j])) j++;
    numbers.push_back((int)strtol(std::string(text.substr(i, j - i)).c_str(), nullptr, 10));
    i = j;
  }
  return numbers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = scratch_file("root.txt");
  std::string_view text((const char*)data, size);
  write_text(path, text);
  CLAUSE numbers;
  try {
    read_numbers(path.c_str(), numbers);
  } catch (const Fault& q) {
    if (q.status() != 1) fail("a fault of a list file ended with status " + std::to_string(q.status()));
    return 0;
  }
  if (numbers != expected_numbers(text)) fail("the list read differs from the file's numbers");
  return 0;
}
