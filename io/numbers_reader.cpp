// The number-list reader: whitespace-separated decimal integers.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "io/file_handle.h"
#include "io/io.h"

namespace {

// One list file being read: the stream, its name and the current line for messages.
struct NumberFile {
  FILE* fp;
  const char* name;
  int line = 1;
  std::string tok;  // the characters of the current token
};

bool is_separator(int c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
bool is_token_char(int c) { return c == '-' || c == '+' || (c >= '0' && c <= '9'); }

// The value of a token by the rules of strtol (optional sign, the longest run of digits
// after it; no digit gives 0). A value outside the 32-bit range (-2147483648 included, like
// every literal and count of the program) ends the run.
int convert(const NumberFile& nf) {
  errno = 0;
  long long val = strtoll(nf.tok.c_str(), nullptr, 10);
  if (errno == ERANGE || val > INT_MAX || val < -(long long)INT_MAX) {
    throw Fault(1, "", strprintf("%s, line %d: %s is outside the 32-bit integer range\n", nf.name, nf.line, nf.tok.c_str()));
  }
  return (int)val;
}

}  // namespace

// Reads one token. Codes: 0 the end of the file before any token character; 1 a token ended
// by a separator (consumed); 2 a separator before any token character (consumed); 3 a
// token ended by the end of the file. number is written for codes 1, 2 (as 0) and 3.
int read_number(NumberFile& nf, int& number) {
  nf.tok.clear();
  for (;;) {
    int c = getc(nf.fp);
    if (c == EOF) {
      if (ferror(nf.fp)) {
        throw Fault(1, "", strprintf("cannot read %s: %s\n", nf.name, strerror(errno)));
      }
      if (nf.tok.empty()) return 0;
      number = convert(nf);
      return 3;
    }
    if (is_separator(c)) {
      number = nf.tok.empty() ? 0 : convert(nf);
      if (c == '\n') nf.line++;
      return nf.tok.empty() ? 2 : 1;
    }
    if (!is_token_char(c)) {
      if (c >= 0x20 && c < 0x7f) throw Fault(1, "", strprintf("%s, line %d: unexpected character '%c'\n", nf.name, nf.line, c));
      throw Fault(1, "", strprintf("%s, line %d: unexpected character 0x%02x\n", nf.name, nf.line, c));
    }
    nf.tok.push_back((char)c);
  }
}

void read_numbers(const char* fname, CLAUSE& numbers) {
  FILE* fp = fopen(fname, "r");
  if (fp == nullptr) open_failed(fname);
  FileHandle stream(fp);
  NumberFile nf{fp, fname, 1, {}};
  for (;;) {
    int number = 0;
    int code = read_number(nf, number);
    if (code == 1 || code == 3) numbers.push_back(number);
    if (code == 0 || code == 3) break;
  }
}
