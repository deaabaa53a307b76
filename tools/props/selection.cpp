// Register names, bits and indices turned into latches and states.
#include "tools/props/selection.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "tools/problem/option_value.h"

namespace {

// The latches an item stands for: the latch of that name, else a register's bits, else the
// latch of that index; empty when none.
std::vector<int> item_latches(const Netlist& net, const std::string& item) {
  // An exact latch name wins over a register and a register over an index, so adding a latch with
  // a matching name to a design changes what an item selects.
  int named = latch_labelled(net, item);
  if (named >= 0) return {named};
  std::vector<int> bits = register_bits(net, item);
  // Bits the design lacks are dropped because only real latches are wanted here; parse_state calls
  // register_bits itself, since there a bit's position matters.
  bits.erase(std::remove(bits.begin(), bits.end(), -1), bits.end());
  if (!bits.empty()) return bits;
  int numbered = latch_numbered(net, item);
  if (numbered >= 0) return {numbered};
  return {};
}

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty part.
// parse_state then refuses such a part for want of an '='.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t end = text.find(sep, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The bits of a value written in decimal, 0x hex or 0b binary, lowest first; false when
// malformed.
bool value_bits(const std::string& text, std::vector<int>& bits) {
  bits.clear();
  std::string digits = text;
  int base = 10;
  // More than two characters are required, so a bare "0x" is read as decimal and refused at its x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'b')) {
    base = text[1] == 'x' ? 16 : 2;
    digits = text.substr(2);
  }
  if (digits.empty()) return false;
  // The number in binary, by repeated halving of its digit string: any width.
  std::vector<int> d;
  for (char c : digits) {
    // 99 is above every base, so a sign, a blank or a stray letter fails the test below.
    int v = isdigit((unsigned char)c) ? c - '0' : base == 16 && isxdigit((unsigned char)c) ? tolower(c) - 'a' + 10 : 99;
    if (v >= base) return false;
    d.push_back(v);
  }
  // Each pass divides the number by two and its remainder is the next bit. For decimal 12 the
  // digits go 12, 6, 3, 1 and the bits come out as 0, 0, 1, 1.
  while (!d.empty()) {
    int carry = 0;
    std::vector<int> half;
    for (int v : d) {
      int cur = carry * base + v;
      // Leading zeros of the quotient are dropped, which shortens the digits until none are left
      // and the loop ends; "0" thus gives the single bit 0.
      if (!half.empty() || cur / 2 > 0) half.push_back(cur / 2);
      carry = cur % 2;
    }
    bits.push_back(carry);
    d = half;
  }
  return true;
}

}  // namespace

std::vector<int> register_bits(const Netlist& net, const std::string& name) {
  std::map<int, int> by_bit;
  // The bracket is part of the prefix, so "count" does not pick up "counter[0]".
  std::string prefix = name + "[";
  for (size_t i = 0; i < net.latches.size(); i++) {
    const std::string& n = net.signals[net.latches[i]].name;
    if (n.size() <= prefix.size() + 1 || n.compare(0, prefix.size(), prefix) != 0 || n.back() != ']') continue;
    std::string index = n.substr(prefix.size(), n.size() - prefix.size() - 1);
    // Six digits at most keep std::stoi in range and bound the vector built below. For "mem", a
    // latch "mem[3][1]" has the index text "3][1" and is passed over; it is found under the name
    // "mem[3]".
    if (index.empty() || index.size() > 6 || index.find_first_not_of("0123456789") != std::string::npos) continue;
    by_bit[std::stoi(index)] = (int)i;
  }
  if (by_bit.empty()) {
    int alone = latch_labelled(net, name);
    return alone >= 0 ? std::vector<int>{alone} : std::vector<int>{};
  }
  // Sized by the highest bit present: with only count[0] and count[2] the result has three
  // entries, the middle one -1.
  std::vector<int> bits(by_bit.rbegin()->first + 1, -1);
  for (auto [bit, latch] : by_bit) bits[bit] = latch;
  return bits;
}

std::vector<int> select_latches(const Netlist& net, const std::string& option, const std::string& list,
                                bool need_reset) {
  std::vector<int> out;
  for (const std::string& item : split(list, ',')) {
    std::vector<int> found = item_latches(net, item);
    if (found.empty())
      throw OptionError("--" + option + ": the design has no register, latch or latch number '" + item + "'");
    for (int l : found) {
      if (need_reset && net.signals[net.latches[l]].reset < 0)
        throw OptionError("--" + option + ": latch '" + latch_label(net, l) + "' of '" + item +
                          "' has no reset value, so it has no reset clause to take out");
      // Searching out instead of sorting keeps the order given: "count[2],count" on a 3-bit
      // register gives bits 2, 0, 1.
      if (std::find(out.begin(), out.end(), l) == out.end()) out.push_back(l);
    }
  }
  return out;
}

PartialState parse_state(const Netlist& net, const std::string& text) {
  PartialState state{text, {}};
  std::string where = "--reachable '" + text + "': ";
  // The map keeps one value per latch and sorts by latch, which the binary search in violates
  // relies on.
  std::map<int, int> values;
  for (const std::string& item : split(text, ',')) {
    size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0)
      throw OptionError(where + "expected NAME=VALUE, got '" + item + "'");
    std::string name = item.substr(0, eq), value = item.substr(eq + 1);
    std::vector<int> bits;
    if (!value_bits(value, bits)) throw OptionError(where + "'" + value + "' is no number (decimal, 0x hex or 0b binary)");
    std::vector<int> latches;
    int single = latch_labelled(net, name);
    // A number is tried as an index only when no register has that name either.
    if (single < 0 && register_bits(net, name).empty()) single = latch_numbered(net, name);
    if (single >= 0)
      latches = {single};
    else
      latches = register_bits(net, name);
    if (latches.empty()) throw OptionError(where + "the design has no register, latch or latch number '" + name + "'");
    // Only a 1 needs a latch to hold it. On a 3-bit register 8 is refused for its bit 3; if bit 1
    // is missing, 4 still passes but 2 does not.
    for (size_t b = 0; b < bits.size(); b++)
      if (bits[b] && (b >= latches.size() || latches[b] < 0))
        throw OptionError(where + "the value " + value + " is wider than '" + name + "' (" +
                          std::to_string(latches.size()) + " bit" + (latches.size() == 1 ? "" : "s") + ")");
    for (size_t b = 0; b < latches.size(); b++) {
      if (latches[b] < 0) continue;
      // Bits above the number's own are set to 0, not left open: "count=1" on three bits fixes all
      // three.
      int v = b < bits.size() ? bits[b] : 0;
      auto [it, fresh] = values.emplace(latches[b], v);
      // Repeating a latch with the same value is accepted: "count=4,count[2]=1" passes,
      // "count=4,count[2]=0" throws.
      if (!fresh && it->second != v)
        throw OptionError(where + "latch '" + net.signals[net.latches[latches[b]]].name + "' is given two values");
    }
  }
  state.values.assign(values.begin(), values.end());
  return state;
}

bool violates(const PartialState& state, const std::vector<int>& clause) {
  for (int lit : clause) {
    int latch = abs(lit) - 1;
    // -1 sorts below both values, so the search lands on this latch's entry if it has one.
    auto it = std::lower_bound(state.values.begin(), state.values.end(), std::make_pair(latch, -1));
    // A latch the state leaves open could make the literal true, so the violation is not certain.
    if (it == state.values.end() || it->first != latch) return false;
    // One true literal satisfies the clause. With latches 0, 1, 2 at 0, 0, 1, the clause {1, -3}
    // is violated, while {1, 3} holds through latch 2.
    if (it->second == (lit > 0)) return false;
  }
  return true;
}
