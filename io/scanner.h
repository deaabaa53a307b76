// A byte reader over a FILE with a large buffer, for the input readers.
#pragma once

#include <cerrno>
#include <cstdio>
#include <vector>

// The buffer size. Fuzzing builds make it tiny, so that their short inputs cross buffer
// boundaries too (and their allocator need not map a large block for every input).
#ifndef VORBIX_SCANNER_BUFFER
#define VORBIX_SCANNER_BUFFER (1 << 20)
#endif

class Scanner {
 public:
  explicit Scanner(FILE* fp) : fp_(fp), buf_(VORBIX_SCANNER_BUFFER) {}

  // The next byte without consuming it, or EOF.
  int peek() {
    if (pos_ == len_ && !refill()) return EOF;
    return (unsigned char)buf_[pos_];
  }
  // The next byte, consumed, or EOF.
  int get() {
    if (pos_ == len_ && !refill()) return EOF;
    return (unsigned char)buf_[pos_++];
  }
  // The system's error number when reading stopped on a read error, else 0.
  int error() const { return error_; }

 private:
  bool refill() {
    len_ = fread(buf_.data(), 1, buf_.size(), fp_);
    pos_ = 0;
    if (len_ == 0 && ferror(fp_)) error_ = errno ? errno : EIO;
    return len_ > 0;
  }

  FILE* fp_;
  std::vector<char> buf_;
  size_t pos_ = 0;
  size_t len_ = 0;
  int error_ = 0;
};

inline bool is_space(int c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
