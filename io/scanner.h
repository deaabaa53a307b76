// A byte reader over a FILE with a large buffer, for the input readers.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

// White space as the C library sees it: space, \t, \n, \v, \f and \r (9 to 13).
inline bool is_space(int c) { return c == ' ' || (unsigned)(c - '\t') <= (unsigned)('\r' - '\t'); }

// The buffer size. Fuzzing builds make it tiny, so that their short inputs cross buffer
// boundaries too (and their allocator need not map a large block for every input).
#ifndef VORBIX_SCANNER_BUFFER
#define VORBIX_SCANNER_BUFFER (1 << 20)
#endif

class Scanner {
 public:
  // The buffer is left uninitialized: only the pages that a read fills count towards the
  // process's memory, so a small file costs what it holds, not the whole buffer.
  explicit Scanner(FILE* fp) : fp_(fp), buf_(new char[VORBIX_SCANNER_BUFFER]), size_(VORBIX_SCANNER_BUFFER) {}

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

  // The bytes read ahead and not consumed yet, after a refill when there are none; empty at
  // the end of the file. The view stays valid until the next call.
  std::string_view window() {
    if (pos_ == len_) refill();
    return std::string_view(buf_.get() + pos_, len_ - pos_);
  }
  // Consumes the first n bytes of the window.
  void consume(size_t n) { pos_ += n; }

  // Consumes the bytes up to the next white space or the end of the file and returns them.
  // The view stays valid until the next call. A token is never cut at a buffer boundary: the
  // buffer is refilled (and grown for a token longer than itself) behind it.
  std::string_view token() {
    size_t start = pos_, i = pos_;
    for (;;) {
      while (i < len_ && !is_space((unsigned char)buf_[i])) i++;
      if (i < len_ || !extend(start, i)) break;
    }
    pos_ = i;
    return std::string_view(buf_.get() + start, i - start);
  }

  // The system's error number when reading stopped on a read error, else 0.
  int error() const { return error_; }

 private:
  bool refill() {
    pos_ = 0;
    len_ = read_into(0);
    return len_ > 0;
  }

  // Moves the partial token [start, len_) to the front of the buffer, growing the buffer when
  // the token fills it, and reads more behind it; start and i are moved along. False at the
  // end of the file.
  bool extend(size_t& start, size_t& i) {
    size_t kept = len_ - start;
    memmove(buf_.get(), buf_.get() + start, kept);
    if (kept == size_) {
      std::unique_ptr<char[]> larger(new char[2 * size_]);
      memcpy(larger.get(), buf_.get(), kept);
      buf_ = std::move(larger);
      size_ *= 2;
    }
    size_t got = read_into(kept);
    start = 0;
    i = kept;
    len_ = kept + got;
    return got > 0;
  }

  size_t read_into(size_t at) {
    size_t got = fread(buf_.get() + at, 1, size_ - at, fp_);
    if (got == 0 && ferror(fp_)) error_ = errno ? errno : EIO;
    return got;
  }

  FILE* fp_;
  std::unique_ptr<char[]> buf_;
  size_t size_;  // of buf_
  size_t pos_ = 0;
  size_t len_ = 0;
  int error_ = 0;
};
