// Running vorbix-aig and reading its properties back as sets of states.
#include "tests/aig/flow_util.h"

#include <gtest/gtest.h>

#include <sstream>

// Runs the vorbix-aig binary and turns the properties it prints into explicit sets of states.
// Output is split into lines, and each property is evaluated on every bit string over the latches.
// The complement helper draws its full state space from that same enumeration.
RunResult run_aig(const std::vector<std::string>& args, const std::string& cwd,
                  const std::function<void()>& before_exec) {
  std::vector<std::string> argv{VORBIX_AIG_BIN};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, cwd, before_exec);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::set<std::string> allowed_states(const std::vector<std::string>& props, const std::vector<std::string>& names) {
  std::set<std::string> states;
  // Bit i of m is the value of names[i], so with two names m = 1 gives "10"; the shift needs fewer
  // than 32 names.
  for (unsigned m = 0; m < (1u << names.size()); m++) {
    std::string st;
    for (size_t i = 0; i < names.size(); i++) st += (m >> i & 1) ? '1' : '0';
    bool all = true;
    for (const std::string& p : props) {
      bool sat = false;
      std::istringstream in(p);
      for (std::string tok; in >> tok;) {
        // "false" adds no literal, so sat stays false and the property rejects every state.
        if (tok == "|" || tok == "false") continue;
        bool neg = tok[0] == '!';
        std::string name = neg ? tok.substr(1) : tok;
        size_t i = 0;
        while (i < names.size() && names[i] != name) i++;
        if (i == names.size())
          ADD_FAILURE() << "unknown latch " << name << " in '" << p << "'";
        else
          sat = sat || (st[i] == '1') != neg;
      }
      all = all && sat;
    }
    if (all) states.insert(st);
  }
  return states;
}

std::set<std::string> all_but(size_t n, const std::set<std::string>& out) {
  // Without properties no name is looked up, so empty names serve and all 2^n states come back.
  std::set<std::string> s = allowed_states({}, std::vector<std::string>(n, ""));
  for (const std::string& o : out) s.erase(o);
  return s;
}
