// Values of the problem tools' command-line options, and the fault of a bad one.
#pragma once

#include <charconv>
#include <sstream>
#include <stdexcept>
#include <string>

// A command-line option whose value cannot be used; each tool reports it as bad usage.
struct OptionError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// The value of option --name, a number from lo to hi written in full. Throws OptionError
// "--NAME wants a number from LO to HI, not 'TEXT'".
template <typename T>
T parse_number(const std::string& name, const std::string& text, T lo, T hi) {
  T val{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), val);
  if (ec != std::errc() || end != text.data() + text.size() || val < lo || val > hi) {
    std::ostringstream msg;
    msg << "--" << name << " wants a number from " << lo << " to " << hi << ", not '" << text << "'";
    throw OptionError(msg.str());
  }
  return val;
}
