// The report's table, JSON and CSV.
#include "tools/props/report.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace {

// Renders a Report as a terminal table, JSON or CSV without changing it. Properties and runs come
// out in the order the report holds them, so any sorting must be done before. The table and the
// JSON take their totals from one counting pass, which keeps them in agreement; the CSV has rows
// only. A property ABC did not decide stays distinct from a refuted one in each form: a word in
// the table, null in JSON, an empty field in CSV.
std::string join(const std::vector<std::string>& items, const std::string& sep) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : sep) + s;
  return out;
}

// ABC's word on a property.
std::string proved_word(const Property& p) { return !p.proved ? "undecided" : *p.proved ? "proved" : "refuted"; }

// text padded with blanks to width (longer text is kept whole).
std::string padded(const std::string& text, size_t width) {
  // The size test must come first: the subtraction is unsigned and would wrap to a huge count for
  // longer text.
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// A CSV field, quoted when it holds a comma, a quote or a line end.
std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string out = "\"";
  // A quote inside a quoted field is doubled, so a"b is written as "a""b".
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

Summary summarize(const Report& r) {
  Summary s;
  s.runs = r.runs.size();
  for (const RunResult& run : r.runs) {
    // A bool adds 0 or 1, and each run lands in exactly one of the two counts; a run that was
    // stopped, or timed out without a verified answer, is therefore counted as failed.
    s.verified += run.verified;
    s.failed += !run.verified;
  }
  s.properties = r.properties.size();
  for (const Property& p : r.properties) {
    s.invariant += p.invariant;
    s.unwanted += p.unwanted();
    // An empty optional equals neither true nor false, so undecided properties are in neither
    // count and proved plus refuted can be less than properties.
    s.proved += p.proved == true;
    s.refuted += p.proved == false;
  }
  return s;
}

std::string report_table(const Report& r) {
  std::string out;
  char line[256];
  // 8 is the length of the heading "property", the narrowest the column can be.
  size_t width = 8;
  for (const Property& p : r.properties) width = std::max(width, p.text.size());
  // One long clause must not widen every row: past 60 its own row runs over and its later columns
  // shift right, but the text is not cut.
  width = std::min<size_t>(width, 60);
  // The blanks in the headings match the cells below, 9 wide with 2 blanks after each; change both
  // together.
  out += padded("property", width) + "  unwanted   invariant  " + (r.prove ? "ABC        " : "") + "from\n";
  for (const Property& p : r.properties) {
    out += padded(p.text, width) + "  " + padded(p.unwanted() ? "UNWANTED" : "", 9) + "  " +
           padded(p.invariant ? "invariant" : "", 9) + "  ";
    if (r.prove) out += padded(proved_word(p), 9) + "  ";
    out += join(p.from, ",") + "\n";
    if (p.unwanted()) out += "    violated by " + join(p.violated_by, "; ") + "\n";
  }
  // Runs are listed here by verification, not by verdict: one that hit its time limit but had its
  // clauses verified is left out.
  for (const RunResult& run : r.runs)
    if (!run.verified)
      out += "run " + run.target + ": " + run.verdict + (run.message.empty() ? "" : ": " + run.message) + "\n";
  Summary s = summarize(r);
  // Only numbers and fixed words go through the 256-byte buffer; names and messages of unbounded
  // length are appended to the string directly.
  snprintf(line, sizeof line, "%zu of %zu runs verified; %zu properties, %zu invariant, %zu unwanted", s.verified,
           s.runs, s.properties, s.invariant, s.unwanted);
  out += line;
  if (r.prove) {
    snprintf(line, sizeof line, ", %zu proved and %zu refuted by ABC", s.proved, s.refuted);
    out += line;
  }
  snprintf(line, sizeof line, "; %.1f s, %.1f s CPU%s\n", r.wall_time, r.cpu_time,
           r.complete ? "" : "; INCOMPLETE: stopped before every run was done");
  out += line;
  if (!r.prove_message.empty()) out += "ABC: " + r.prove_message + "\n";
  return out;
}

std::string report_json(const Report& r) {
  using json = nlohmann::ordered_json;
  // Made arrays explicitly, so that a report without runs or properties prints [] and not null.
  json runs = json::array(), props = json::array();
  for (const RunResult& run : r.runs)
    runs.push_back({{"target", run.target}, {"latch", run.latch}, {"verdict", run.verdict}, {"verified", run.verified},
                    {"cpu_time", run.cpu_time}, {"check_cpu_time", run.check_cpu_time}, {"wall_time", run.wall_time},
                    {"clauses", run.clauses}, {"message", run.message.empty() ? json(nullptr) : json(run.message)}});
  for (const Property& p : r.properties)
    props.push_back({{"text", p.text}, {"from", p.from}, {"invariant", p.invariant}, {"unwanted", p.unwanted()},
                     {"violated_by", p.violated_by}, {"proved", p.proved ? json(*p.proved) : json(nullptr)}});
  Summary s = summarize(r);
  // A braced list of pairs that each start with a string becomes a JSON object, and ordered_json
  // keeps the keys in the order written here.
  json doc{{"tool", "vorbix-props"},
           {"design", r.design},
           {"top", r.top.empty() ? json(nullptr) : json(r.top)},
           {"frames", r.frames},
           {"engine", r.engine},
           {"time_limit", r.time_limit},
           {"jobs", r.jobs},
           {"free_latches", r.free_latches},
           {"reachable", r.reachable},
           {"prove", r.prove},
           {"complete", r.complete},
           {"summary",
            {{"runs", s.runs}, {"verified", s.verified}, {"failed", s.failed}, {"properties", s.properties},
             {"invariant", s.invariant}, {"unwanted", s.unwanted}, {"proved", s.proved}, {"refuted", s.refuted}}},
           {"wall_time", r.wall_time},
           {"cpu_time", r.cpu_time},
           {"prove_message", r.prove_message.empty() ? json(nullptr) : json(r.prove_message)},
           {"runs", runs},
           {"properties", props}};
  // Indented by one blank per level; dump throws when a string is not valid UTF-8.
  return doc.dump(1) + "\n";
}

std::string report_csv(const Report& r) {
  // The column order here must match the order in which the fields are appended below.
  std::string out = "text,from,invariant,unwanted,violated_by,proved,complete\n";
  for (const Property& p : r.properties) {
    std::string proved = !p.proved ? "" : *p.proved ? "true" : "false";
    // States can contain commas themselves, as in "full=1,count[0]=0", so they are joined by "; "
    // and the field is quoted when needed.
    out += csv_field(p.text) + "," + csv_field(join(p.from, " ")) + "," + (p.invariant ? "true" : "false") + "," +
           (p.unwanted() ? "true" : "false") + "," + csv_field(join(p.violated_by, "; ")) + "," + proved + "," +
           (r.complete ? "true" : "false") + "\n";
  }
  return out;
}
