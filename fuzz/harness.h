// What the fuzz targets share: a private scratch directory, a way to report a broken property,
// and the bound on the numbers of an input. (A fault of the code under test arrives as a Fault,
// core/fault.h, a normal outcome for a fuzz input.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// The path of name inside a directory that belongs to this process alone; the directory is
// made on first use and removed with its contents when the process ends.
std::string scratch_file(const std::string& name);

// Reports a broken property of a run on standard error and aborts, which the fuzzer records
// as a crash with its input.
[[noreturn]] void fail(const std::string& what);

// Writes the parts of input, each ended by a line "#", to root + suffix for each suffix in
// order, after removing those files and root.res.cnf; a file whose part is missing stays
// absent, and what follows the last part is ignored.
void write_parts(std::string_view input, const std::string& root, std::initializer_list<const char*> suffixes);

// Writes text to path, replacing what was there; aborts when that fails.
void write_text(const std::string& path, std::string_view text);

// False when some run of digits in the input has a value above cap that still fits a 32-bit
// int. Such numbers are variable counts and variables, and the memory of a run grows with
// them; values beyond the 32-bit range stay, as the readers reject them.
bool numbers_within(const uint8_t* data, size_t size, long long cap);
