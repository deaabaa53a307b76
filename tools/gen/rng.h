// A small random-number generator of our own (splitmix64), so that a seed gives the same
// problems on every platform, compiler and library version.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}

  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }

  // A uniform number of [0, n), n > 0: draws that would favour the low values are rejected.
  uint64_t below(uint64_t n) {
    uint64_t threshold = (0 - n) % n;  // 2^64 mod n
    for (;;) {
      uint64_t r = next();
      if (r >= threshold) return r % n;
    }
  }

  // A uniform number of [lo, hi], lo <= hi.
  int between(int lo, int hi) { return lo + (int)below((uint64_t)((int64_t)hi - lo) + 1); }

  bool coin() { return (next() >> 63) != 0; }

  // k distinct numbers of [0, n), 0 <= k <= n, as a uniform random subset (Floyd's method),
  // in the order drawn.
  std::vector<int> sample(int n, int k) {
    assert(0 <= k && k <= n);
    std::vector<int> out;
    out.reserve(k);
    std::vector<char> taken(k > kLinearLimit ? n : 0, 0);
    auto has = [&](int v) {
      if (k > kLinearLimit) return taken[v] != 0;
      for (int u : out)
        if (u == v) return true;
      return false;
    };
    for (int j = n - k; j < n; j++) {
      int t = (int)below((uint64_t)j + 1);
      int pick = has(t) ? j : t;
      out.push_back(pick);
      if (k > kLinearLimit) taken[pick] = 1;
    }
    return out;
  }

 private:
  static constexpr int kLinearLimit = 32;  // up to this many, membership is a linear scan
  uint64_t state_;
};
