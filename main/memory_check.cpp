/*
 * Compares an estimate of the memory a formula needs with what the process can still get, and
 * throws a Fault when the estimate is larger. check_memory takes the estimate from needed_bytes
 * and the room from obtainable_bytes, which keeps the smallest of the address-space limit, the
 * system's available memory with swap, and the cgroup's room. A source that cannot be read sets no
 * bound, so with none readable every estimate passes.
 */
#include "main/memory_check.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "core/fault.h"

namespace {

// A number from a file that holds one (a cgroup's memory.max holds "max" when unlimited).
bool read_number(const std::string& path, uint64_t& value) {
  std::ifstream in(path);
  return static_cast<bool>(in >> value);
}

// The value of a "Name: N kB" line of /proc/meminfo, in bytes.
bool meminfo(const std::string& name, uint64_t& bytes) {
  std::ifstream in("/proc/meminfo");
  std::string key;
  uint64_t kb;
  while (in >> key >> kb) {
    if (key == name + ":") {
      bytes = kb * 1024;
      return true;
    }
    // Drops the rest of the line, such as the unit, so that the next key is read from a line
    // start.
    in.ignore(64, '\n');
  }
  return false;
}

// The room left in the process's cgroup (version 2) under its memory.max.
bool cgroup_room(uint64_t& bytes) {
  std::ifstream in("/proc/self/cgroup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("0::", 0) != 0) continue;
    // An entry "0::/a/b" gives the directory /sys/fs/cgroup/a/b.
    std::string dir = "/sys/fs/cgroup" + line.substr(3);
    uint64_t max = 0, current = 0;
    if (!read_number(dir + "/memory.max", max) || !read_number(dir + "/memory.current", current)) return false;
    // Usage at or above the limit counts as no room; the unsigned difference would wrap.
    bytes = max > current ? max - current : 0;
    return true;
  }
  return false;
}

}  // namespace

// For 1000 variables, 4000 clauses and 12000 literals the record takes 17000 + 48000 = 65000 bytes
// and the solver 32000 + 96000 + 48000 = 176000, together 241000. A negative variable count is
// taken as 0.
uint64_t needed_bytes(int num_vars, size_t num_clauses, size_t num_literals, bool with_solver) {
  uint64_t vars = num_vars > 0 ? (uint64_t)num_vars : 0;
  uint64_t record = 17 * vars + 4 * (uint64_t)num_literals;
  uint64_t solver = 32 * vars + 24 * (uint64_t)num_clauses + 4 * (uint64_t)num_literals;
  return record + (with_solver ? solver : 0);
}

uint64_t obtainable_bytes() {
  uint64_t room = UINT64_MAX;
  rlimit rl;
  if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
    uint64_t pages = 0;
    std::ifstream statm("/proc/self/statm");
    // The limit covers address space already mapped, so that part is subtracted; if statm cannot
    // be read, nothing is.
    uint64_t mapped = statm >> pages ? pages * (uint64_t)sysconf(_SC_PAGESIZE) : 0;
    room = std::min(room, (uint64_t)rl.rlim_cur > mapped ? (uint64_t)rl.rlim_cur - mapped : 0);
  }
  uint64_t available = 0, swap = 0;
  if (meminfo("MemAvailable", available)) {
    // The result can be ignored: without a SwapFree line swap stays 0.
    meminfo("SwapFree", swap);
    room = std::min(room, available + swap);
  }
  uint64_t cgroup = 0;
  if (cgroup_room(cgroup)) room = std::min(room, cgroup);
  return room;
}

void check_memory(const char* fname, int num_vars, const DNF& clauses, bool with_solver) {
  uint64_t need = needed_bytes(num_vars, clauses.size(), clauses.num_items(), with_solver);
  uint64_t room = obtainable_bytes();
  if (need <= room) return;
  const double gib = 1024.0 * 1024 * 1024;
  throw Fault(1, "", strprintf("%s: the header declares %d variables, which need about %.1f GiB of memory; the process can get %.1f GiB\n",
                               fname, num_vars, (double)need / gib, (double)room / gib));
}
