#include "io/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "io/io.h"

namespace {

[[noreturn]] void write_failed(const std::string& path, int err) {
  throw Fault(1, strprintf("cannot write file %s: %s\n", path.c_str(), strerror(err ? err : EIO)));
}

}  // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)), temp_(path_ + ".XXXXXX") {
  int fd = mkstemp(temp_.data());
  if (fd < 0) open_failed(path_.c_str());
  // mkstemp makes the file private (0600); the result gets the permissions fopen would give it.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  fp_ = fdopen(fd, "w");
  if (fp_ == nullptr) {
    int err = errno;
    close(fd);
    unlink(temp_.c_str());
    open_failed(path_.c_str(), err);
  }
}

AtomicFile::~AtomicFile() {
  if (fp_ == nullptr) return;
  fclose(fp_);
  unlink(temp_.c_str());
}

void AtomicFile::commit() {
  // A write error is sticky on the stream, with its reason still in errno (the failed writes
  // after it set the same); fflush, fsync and fclose report the later ones.
  bool ok = !ferror(fp_);
  int err = errno;
  if (ok) {
    errno = 0;
    ok = fflush(fp_) == 0 && fsync(fileno(fp_)) == 0;
    err = errno;
  }
  FILE* fp = fp_;
  fp_ = nullptr;
  if (fclose(fp) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(temp_.c_str());
    write_failed(path_, err);
  }
  if (rename(temp_.c_str(), path_.c_str()) != 0) {
    int rename_err = errno;
    unlink(temp_.c_str());
    open_failed(path_.c_str(), rename_err);
  }
}

void AtomicFile::check_writable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) open_failed(path.c_str(), EISDIR);
  AtomicFile probe(path);  // its destructor removes the temporary file
}
