// Names for the cases of a table-driven test, from their descriptions.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// The case's "what" as a test name: letters and digits kept, everything else '_'.
template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.what; *p; p++) name += isalnum((unsigned char)*p) ? *p : '_';
  return name;
}
