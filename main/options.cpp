/*
 * Reads the words after the root name into a CommandLine and goes on past a bad one: the fault is
 * recorded with its exit status and message, and the caller decides when to throw it. Words that
 * begin with two dashes are looked up in a table whose entries check and store one value each;
 * other words are told apart by their first letter. A setter writes its field only when the value
 * passes, so after a fault the field keeps what it held.
 */
#include "main/options.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "vorbix/vorbix.hpp"

namespace {

// Keeps the first bad option only.
void bad_option(CommandLine& cl, int status, std::string text) {
  // Parsing continues after a fault, so without this test a later one would replace it: for "r
  // e99999999999 tx" the message must name the e option.
  if (!cl.option_fault) cl.option_fault.emplace(status, std::move(text));
}

void set_stats(CommandLine& cl, const char* arg, const char* value) {
  if (*value == '\0')
    bad_option(cl, 100, strprintf("wrong parameter %s\n", arg));
  else
    cl.stats_path = value;
}

void set_progress(CommandLine& cl, const char* arg, const char* value) {
  char* end = nullptr;
  double secs = strtod(value, &end);
  // Not "> 0" alone: a NaN or an infinity is no usable interval either.
  if (end == value || *end != '\0' || !(secs > 0) || !std::isfinite(secs))
    bad_option(cl, 1, strprintf("wrong progress interval %s\n", arg));
  else
    cl.progress_secs = secs;
}

// An engine the library knows; the message lists them.
void set_engine(CommandLine& cl, const char* arg, const char* value) {
  (void)arg;
  std::vector<std::string> known = vorbix::Solver::engines();
  if (std::find(known.begin(), known.end(), value) != known.end()) {
    cl.engine = value;
    return;
  }
  std::string names;
  for (size_t i = 0; i < known.size(); i++) names += (i == 0 ? "" : i + 1 == known.size() ? " and " : ", ") + known[i];
  bad_option(cl, 100, strprintf("wrong engine %s: the engines are %s\n", value, names.c_str()));
}

// A whole number from 1000 to 2^31 - 1.
void set_bdd_nodes(CommandLine& cl, const char* arg, const char* value) {
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so a leftover ERANGE would
  // refuse a good number.
  errno = 0;
  long long n = strtoll(value, &end, 10);
  // The number must fill the whole value: 1e6 stops at the e and is refused. The lower bound also
  // keeps out 0, which in bdd_nodes stands for the library's default.
  if (end == value || *end != '\0' || errno == ERANGE || n < 1000 || n > INT32_MAX)
    bad_option(cl, 1, strprintf("wrong BDD node limit %s\n", arg));
  else
    cl.bdd_nodes = n;
}

// A whole number from 1 to 2^31 - 1.
void set_engines_at_once(CommandLine& cl, const char* arg, const char* value) {
  char* end = nullptr;
  errno = 0;
  long long n = strtoll(value, &end, 10);
  if (end == value || *end != '\0' || errno == ERANGE || n < 1 || n > INT32_MAX)
    bad_option(cl, 1, strprintf("wrong number of engines at once %s\n", arg));
  else
    cl.engines_at_once = (int)n;
}

// The long options: "--NAME=VALUE" sets its field through its entry.
struct LongOption {
  const char* name;  // with the leading dashes and the '='
  void (*set)(CommandLine& cl, const char* arg, const char* value);
};

// The order of the entries is free, since no name is the start of another: in --engines-at-once=2
// the s differs from the = that ends --engine=.
const LongOption kLongOptions[] = {
    {"--stats=", set_stats},
    {"--progress=", set_progress},
    {"--engine=", set_engine},
    {"--bdd-nodes=", set_bdd_nodes},
    {"--engines-at-once=", set_engines_at_once},
};

bool is_long_option(const char* arg) { return strncmp(arg, "--", 2) == 0; }

// One long option; an unknown one is a wrong parameter.
void parse_long_option(CommandLine& cl, const char* arg) {
  for (const LongOption& opt : kLongOptions) {
    size_t n = strlen(opt.name);
    if (strncmp(arg, opt.name, n) == 0) {
      opt.set(cl, arg, arg + n);
      return;
    }
  }
  bad_option(cl, 100, strprintf("wrong parameter %s\n", arg));
}

// One of the options 'e' (the solution-size limit) and 't' (the time limit).
void parse_short_option(CommandLine& cl, const char* arg) {
  if (arg[0] == 'e') {
    errno = 0;
    long val = strtol(arg + 1, nullptr, 10);
    // Both tests are needed, as the width of long varies: with 64 bits 3000000000 parses without
    // ERANGE and the comparison with INT_MAX catches it; with 32 bits ERANGE does.
    if (errno == ERANGE || val > INT_MAX || val < INT_MIN)
      bad_option(cl, 1, strprintf("wrong solution size limit %s\n", arg));
    else
      cl.max_new_clauses = (int)val;
  } else if (arg[0] == 't') {
    // Narrowed before the test, so that the value is judged as it will be stored: 1e-60 becomes 0
    // as a float and is refused.
    float limit = (float)strtod(arg + 1, nullptr);
    // Not "> 0" alone: a NaN or an infinity is no usable limit either.
    if (!(limit > 0) || !std::isfinite(limit))
      bad_option(cl, 1, strprintf("wrong time limit %s\n", arg));
    else
      cl.time_limit = limit;
  } else {
    bad_option(cl, 100, strprintf("wrong parameter %s\n", arg));
  }
}

}  // namespace

CommandLine parse_command_line(int argc, char** argv) {
  CommandLine cl;
  if (argc == 2 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0)) cl.action = CommandLine::Action::Usage;
  if (argc == 2 && (strcmp(argv[1], "-V") == 0 || strcmp(argv[1], "--version") == 0)) cl.action = CommandLine::Action::Version;
  cl.root = argv[1];
  int counted = 2;  // the program name and the root name
  for (int i = 2; i < argc; i++) {
    if (is_long_option(argv[i])) {
      parse_long_option(cl, argv[i]);
    } else {
      counted++;
      parse_short_option(cl, argv[i]);
    }
  }
  // "vorbix r e5 t10 --engine=bdd" counts 4 and passes; one more short option, even a repeated or
  // bad one, makes 5.
  if (counted > 4) cl.count_fault.emplace(1, strprintf("wrong number of arguments: %d\n", counted));
  return cl;
}

// The engine names and defaults are fixed text here, while set_engine asks the library for the
// names, so a new engine or another default has to be entered by hand.
void print_usage() {
  printf("vorbix root ['e'num] ['t'val]\n");
  printf("'e'num   - terminate if the solution contains 'num' clauses or more \n");
  printf("'t'val   - sets the time limit (in seconds)\n");
  printf("--stats=FILE        - write the statistics of the run to FILE (a JSON object)\n");
  printf("--progress=SECONDS  - print a progress line on standard error every SECONDS of CPU time\n");
  printf("--engine=NAME       - the engine: points (the default), subspace, frames, bdd or auto\n");
  printf("--bdd-nodes=N       - the engines bdd and auto use at most N BDD nodes (default 100000000)\n");
  printf("--engines-at-once=N - the engine auto runs at most N engines at once, sharing the time limit\n");
  printf("                      (default: the machine's processors, at most 2)\n");
  printf("vorbix -h | --help     - print this text\n");
  printf("vorbix -V | --version  - print the version\n");
}
