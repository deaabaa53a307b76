// The latches and states that vorbix-props is told about, in the design's names: a register
// by its name ("count", every bit of it), one bit ("count[2]", or "full" for a one-bit
// register), or a 0-based latch index; a state as values of registers, bits or indices
// ("count=4", "full=1,count[0]=0").
//
//   std::vector<int> l = select_latches(net, "latches", "count,full", true);
//   PartialState s = parse_state(net, "count=4");  // {count[0]=0, count[1]=0, count[2]=1}
#pragma once

#include <string>
#include <vector>

#include "tools/circuit/netlist.h"

// A state given in part: latch index and value (0 or 1), ascending by latch, one each.
struct PartialState {
  std::string text;  // as given
  std::vector<std::pair<int, int>> values;
};

// The latches of a register named name: the latches named "name[I]", by bit I (a bit the
// design lacks, such as one yosys found constant, is -1), or the latch named name alone.
// Empty when there is none.
std::vector<int> register_bits(const Netlist& net, const std::string& name);

// The latch indices of a comma-separated list of registers, bits and indices (a name first,
// so a latch named "3" is that latch), in the order given, repeats dropped. With need_reset
// every latch must have a reset value. Throws OptionError "--OPTION: ..." naming the item.
std::vector<int> select_latches(const Netlist& net, const std::string& option, const std::string& list,
                                bool need_reset);

// The state of ITEM=VALUE[,ITEM=VALUE]...: a register takes a number (decimal, 0x hex or 0b
// binary; bit I of the number for bit I of the register), a bit or an index 0 or 1. Throws
// OptionError "--reachable 'TEXT': ..." for an item the design lacks, a value wider than the
// register, a malformed number or two values for one latch.
PartialState parse_state(const Netlist& net, const std::string& text);

// Whether the state gives every literal of the clause (+(i+1): latch i is 1, -(i+1): it is
// 0) the value false, so that every state that agrees with it violates the clause.
bool violates(const PartialState& state, const std::vector<int>& clause);
