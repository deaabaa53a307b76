// A fresh folder under $TMPDIR (else /tmp) that only this user can enter, removed with its
// contents when the object goes: for the files of tools that run other programs.
//
//   PrivateDir dir("vorbix-yosys");  // /tmp/vorbix-yosys-Ab3xYz
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

class PrivateDir {
 public:
  // Throws std::runtime_error when the folder cannot be made.
  explicit PrivateDir(const std::string& prefix) {
    const char* tmp = getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back(0);
    if (mkdtemp(buf.data()) == nullptr)
      throw std::runtime_error("cannot make a temporary folder under " + templ + ": " + strerror(errno));
    path_ = buf.data();
  }
  ~PrivateDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
