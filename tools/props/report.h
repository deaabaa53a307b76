// What vorbix-props found on a design: its runs, one per target, and the properties they
// gave, merged and classified; and the report's forms (a table for the terminal, JSON, CSV).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/circuit/netlist.h"

// One run: the reset clause of one latch taken out.
struct RunResult {
  std::string target;           // the latch, in the design's names
  int latch = -1;               // its index
  std::string verdict;          // "finished", "time limit", "failed" or "stopped" (Ctrl-C)
  bool verified = false;        // vorbix-check verified the solution (--partial for "time limit")
  double cpu_time = 0;          // vorbix's user and system CPU seconds
  double check_cpu_time = 0;    // vorbix-check's
  double wall_time = 0;         // both
  int clauses = 0;              // solution clauses of a verified run
  std::string message;          // what went wrong, "" when nothing did
  std::vector<std::vector<int>> solution;  // its clauses over latches (+(i+1): latch i is 1)
};

struct Property {
  std::vector<int> clause;                // over latches, +(i+1) for latch i at 1, ascending by latch
  std::string text;                       // as vorbix-aig --explain prints it
  std::vector<std::string> from;          // the targets whose runs gave it or a clause it subsumes
  bool invariant = false;                 // in the largest inductive invariant
  std::vector<std::string> violated_by;   // the --reachable states that violate it
  std::optional<bool> proved;             // ABC's PDR: true proved, false refuted, none undecided or not asked
  bool unwanted() const { return !violated_by.empty(); }
};

struct Report {
  std::string design;
  std::string top;
  int frames = 0;
  std::string engine;
  double time_limit = 0;
  int jobs = 0;
  std::vector<std::string> free_latches;  // the latches the properties speak of
  std::vector<std::string> reachable;     // the states given
  bool prove = false;                     // ABC was asked
  bool complete = false;                  // every run went its course and was classified
  std::vector<RunResult> runs;
  std::vector<Property> properties;       // unwanted first, then by text
  double wall_time = 0;
  double cpu_time = 0;                    // of every child and of this process
  std::string prove_message;              // what went wrong with ABC, "" when nothing did
  Netlist circuit;                        // the design as and- and not-gates, for the AIGER export
};

// Counts of a report for a summary line: runs finished and verified, failed, and the
// properties of each kind.
struct Summary {
  size_t runs = 0, verified = 0, failed = 0, properties = 0, invariant = 0, unwanted = 0, proved = 0, refuted = 0;
};
Summary summarize(const Report& r);

// The report as a table for the terminal: the unwanted properties first, then the others,
// each with its classes and the targets it came from, then the runs that failed and a
// summary line.
std::string report_table(const Report& r);

// The report as JSON (see docs/props.md for its keys), with a line end.
std::string report_json(const Report& r);

// One CSV row per property: text, from (space-separated), invariant, unwanted, violated_by,
// proved (true, false or empty), complete (the report's, on every row, so that a row of an
// incomplete report cannot pass for one of a finished report).
std::string report_csv(const Report& r);
