// The runs of vorbix-props, their checks, and the classification of the merged properties.
#include "tools/props/props.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/cpu_time.h"
#include "io/atomic_file.h"
#include "io/problem.h"
#include "tools/aig/export.h"
#include "tools/aig/inductive.h"
#include "tools/aig/properties.h"
#include "tools/circuit/front_end.h"
#include "tools/circuit/private_dir.h"
#include "tools/problem/option_value.h"
#include "tools/props/and_inverter.h"
#include "tools/props/children.h"
#include "tools/props/merge.h"
#include "tools/props/prove.h"
#include "tools/props/selection.h"

namespace {

using Clock = std::chrono::steady_clock;

// A JSON file a child wrote, or null when it is missing or unreadable.
nlohmann::json read_json(const std::string& path) {
  std::ifstream in(path);
  if (!in) return nullptr;
  try {
    return nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception&) {
    return nullptr;
  }
}

// The last line of a child's output, for a message.
std::string last_line(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

// Why a child that did not exit normally ended, "" when it did.
std::string abnormal_end(const Outcome& o, const std::string& what) {
  switch (o.end) {
    case Outcome::End::NotStarted: return o.message.empty() ? what + " was not started" : o.message;
    case Outcome::End::Stopped: return what + " was stopped";
    case Outcome::End::Deadline: return what + " ran past its wall-clock deadline and was killed";
    case Outcome::End::Signalled: return what + " was ended by signal " + std::to_string(o.status);
    case Outcome::End::Exited: return "";
  }
  return "";
}

// The targets: --latches, --targets all|N [--seed S], else every latch with a reset value.
std::vector<int> target_latches(const Netlist& net, const PropsOptions& o) {
  if (o.latches && o.targets) throw OptionError("--targets and --latches exclude each other");
  if (o.latches) return select_latches(net, "latches", *o.latches, true);
  CircuitOptions c;
  c.targets = o.targets;
  c.seed = o.seed;
  UnrollOptions u = unroll_options(net, c);
  if (u.target_latches) return *u.target_latches;
  std::vector<int> all;
  for (size_t i = 0; i < net.latches.size(); i++)
    if (net.signals[net.latches[i]].reset >= 0) all.push_back((int)i);
  return all;
}

// The state of the latch literals of a solution clause over the map's variables.
std::vector<int> latch_clause(const std::vector<int>& clause, const std::map<int, int>& latch_of_var) {
  std::vector<int> out;
  for (int lit : clause) {
    auto it = latch_of_var.find(abs(lit));
    if (it == latch_of_var.end()) throw std::logic_error("a solution clause over a variable that is no free latch");
    out.push_back(lit > 0 ? it->second + 1 : -it->second - 1);
  }
  return out;
}

// The state of a run in the pool: its files and what it came to.
struct RunFiles {
  std::string root;
  bool partial = false;  // checked with --partial (vorbix stopped at its time limit)
};

}  // namespace

Report run_props(const PropsOptions& o) {
  auto start = Clock::now();
  double cpu_at_start = process_cpu_seconds();
  std::atomic<bool> never(false);
  const std::atomic<bool>& stop = o.stop ? *o.stop : never;
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  if (o.frames < 1) throw OptionError("--frames wants a number of at least 1");
  if (o.time_limit < 0) throw OptionError("--time-limit wants a number of seconds, 0 for none");

  Netlist net = read_circuit(o.design, o.top);
  bool any_reset = false;
  for (int l : net.latches) any_reset = any_reset || net.signals[l].reset >= 0;
  if (!any_reset)
    throw std::runtime_error(o.design + ": no latch has a reset value, so there is no reset clause to take out");
  std::vector<int> targets = target_latches(net, o);
  if (targets.empty()) throw OptionError("no target: --targets 0 leaves no reset clause to take out");
  std::sort(targets.begin(), targets.end());
  std::vector<int> free = o.free_latches ? select_latches(net, "free-latches", *o.free_latches, false)
                                         : std::vector<int>();
  if (!o.free_latches)
    for (size_t i = 0; i < net.latches.size(); i++) free.push_back((int)i);
  std::vector<PartialState> states;
  for (const std::string& s : o.reachable) states.push_back(parse_state(net, s));

  Report r;
  r.design = o.design;
  r.top = o.top;
  r.frames = o.frames;
  r.engine = o.engine;
  r.time_limit = o.time_limit;
  r.jobs = o.jobs > 0 ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
  r.prove = o.prove;
  r.reachable = o.reachable;
  auto name = [&](int latch) {
    const std::string& n = net.signals[net.latches[latch]].name;
    return n.empty() ? "l" + std::to_string(latch) : n;
  };
  for (int l : free) r.free_latches.push_back(name(l));

  UnrollOptions u;
  u.frames = o.frames;
  u.target_latches = targets;
  u.free_latches = free;
  Unrolling unrolled = unroll(net, u);
  r.circuit = is_and_inverter(o.design) ? net : to_and_inverter(net);
  std::map<int, int> latch_of_var, var_of_latch;
  for (const MapEntry& e : unrolled.map) latch_of_var[e.var] = e.index, var_of_latch[e.index] = e.var;
  // The reset clause of each target: the reset units come first, in latch order.
  std::map<int, int> reset_clause;
  for (size_t i = 0, k = 0; i < net.latches.size(); i++)
    if (net.signals[net.latches[i]].reset >= 0) reset_clause[(int)i] = (int)k++;

  PrivateDir dir("vorbix-props");
  Problem whole = unrolled.problem;
  whole.targets.clear();
  write_problem(dir.path() + "/design", whole, "vorbix-props " + o.design + " --frames " + std::to_string(o.frames));

  // One root per run: its own .clauses, links to the shared .cnf and .txt.
  std::vector<RunFiles> files(targets.size());
  r.runs.resize(targets.size());
  ChildPool pool(r.jobs);
  double deadline = o.time_limit > 0 ? 2 * o.time_limit + 30 : 0;
  for (size_t k = 0; k < targets.size(); k++) {
    std::string root = dir.path() + "/run" + std::to_string(k);
    files[k].root = root;
    if (symlink("design.cnf", (root + ".cnf").c_str()) != 0 || symlink("design.txt", (root + ".txt").c_str()) != 0)
      throw std::runtime_error("cannot link the problem files in " + dir.path());
    std::ofstream(root + ".clauses") << reset_clause.at(targets[k]) << "\n";
    r.runs[k].target = name(targets[k]);
    r.runs[k].latch = targets[k];
    r.runs[k].verdict = "stopped";
    std::vector<std::string> argv{o.bin_dir + "/vorbix", root, "--engine=" + o.engine, "--stats=" + root + ".stats.json"};
    if (o.time_limit > 0) argv.push_back("t" + std::to_string(o.time_limit));
    pool.add({argv, root + ".out", "", deadline, (int)(2 * k)});
  }

  std::set<std::vector<int>> distinct;
  Progress progress{"runs", 0, targets.size(), 0, 0};
  auto report_progress = [&](const std::string& phase) {
    progress.phase = phase;
    progress.properties = distinct.size();
    progress.elapsed = elapsed();
    if (o.progress) o.progress(progress);
  };
  report_progress("runs");
  pool.run(
      stop,
      [&](const Command& c, const Outcome& out) {
        size_t k = c.tag / 2;
        bool is_check = c.tag % 2 == 1;
        RunResult& run = r.runs[k];
        run.wall_time += out.wall_time;
        std::string root = files[k].root;
        if (!is_check) {
          run.cpu_time = out.cpu_time;
          std::string why = abnormal_end(out, "vorbix");
          nlohmann::json stats = read_json(root + ".stats.json");
          std::string verdict = stats.is_object() && stats["verdict"].is_string() ? stats["verdict"] : "";
          std::string stopped_by = stats.is_object() && stats["stopped_by"].is_string() ? stats["stopped_by"] : "";
          if (why.empty() && verdict == "finished") {
            run.verdict = "finished";
          } else if (why.empty() && verdict == "not finished" && stopped_by == "time limit") {
            run.verdict = "time limit";
            files[k].partial = true;
          } else {
            run.verdict = out.end == Outcome::End::Stopped || out.end == Outcome::End::NotStarted ? "stopped" : "failed";
            run.message = !why.empty() ? why
                          : stats.is_object() && stats["message"].is_string()
                              ? std::string(stats["message"])
                              : "vorbix ended with status " + std::to_string(out.status) + ": " + last_line(c.output);
            progress.runs_done++;
            report_progress("runs");
            return;
          }
          std::vector<std::string> argv{o.bin_dir + "/vorbix-check", root};
          if (files[k].partial) argv.push_back("--partial");
          pool.add({argv, root + ".check.out", "", deadline, (int)(2 * k + 1)}, true);
          return;
        }
        run.check_cpu_time = out.cpu_time;
        progress.runs_done++;
        std::string why = abnormal_end(out, "vorbix-check");
        if (why.empty() && out.status == 0) {
          run.verified = true;
          for (const std::vector<int>& cl : read_solution(root)) {
            run.solution.push_back(latch_clause(cl, latch_of_var));
            std::vector<int> sorted = run.solution.back();
            std::sort(sorted.begin(), sorted.end());
            distinct.insert(sorted);
          }
          run.clauses = (int)run.solution.size();
        } else {
          if (out.end == Outcome::End::Stopped || out.end == Outcome::End::NotStarted) run.verdict = "stopped";
          run.message = !why.empty() ? why : "vorbix-check: " + last_line(c.output);
        }
        report_progress("runs");
      },
      [&, last = Clock::now()]() mutable {
        if (Clock::now() - last > std::chrono::milliseconds(250)) {
          last = Clock::now();
          report_progress("runs");
        }
      });
  r.complete = !stop;

  // The verified runs' clauses, merged, in the design's names.
  std::vector<SourcedClause> sourced;
  for (const RunResult& run : r.runs)
    if (run.verified)
      for (const std::vector<int>& cl : run.solution) sourced.push_back({cl, {run.target}});
  std::vector<MapEntry> entries = unrolled.map;
  VarNames names(entries);
  for (SourcedClause& m : merge_clauses(sourced)) {
    Property p;
    std::vector<int> cnf;
    for (int lit : m.clause) cnf.push_back(lit > 0 ? var_of_latch.at(lit - 1) : -var_of_latch.at(-lit - 1));
    p.text = property_text(cnf, names);
    p.clause = std::move(m.clause);
    p.from = std::move(m.from);
    for (const PartialState& s : states)
      if (violates(s, p.clause)) p.violated_by.push_back(s.text);
    r.properties.push_back(std::move(p));
  }

  report_progress("invariants");
  std::vector<StateClause> clauses;
  for (const Property& p : r.properties) clauses.push_back(p.clause);
  std::vector<Verdict> verdicts = largest_inductive(r.circuit, clauses);
  for (size_t i = 0; i < verdicts.size(); i++) r.properties[i].invariant = verdicts[i] == Verdict::Invariant;

  if (o.prove && !stop) {
    report_progress("prove");
    std::vector<NamedClause> named;
    for (const Property& p : r.properties) named.push_back({p.clause, p.text});
    ProveResult pr = prove_properties(r.circuit, named, r.jobs, o.prove_time > 0 ? o.prove_time : o.time_limit > 0 ? o.time_limit : 60,
                                      dir.path(), stop);
    for (size_t i = 0; i < pr.proved.size(); i++) r.properties[i].proved = pr.proved[i];
    r.prove_message = pr.message;
    r.complete = r.complete && !stop;
  }
  std::stable_partition(r.properties.begin(), r.properties.end(), [](const Property& p) { return p.unwanted(); });
  r.cpu_time = process_cpu_seconds() - cpu_at_start;  // the children's too: the pool waited for each
  r.wall_time = elapsed();
  report_progress("done");
  return r;
}

void write_report_aiger(const std::string& path, const Report& r) {
  std::vector<NamedClause> named;
  std::vector<std::string> comments{"bad-state properties of " + r.design + " after " + std::to_string(r.frames) +
                                    " frames from vorbix-props: property K is true exactly in the states that violate property K of the report" +
                                    (r.complete ? "" : " (an incomplete report)")};
  for (const Property& p : r.properties) {
    comments.push_back("b" + std::to_string(named.size()) + ": " + p.text);
    named.push_back({p.clause, p.text});
  }
  bool binary = path.size() < 4 || path.compare(path.size() - 4, 4, ".aag") != 0;
  std::string text = aiger_with_properties(r.circuit, named, binary, comments);
  AtomicFile f(path);
  fwrite(text.data(), 1, text.size(), f.stream());
  f.commit();
}
