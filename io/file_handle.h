// An owned FILE stream, closed when its owner goes away.
#pragma once

#include <cstdio>
#include <memory>

struct FileCloser {
  void operator()(FILE* fp) const { fclose(fp); }
};

// A reader holds its stream in one of these, so that a fault, which leaves the reader as an
// exception, does not leak the stream.
using FileHandle = std::unique_ptr<FILE, FileCloser>;
