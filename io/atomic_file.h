// A file written under a temporary name in its own folder and put in place by a rename once it is
// complete and on disk: a reader sees the old file or the whole new one, never a part.
//
//   AtomicFile f("dir/r.res.cnf");   // creates dir/r.res.cnf.XXXXXX (a name no one can predict)
//   fprintf(f.stream(), ...);
//   f.commit();                      // flush, sync, close, rename over dir/r.res.cnf
//
// Faults throw a Fault with the message of the result writer: "cannot open file NAME" when the
// temporary file cannot be made or the rename fails, "cannot write file NAME: REASON" when a
// write fails. A file not committed (a fault, an exception) is removed with its temporary name.
#pragma once

#include <cstdio>
#include <string>

class AtomicFile {
 public:
  explicit AtomicFile(std::string path);  // creates the temporary file, mode 0666 less the umask
  ~AtomicFile();                          // removes the temporary file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  FILE* stream() const { return fp_; }  // buffered, for the text; its errors are sticky
  void commit();                        // once; the stream is closed afterwards

  // Throws the fault of the constructor or of commit's rename when a file for path could not
  // be put in place now: its folder admits no new file, or path is a folder. Leaves nothing.
  static void check_writable(const std::string& path);

 private:
  std::string path_, temp_;
  FILE* fp_ = nullptr;
};
