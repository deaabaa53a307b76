// A vorbix problem (a formula, its free variables and its targets) and the one place where it
// is read from and written to its three files root.cnf, root.txt and root.clauses, or built
// from clauses in memory. Every fault throws a Fault with the message the command line prints.
//
//   Problem p = read_problem("dir/name");             // the three files
//   Problem q = problem_from_clauses({{1, -2}, {2, 3}}, {3}, {0});
//   write_problem("dir/copy", q);                     // the three files again
//
// read_problem(root)               the three files; the variables of root.txt in 1..num_vars
// read_cnf(path, clauses, nvars)   one DIMACS CNF file (a formula or a solution)
// problem_from_clauses(...)        clauses of DIMACS literals; num_vars 0: the largest variable
// check_free_vars(p, source)       every free variable of p in 1..num_vars; source names them
// cnf_text(clauses, num_vars)      the CNF text vorbix writes for a clause list
// write_problem(root, p, comment)  the three files (comment, when given, as root.cnf's first line)
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/clauses.h"

struct Problem {
  int num_vars = 0;   // the variable count of the formula's header
  DNF clauses;        // the stored clauses: a clause with a repeated literal keeps one, a clause
                      // with complementary literals is dropped; position = clause index
  CLAUSE free_vars;   // the numbers of root.txt, in file order
  CLAUSE targets;     // the numbers of root.clauses, in file order: 0-based clause indices
                      // (see core/targets.h for the ones that select nothing)
  bool complete = true;  // false: the reading was stopped (see read_problem)
};

// Reads root.cnf, root.txt and root.clauses, in that order. keep_going, when given, is asked
// every few megabytes of root.cnf: once it returns false the reading ends there, with the
// clauses read so far, the header's variable count, no free variables and no targets, and
// complete false.
Problem read_problem(const std::string& root, const std::function<bool()>& keep_going = {});

// Reads the DIMACS CNF file at path into clauses and num_vars. A file that cannot be opened
// throws the fault "cannot open PATH: REASON", with diagnostic (a line end included, when not
// empty) as its standard-output text.
// keep_going as read_dimacs1's (io/io.h); returns false when it stopped the reading.
bool read_cnf(const std::string& path, DNF& clauses, int& num_vars, const std::string& diagnostic = "",
              const std::function<bool()>& keep_going = {});

// A problem from clauses in memory. A literal 0, a variable above num_vars (when given, else
// the largest variable of the clauses and free variables) and a clause with complementary
// literals are faults; a repeated literal counts once. Targets are positions in clauses.
Problem problem_from_clauses(const std::vector<std::vector<int>>& clauses, const std::vector<int>& free_vars,
                             const std::vector<int>& targets, int num_vars = 0);

// Throws when a free variable of p lies outside 1..p.num_vars; source ("dir/name.txt", say)
// opens the message.
void check_free_vars(const Problem& p, const std::string& source);

std::string cnf_text(const DNF& clauses, int num_vars);

// Writes root.cnf, root.txt (free variables) and root.clauses (targets), each replacing its
// file only once complete (see io/atomic_file.h).
void write_problem(const std::string& root, const Problem& p, const std::string& comment = "");
