// Helpers of the tests that run the circuit tools: running vorbix-aig, splitting its output,
// and reading properties as the sets of states they allow.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/test_util.h"

// Runs the vorbix-aig binary of this build with the arguments in cwd.
RunResult run_aig(const std::vector<std::string>& args, const std::string& cwd,
                  const std::function<void()>& before_exec = nullptr);

// The lines of a text, without their line ends.
std::vector<std::string> lines(const std::string& text);

// The states (one character '0' or '1' per latch, in the order of names) that satisfy every
// property, each written as vorbix-aig prints it: "!a | b", or "false". A name that is not
// in names fails the test.
std::set<std::string> allowed_states(const std::vector<std::string>& props, const std::vector<std::string>& names);

// Every state of n latches but the ones listed.
std::set<std::string> all_but(size_t n, const std::set<std::string>& out);
