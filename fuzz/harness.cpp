#include "fuzz/harness.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>


namespace {

// The standard error of the fuzzer as it started, kept for fail: libFuzzer may silence the
// target's own output later.
int report_fd = 2;

// The scratch directory: made on first use, removed with its contents at exit.
struct ScratchDir {
  std::string path;
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorbix-fuzz-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) {
      perror("mkdtemp");
      abort();
    }
    path = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

// libFuzzer's set-up hook, shared by every target: fail keeps a way to report.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  int fd = dup(2);
  if (fd >= 0) report_fd = fd;
  return 0;
}

std::string scratch_file(const std::string& name) {
  static ScratchDir dir;
  return dir.path + "/" + name;
}

void fail(const std::string& what) {
  std::string line = "fuzz check failed: " + what + "\n";
  if (write(report_fd, line.data(), line.size()) < 0) perror("fail");
  abort();
}

void write_text(const std::string& path, std::string_view text) {
  FILE* fp = fopen(path.c_str(), "wb");
  if (fp == nullptr || fwrite(text.data(), 1, text.size(), fp) != text.size() || fclose(fp) != 0) {
    perror(path.c_str());
    abort();
  }
}

void write_parts(std::string_view input, const std::string& root, std::initializer_list<const char*> suffixes) {
  const std::string_view separator = "\n#\n";
  for (const char* suffix : suffixes) unlink((root + suffix).c_str());
  unlink((root + ".res.cnf").c_str());
  for (const char* suffix : suffixes) {
    size_t end = input.find(separator);
    write_text(root + suffix, input.substr(0, end == input.npos ? input.size() : end + 1));
    if (end == input.npos) break;
    input.remove_prefix(end + separator.size());
  }
}

bool numbers_within(const uint8_t* data, size_t size, long long cap) {
  for (size_t i = 0; i < size;) {
    if (data[i] < '0' || data[i] > '9') {
      i++;
      continue;
    }
    long long val = 0;
    for (; i < size && data[i] >= '0' && data[i] <= '9'; i++)
      if (val <= INT_MAX) val = val * 10 + (data[i] - '0');
    if (val > cap && val <= INT_MAX) return false;
  }
  return true;
}
