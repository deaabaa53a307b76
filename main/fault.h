// Faults that end a run. Library code that detects one throws a Fault carrying what the command
// line prints for it; only a tool's main catches it, prints both texts and exits with its status.
#pragma once

#include <exception>
#include <string>

class Fault : public std::exception {
 public:
  Fault(int status, std::string out, std::string err = "")
      : status_(status), out_(std::move(out)), err_(std::move(err)), message_(err_.empty() ? out_ : err_) {
    while (!message_.empty() && message_.back() == '\n') message_.pop_back();
  }
  int status() const { return status_; }
  const std::string& out() const { return out_; }  // for standard output, line ends included
  const std::string& err() const { return err_; }  // for standard error, line ends included
  // The message in one piece, for a statistics file: the standard-error text (which gives the
  // reason), or the standard-output text when there is none, without its last line end.
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  int status_;
  std::string out_, err_, message_;
};

// printf into a string.
[[gnu::format(printf, 1, 2)]] std::string strprintf(const char* fmt, ...);

// Prints a fault's two texts, standard output first.
void print_fault(const Fault& f);

// Flushes standard output and standard error at the end of a run and returns its exit status.
// A report that could not be written (standard output on a full disk, say, or closed) is named
// on standard error, and a status of 0 becomes 1; lost, when given, then receives that message.
int finish_output(int status, std::string* lost = nullptr);
