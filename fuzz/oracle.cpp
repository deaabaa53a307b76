/*
 * Reads a run's solution file back as a parsed problem, regenerates the CNF text from it and
 * compares that with the file's bytes, then tests the solution's properties.
 */
#include "fuzz/oracle.h"

#include "fuzz/harness.h"
#include "io/problem.h"
#include "core/fault.h"
#include "tools/check/properties.h"

namespace {

std::string file_text(const std::string& path) {
  std::string text;
  FILE* fp = fopen(path.c_str(), "rb");
  if (fp == nullptr) fail("cannot open " + path);
  // An int keeps the byte 0xFF distinct from EOF.
  for (int c; (c = getc(fp)) != EOF;) text.push_back((char)c);
  fclose(fp);
  return text;
}

}  // namespace

void check_result(const std::string& root, bool finished) {
  CheckInput in;
  try {
    in = read_check_input(root);
  } catch (const Fault&) {
    // fail never returns, so in is filled below.
    fail("the problem and its solution file do not read back");
  }
  std::string res = root + ".res.cnf";
  if (file_text(res) != cnf_text(in.solution, in.num_vars)) fail(res + " is not the CNF text of its clauses");
  if (Failure f = check_solution(in, !finished)) fail(*f);
}
