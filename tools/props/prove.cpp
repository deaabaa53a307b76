// Running ABC's PDR on chunks of properties and reading its verdicts.
#include "tools/props/prove.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "tools/problem/text_file.h"
#include "tools/props/children.h"

namespace {

// Has ABC decide the properties chunk by chunk. Each contiguous chunk becomes an AIGER file in the
// private folder and one berkeley-abc command of a child pool, tagged with its chunk number. As a
// child ends, the pool's callback turns that tag back into the chunk's first property, parses the
// output and copies the verdicts into place. A verdict starts undecided and changes only when the
// chunk's whole output was accepted.
void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

bool read_pdr_output(const std::string& text, size_t n, std::vector<std::optional<bool>>& verdicts) {
  verdicts.assign(n, std::nullopt);
  std::vector<char> decided(n, 0);  // refuted or timed out
  static const std::regex asserted(R"(^Output (\d+) was asserted)"), timed_out(R"(^Timing out on output (\d+))"),
      summary(R"(Properties:\s+All = (\d+)\. Proved = (\d+)\. Disproved = (\d+)\.)");
  std::istringstream in(text);
  std::string line;
  std::smatch m;
  long all = -1, proved = -1, disproved = -1;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, asserted) || std::regex_search(line, m, timed_out)) {
      size_t k = std::stoul(m[1]);
      // An output number the file does not have makes the whole text unreadable; verdicts may be
      // partly filled by then, so a caller must ignore them on false.
      if (k >= n) return false;
      // Both patterns are anchored at the line's start, so the first letter tells which one
      // matched: O for asserted, T for timing out.
      bool refuted = line[0] == 'O';
      if (refuted) verdicts[k] = false;
      decided[k] = 1;
    } else if (std::regex_search(line, m, summary)) {
      all = std::stol(m[1]), proved = std::stol(m[2]), disproved = std::stol(m[3]);
    }
  }
  // all starts at -1, so output without the summary line fails here too.
  if (all != (long)n) return false;
  long left = 0, refuted = 0;
  // An undecided verdict does not compare equal to false, so only refuted outputs are counted.
  for (size_t k = 0; k < n; k++) left += !decided[k], refuted += verdicts[k] == false;
  if (refuted != disproved) return false;
  // With n = 5, output 1 asserted and output 3 timed out, three are left: "Proved = 3" makes 0, 2
  // and 4 proved, while "Proved = 2" leaves them undecided, since nothing tells which two were
  // meant.
  if (left == proved)
    for (size_t k = 0; k < n; k++)
      if (!decided[k]) verdicts[k] = true;
  return true;
}

ProveResult prove_properties(const Netlist& net, const std::vector<NamedClause>& props, int jobs, double seconds,
                             const std::string& dir, const std::atomic<bool>& stop) {
  ProveResult r;
  r.proved.assign(props.size(), std::nullopt);
  if (props.empty()) return r;
  size_t chunks = std::min(props.size(), (size_t)std::max(jobs, 1));
  // Rounded up, so 10 properties on 4 jobs go as 3, 3, 3 and 1; 5 on 4 jobs go as 2, 2 and 1, one
  // chunk fewer than jobs.
  size_t per = (props.size() + chunks - 1) / chunks;
  ChildPool pool(jobs);
  std::vector<size_t> first;  // by chunk: its first property
  for (size_t start = 0; start < props.size(); start += per) {
    size_t c = first.size();
    first.push_back(start);
    std::vector<NamedClause> part(props.begin() + start, props.begin() + std::min(props.size(), start + per));
    std::string aig = "prove" + std::to_string(c) + ".aig";
    write_text(dir + "/" + aig, aiger_with_properties(net, part, true, {}));
    // At least 1, as a limit below a millisecond would be cut to 0.
    long ms = std::max(1L, (long)(seconds * 1000));
    // The file name is ABC script text: ABC runs in the folder, so the name is letters and
    // digits only, with no ';' or space that could change the script, whatever the folder is.
    std::string script = "read " + aig + "; fold; pdr -a -v -H " + std::to_string(ms);
    pool.add({{"berkeley-abc", "-c", script}, dir + "/prove" + std::to_string(c) + ".out",
              dir, seconds * part.size() + 30, (int)c});
  }
  pool.run(stop, [&](const Command& cmd, const Outcome& o) {
    // The last chunk may be shorter than per, so its size is worked out again as when it was
    // written.
    size_t c = cmd.tag, start = first[c], n = std::min(props.size(), start + per) - start;
    r.cpu_time += o.cpu_time;
    std::string failure;
    std::vector<std::optional<bool>> verdicts;
    if (o.end == Outcome::End::NotStarted)
      failure = o.message.empty() ? "not started" : o.message;
    else if (o.end == Outcome::End::Stopped)
      failure = "stopped";
    else if (o.end == Outcome::End::Deadline)
      failure = "past its time";
    else if (o.end == Outcome::End::Signalled)
      failure = "ended by signal " + std::to_string(o.status);
    else if (!read_pdr_output(read_text(cmd.output), n, verdicts))
      failure = "output not understood (exit status " + std::to_string(o.status) + ")";
    if (!failure.empty()) {
      // Only the first failure reported is kept, with properties counted from 1.
      if (r.message.empty()) r.message = "properties " + std::to_string(start + 1) + " to " + std::to_string(start + n) + ": " + failure;
      return;
    }
    for (size_t k = 0; k < n; k++) r.proved[start + k] = verdicts[k];
  });
  return r;
}
