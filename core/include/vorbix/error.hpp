// vorbix::Error, the fault of a run, which every part of vorbix throws and the library's
// callers catch (see vorbix/vorbix.hpp):
//
//   try { solver.solve(); } catch (const vorbix::Error& e) { fprintf(stderr, "%s\n", e.what()); return e.status(); }
//
//   Error(status, out, err)   a fault with its exit status and the command line's two texts
//   status(), out(), err()    the exit status, the standard-output and standard-error texts
//   what()                    the message in one piece
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace vorbix {

// A fault of a run: a file that cannot be read, a malformed input, an impossible limit. It
// carries what the command line prints for it, and the exit status it ends with.
class Error : public std::exception {
 public:
  Error(int status, std::string out, std::string err = "")
      : status_(status), out_(std::move(out)), err_(std::move(err)), message_(err_.empty() ? out_ : err_) {
    while (!message_.empty() && message_.back() == '\n') message_.pop_back();
  }
  int status() const { return status_; }
  const std::string& out() const { return out_; }  // the command line's standard-output text
  const std::string& err() const { return err_; }  // its standard-error text
  // The message in one piece: the standard-error text (which gives the reason), or the
  // standard-output text when there is none, without its last line end.
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  int status_;
  std::string out_, err_, message_;
};

}  // namespace vorbix
