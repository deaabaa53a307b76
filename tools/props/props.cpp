// The runs of vorbix-props, their checks, and the classification of the merged properties.
#include "tools/props/props.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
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
#include "tools/problem/text_file.h"
#include "tools/props/and_inverter.h"
#include "tools/props/children.h"
#include "tools/props/merge.h"
#include "tools/props/prove.h"
#include "tools/props/selection.h"

namespace {

using Clock = std::chrono::steady_clock;

// A JSON file a child wrote, or null when it is missing or unreadable.
nlohmann::json read_json(const std::string& path) {
  // A missing file and a broken one both give null, so callers test is_object() before they look
  // at a key. A child that was killed while writing thus counts as one without a result.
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
  // Blank lines are passed over, so a trailing empty line does not hide the message. A missing or
  // empty file gives "".
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

// Why a child that did not exit normally ended, "" when it did.
std::string abnormal_end(const Outcome& o, const std::string& what) {
  // An empty result says only that the child exited by itself, not that it succeeded: the caller
  // still has to look at the status or at the files it wrote.
  switch (o.end) {
    case Outcome::End::NotStarted: return o.message.empty() ? what + " was not started" : o.message;
    case Outcome::End::Stopped: return what + " was stopped";
    case Outcome::End::Deadline: return what + " ran past its wall-clock deadline and was killed";
    case Outcome::End::Signalled: return what + " was ended by signal " + std::to_string(o.status);
    case Outcome::End::Exited: return "";
  }
  return "";
}

// Whether a child was stopped, or never started, for a stop request (a child that could not
// be started has a message and failed).
bool stopped(const Outcome& o) {
  return o.end == Outcome::End::Stopped || (o.end == Outcome::End::NotStarted && o.message.empty());
}

// The targets: --latches, --targets all|N [--seed S], else every latch with a reset value.
std::vector<int> target_latches(const Netlist& net, const PropsOptions& o) {
  // Returns latch indices in whatever order the selection gives; prepare sorts them.
  if (o.latches && o.targets) throw OptionError("--targets and --latches exclude each other");
  if (o.latches) return select_latches(net, "latches", *o.latches, true);
  // A --targets choice goes through the circuit front end's own option handling. Only when that
  // leaves the targets open does the loop below take each latch whose reset is not negative, a
  // negative one meaning no reset value.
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
  // Turns literals over problem variables into literals over latch indices, moved up by one so
  // that latch 0 can carry a sign. If variable 7 stands for latch 2, the literal -7 becomes -3.
  std::vector<int> out;
  for (int lit : clause) {
    auto it = latch_of_var.find(abs(lit));
    // The variables of the map are those of the free latches, so another variable here means the
    // solution and this unrolling do not belong together.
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

// The design read and checked against the options, and unrolled once for every target.
struct Prepared {
  // Built by prepare for both run_props and plan_batch. The position of a latch in targets is the
  // number k that names its run, its files and its entry in the report.
  Netlist net;
  std::vector<int> targets;  // latch indices, ascending
  std::vector<int> free;
  std::vector<PartialState> states;
  Unrolling unrolled;        // every target's reset clause a target
  // Counts only latches with a reset value: if latches 0 and 2 of three have one, latch 0 maps to
  // clause 0 and latch 2 to clause 1.
  std::map<int, int> reset_clause;  // by latch with a reset value: its clause index
};

// Shared by planning and running, so that a batch planned with some options and a later
// --from-batch call with the same options arrive at the same problem files, which read_batch_runs
// compares as text.
Prepared prepare(const PropsOptions& o) {
  if (o.frames < 1) throw OptionError("--frames wants a number of at least 1");
  if (o.time_limit < 0) throw OptionError("--time-limit wants a number of seconds, 0 for none");
  // The name ends up between quotes in the manifest and inside a command argument, so quotes,
  // spaces and line breaks are refused along with the empty name.
  if (o.engine.empty() || o.engine.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-") != std::string::npos)
    throw OptionError("--engine wants an engine's name, not '" + o.engine + "'");
  Prepared d;
  d.net = read_circuit(o.design, o.top);
  const Netlist& net = d.net;
  bool any_reset = false;
  // Looked at before the targets are chosen, so a design without reset values gets this message
  // and not one about its target options.
  for (int l : net.latches) any_reset = any_reset || net.signals[l].reset >= 0;
  if (!any_reset)
    throw std::runtime_error(o.design + ": no latch has a reset value, so there is no reset clause to take out");
  d.targets = target_latches(net, o);
  if (d.targets.empty()) throw OptionError("no target: --targets 0 leaves no reset clause to take out");
  // Makes run k depend on the set of targets alone and not on the order they were given in. The
  // runK names in a batch rely on this.
  std::sort(d.targets.begin(), d.targets.end());
  if (o.free_latches)
    d.free = select_latches(net, "free-latches", *o.free_latches, false);
  else
    for (size_t i = 0; i < net.latches.size(); i++) d.free.push_back((int)i);
  // Parsed before the unrolling, so a mistyped state is reported before any run starts.
  for (const std::string& s : o.reachable) d.states.push_back(parse_state(net, s));
  UnrollOptions u;
  u.frames = o.frames;
  u.target_latches = d.targets;
  u.free_latches = d.free;
  d.unrolled = unroll(net, u);
  // The reset units come first, in latch order.
  for (size_t i = 0, k = 0; i < net.latches.size(); i++)
    if (net.signals[net.latches[i]].reset >= 0) d.reset_clause[(int)i] = (int)k++;
  return d;
}

// Writes folder/design.cnf and .txt (no targets), and per target k folder/runK.clauses with
// its reset clause and runK.cnf and runK.txt as links to the design's. Returns the roots.
std::vector<std::string> write_run_problems(const std::string& folder, const Prepared& d, const PropsOptions& o) {
  Problem whole = d.unrolled.problem;
  // The shared problem names no target, because each run brings its own in its .clauses file.
  // Working on a copy leaves d.unrolled as it was.
  whole.targets.clear();
  write_problem(folder + "/design", whole, "vorbix-props " + o.design + " --frames " + std::to_string(o.frames));
  std::vector<std::string> roots;
  for (size_t k = 0; k < d.targets.size(); k++) {
    std::string root = folder + "/run" + std::to_string(k);
    // The link targets are relative, so they are looked up in the folder of the link and still
    // hold when the whole folder is moved. symlink fails if the name exists, so the folder must
    // not hold earlier runs.
    if (symlink("design.cnf", (root + ".cnf").c_str()) != 0 || symlink("design.txt", (root + ".txt").c_str()) != 0)
      throw std::runtime_error("cannot link the problem files in " + folder + ": " + strerror(errno));
    std::ofstream clauses(root + ".clauses");
    // The file holds one clause index. at() throws for a target without a reset clause instead of
    // writing a wrong index.
    clauses << d.reset_clause.at(d.targets[k]) << "\n";
    // Closing flushes the stream, so the test after it also sees a write that failed only at that
    // point.
    clauses.close();
    if (!clauses) throw std::runtime_error("cannot write " + root + ".clauses");
    roots.push_back(root);
  }
  return roots;
}

// The runs as a vorbix-batch folder ran them: for each job of BATCH/jobs.txt, the target of
// its problem root (runK) and its result.json; a target without a job or a result stays
// "failed" with the reason. Throws when a job holds another problem than its target's.
void read_batch_runs(const std::string& batch, const std::string& planned, std::vector<RunResult>& runs,
                     const std::map<int, int>& latch_of_var) {
  std::ifstream list(batch + "/jobs.txt");
  if (!list) throw std::runtime_error("cannot open " + batch + "/jobs.txt: is " + batch + " a vorbix-batch folder?");
  // Marks the targets that some job was found for. Those left at 0 get their own message at the
  // end, and the reason given for a job without a result is kept.
  std::vector<char> seen(runs.size(), 0);
  std::string design_cnf = read_text(planned + "/design.cnf"), design_txt = read_text(planned + "/design.txt");
  for (std::string job; std::getline(list, job);) {
    if (job.empty() || job.find('/') != std::string::npos) continue;
    std::string folder = batch + "/jobs/" + job;
    nlohmann::json job_file = read_json(folder + "/job.json");
    // On a non-const value, [] adds a missing key as null, so an absent "source" or "problem" just
    // fails its type test. The object tests come first because [] with a key throws on a string or
    // a number.
    std::string problem = job_file.is_object() && job_file["source"].is_object() && job_file["source"]["problem"].is_string()
                              ? std::string(job_file["source"]["problem"]) : "";
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    // "plan/run12" gives "run12".
    std::string base = problem.substr(problem.find_last_of('/') + 1);
    // Accepts "run" and one to nine digits, which keeps stoul from throwing on text or on a value
    // out of range. The number must also be below the count of targets before it is used as an
    // index.
    if (base.compare(0, 3, "run") != 0 || base.size() < 4 || base.size() > 12 ||
        base.find_first_not_of("0123456789", 3) != std::string::npos || std::stoul(base.substr(3)) >= runs.size())
      throw std::runtime_error(folder + ": the job runs no problem of this call's targets (" + problem + ")");
    size_t k = std::stoul(base.substr(3));
    RunResult& run = runs[k];
    std::string root = folder + "/problem";
    // The three files are compared with those just written for this call. Only if they agree do
    // the variables in the job's solution mean the latches in latch_of_var.
    std::string clauses = read_text(root + ".clauses"), expected = read_text(planned + "/" + base + ".clauses");
    if (clauses != expected || read_text(root + ".txt") != design_txt || read_text(root + ".cnf") != design_cnf)
      throw std::runtime_error(folder + ": its problem is not that of target " + run.target +
                               " with these options (another design, frame count or latch list?)");
    seen[k] = 1;
    nlohmann::json result = read_json(folder + "/result.json");
    if (!result.is_object()) {
      run.verdict = "failed";
      run.message = "the batch's job " + job + " has no result";
      continue;
    }
    // Both helpers give a default for a missing key or a wrong type. contains() must come first,
    // as [] on a const object is undefined for a key that is not there.
    auto text = [](const nlohmann::json& j, const char* key) {
      return j.is_object() && j.contains(key) && j[key].is_string() ? std::string(j[key]) : std::string();
    };
    auto number = [](const nlohmann::json& j, const char* key) {
      return j.is_object() && j.contains(key) && j[key].is_number() ? j[key].get<double>() : 0.0;
    };
    const nlohmann::json &v = result["vorbix"], &c = result["check"];
    std::string verdict = text(v, "verdict"), check = text(c, "verdict");
    run.cpu_time = number(v, "cpu_s");
    run.check_cpu_time = number(c, "cpu_s");
    run.wall_time = number(v, "wall_s") + number(c, "wall_s");
    // A run stopped by its time limit still counts, with the clauses it had by then. Any other
    // unfinished run is failed and its solution is not read.
    bool partial = verdict == "not finished" && text(v, "stopped_by") == "time limit";
    run.verdict = verdict == "finished" ? "finished" : partial ? "time limit" : "failed";
    if (run.verdict == "failed") {
      run.message = "vorbix in job " + job + ": " + (text(v, "message").empty() ? verdict : text(v, "message"));
      continue;
    }
    // If the check says whether it was partial, that must fit how the run ended: a full check for
    // a finished run, a partial one for a run at its time limit. On a mismatch the verdict stays,
    // but the run is not marked verified and its clauses stay out of the report.
    if (check != "verified" || (c.is_object() && c.contains("partial") && c["partial"].is_boolean() && c["partial"].get<bool>() != partial)) {
      run.message = "vorbix-check in job " + job + ": " + (text(c, "message").empty() ? check : text(c, "message"));
      continue;
    }
    run.verified = true;
    // The solution is read only after the check is known to have passed, so no unchecked clause
    // reaches the merge.
    for (const std::vector<int>& cl : read_solution(root)) run.solution.push_back(latch_clause(cl, latch_of_var));
    run.clauses = (int)run.solution.size();
  }
  for (size_t k = 0; k < runs.size(); k++)
    if (!seen[k]) runs[k].verdict = "failed", runs[k].message = "no job of the batch runs this target";
}

}  // namespace

// The path is: prepare the design, run vorbix and its check per target or read both from a batch,
// merge the verified clauses, find the largest inductive set, and prove if asked. A failed run is
// recorded in its RunResult and does not end the others. A bad option or unusable input throws.
Report run_props(const PropsOptions& o) {
  auto start = Clock::now();
  double cpu_at_start = process_cpu_seconds();
  // Stays false and takes the place of a missing stop flag, so the code below needs no null test.
  std::atomic<bool> never(false);
  const std::atomic<bool>& stop = o.stop ? *o.stop : never;
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  Prepared d = prepare(o);
  const Netlist& net = d.net;
  const std::vector<int>& targets = d.targets;
  const Unrolling& unrolled = d.unrolled;

  Report r;
  r.design = o.design;
  r.top = o.top;
  r.frames = o.frames;
  r.engine = o.engine;
  r.time_limit = o.time_limit;
  // hardware_concurrency may return 0 when the number of cores is unknown, hence the minimum of 1.
  r.jobs = o.jobs > 0 ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
  r.prove = o.prove;
  r.reachable = o.reachable;
  for (int l : d.free) r.free_latches.push_back(latch_label(d.net, l));
  // The clauses carry latch indices of net and are later tested on r.circuit, so the conversion
  // has to keep the latches in the same order.
  r.circuit = is_and_inverter(o.design) ? net : to_and_inverter(net);
  std::map<int, int> latch_of_var, var_of_latch;
  // One map for each direction: solutions come in over variables, and naming a merged property
  // needs the variables again.
  for (const MapEntry& e : unrolled.map) latch_of_var[e.var] = e.index, var_of_latch[e.index] = e.var;

  // Has to live until the proofs are done, as they work in this folder too. With --from-batch it
  // holds the problems that the batch's are compared with.
  PrivateDir dir("vorbix-props");
  std::vector<std::string> roots = write_run_problems(dir.path(), d, o);
  std::vector<RunFiles> files(targets.size());
  r.runs.resize(targets.size());
  ChildPool pool(r.jobs);
  // A wall-clock bound above the CPU limit, since a child on a busy machine gets less than a full
  // core: a limit of 60 gives 150 seconds. Without a time limit it is 0.
  double deadline = o.time_limit > 0 ? 2 * o.time_limit + 30 : 0;
  for (size_t k = 0; k < targets.size(); k++) {
    std::string root = roots[k];
    files[k].root = root;
    r.runs[k].target = latch_label(d.net, targets[k]);
    r.runs[k].latch = targets[k];
    // The verdict until an outcome replaces it.
    r.runs[k].verdict = "stopped";
    std::vector<std::string> argv{o.bin_dir + "/vorbix", root, "--engine=" + o.engine, "--stats=" + root + ".stats.json"};
    if (o.time_limit > 0) argv.push_back("t" + std::to_string(o.time_limit));
    // With --from-batch nothing is queued, because the results come from the batch folder.
    if (o.from_batch.empty()) pool.add({argv, root + ".out", "", deadline, (int)(3 * k)});
  }

  // Serves only the count in the progress display. Equal clauses count once but subsumed ones are
  // not taken out, so the number can be above that of the final report.
  std::set<std::vector<int>> distinct;
  Progress progress{"runs", 0, targets.size(), 0, 0};
  if (!o.from_batch.empty()) {
    read_batch_runs(o.from_batch, dir.path(), r.runs, latch_of_var);
    progress.runs_done = targets.size();
  }
  auto report_progress = [&](const std::string& phase) {
    progress.phase = phase;
    progress.properties = distinct.size();
    progress.elapsed = elapsed();
    if (o.progress) o.progress(progress);
  };
  // vorbix-check, by SAT or with property 3 by BDDs, at most the run's time limit of CPU
  // time (the system's CPU limit, its signal ending it), and the run's wall deadline.
  auto check_command = [&](const std::string& root, bool partial, bool bdd, int tag) {
    std::vector<std::string> argv{o.bin_dir + "/vorbix-check", root};
    if (partial) argv.push_back("--partial");
    if (bdd) argv.push_back("--method=bdd");
    // The two methods write to different files, so the output of the SAT check is still there
    // after a check by BDDs.
    Command c{argv, root + (bdd ? ".bdd-check.out" : ".check.out"), "", deadline, tag};
    c.cpu_limit = o.time_limit;
    return c;
  };
  report_progress("runs");
  pool.run(
      stop,
      [&](const Command& c, const Outcome& out) {
        // Tags: 3k for target k's vorbix, 3k + 1 for its check by SAT, 3k + 2 by BDDs.
        size_t k = c.tag / 3;
        // Tag 7, for example, is target 2 at stage 1, its check by SAT.
        int stage = c.tag % 3;
        RunResult& run = r.runs[k];
        // Adds up over the run and its one or two checks.
        run.wall_time += out.wall_time;
        std::string root = files[k].root;
        if (stage == 0) {
          run.cpu_time = out.cpu_time;
          std::string why = abnormal_end(out, "vorbix");
          nlohmann::json stats = read_json(root + ".stats.json");
          std::string verdict = stats.is_object() && stats["verdict"].is_string() ? stats["verdict"] : "";
          std::string stopped_by = stats.is_object() && stats["stopped_by"].is_string() ? stats["stopped_by"] : "";
          // The verdict comes from the statistics file, and why must be empty as well: a child
          // that was killed does not count as finished even if it had written one.
          if (why.empty() && verdict == "finished") {
            run.verdict = "finished";
          } else if (why.empty() && verdict == "not finished" && stopped_by == "time limit") {
            run.verdict = "time limit";
            // Makes check_command pass --partial for this run.
            files[k].partial = true;
          } else {
            run.verdict = stopped(out) ? "stopped" : "failed";
            run.message = !why.empty() ? why
                          : stats.is_object() && stats["message"].is_string()
                              ? std::string(stats["message"])
                              : "vorbix ended with status " + std::to_string(out.status) + ": " + last_line(c.output);
            // A run that gets no check is over here. The others are counted when their last check
            // ends, so runs_done goes up once per target.
            progress.runs_done++;
            report_progress("runs");
            return;
          }
          pool.add(check_command(root, files[k].partial, false, (int)(3 * k + 1)), true);
          return;
        }
        // Added and not assigned, because a run can have a second check.
        run.check_cpu_time += out.cpu_time;
        std::string why = abnormal_end(out, "vorbix-check");
        // vorbix-check ends a check that its CPU-time signal stops before it decides with status 3.
        bool out_of_time = out.end == Outcome::End::Deadline ||
                           (out.end == Outcome::End::Exited && out.status == 3) ||
                           (out.end == Outcome::End::Signalled && (out.status == SIGXCPU || out.status == SIGKILL));
        // Only a full SAT check leads on to BDDs. A partial check, or a BDD check that runs out of
        // time itself, goes on below and leaves the run unverified with a message.
        if (stage == 1 && out_of_time && !files[k].partial) {
          // The SAT method's property 3 ran out of time: the BDD method decides it, in as
          // much time again.
          pool.add(check_command(root, false, true, (int)(3 * k + 2)), true);
          return;
        }
        progress.runs_done++;
        // Status 0 is the only one taken as verified.
        if (why.empty() && out.status == 0) {
          run.verified = true;
          for (const std::vector<int>& cl : read_solution(root)) {
            run.solution.push_back(latch_clause(cl, latch_of_var));
            // A sorted copy, so that the same literals in another order count as one clause.
            // run.solution keeps the order of the file.
            std::vector<int> sorted = run.solution.back();
            std::sort(sorted.begin(), sorted.end());
            distinct.insert(sorted);
          }
          run.clauses = (int)run.solution.size();
        } else {
          // Apart from a stop, the verdict still tells how vorbix ended. That the check failed
          // shows in verified, which stays false, and in the message.
          if (stopped(out)) run.verdict = "stopped";
          run.message = !why.empty() ? why : "vorbix-check: " + last_line(c.output);
        }
        report_progress("runs");
      },
      [&, last = Clock::now()]() mutable {
        // Keeps the elapsed time moving while no run ends, with at most one report in 250 ms. last
        // belongs to the lambda and survives between calls, which is why it is mutable.
        if (Clock::now() - last > std::chrono::milliseconds(250)) {
          last = Clock::now();
          report_progress("runs");
        }
      });
  // Any stop request up to this point marks the report incomplete, even if it came after the last
  // run had ended.
  r.complete = !stop;

  // The verified runs' clauses, merged, in the design's names.
  std::vector<SourcedClause> sourced;
  // Each clause starts with its own run's target as the single source. merge_clauses then joins
  // the sources of clauses that are equal or subsumed.
  for (const RunResult& run : r.runs)
    if (run.verified)
      for (const std::vector<int>& cl : run.solution) sourced.push_back({cl, {run.target}});
  std::vector<MapEntry> entries = unrolled.map;
  VarNames names(entries);
  for (SourcedClause& m : merge_clauses(sourced)) {
    Property p;
    std::vector<int> cnf;
    // The reverse of latch_clause: -3 means latch 2, and if that is variable 7 the literal becomes
    // -7. The lookup finds each latch, since the literals were made from the same map.
    for (int lit : m.clause) cnf.push_back(lit > 0 ? var_of_latch.at(lit - 1) : -var_of_latch.at(-lit - 1));
    p.text = property_text(cnf, names);
    p.clause = std::move(m.clause);
    p.from = std::move(m.from);
    // Records each --reachable state that contradicts the property, by the text it was given as.
    for (const PartialState& s : d.states)
      if (violates(s, p.clause)) p.violated_by.push_back(s.text);
    r.properties.push_back(std::move(p));
  }

  report_progress("invariants");
  std::vector<StateClause> clauses;
  for (const Property& p : r.properties) clauses.push_back(p.clause);
  // Judges the clauses as one set, since a clause may be inductive only together with others. The
  // verdicts are in the order of r.properties.
  std::vector<Verdict> verdicts = largest_inductive(r.circuit, clauses);
  for (size_t i = 0; i < verdicts.size(); i++) r.properties[i].invariant = verdicts[i] == Verdict::Invariant;

  if (o.prove && !stop) {
    report_progress("prove");
    std::vector<NamedClause> named;
    for (const Property& p : r.properties) named.push_back({p.clause, p.text});
    // The time for a proof is --prove-time if given, else the run's time limit, else 60 seconds,
    // so a proof is bounded even when the runs are not.
    ProveResult pr = prove_properties(r.circuit, named, r.jobs, o.prove_time > 0 ? o.prove_time : o.time_limit > 0 ? o.time_limit : 60,
                                      dir.path(), stop);
    for (size_t i = 0; i < pr.proved.size(); i++) r.properties[i].proved = pr.proved[i];
    r.prove_message = pr.message;
    // A stop during the proofs leaves some properties undecided, so the report is then incomplete
    // although all runs had ended.
    r.complete = r.complete && !stop;
  }
  // Moves the unwanted properties to the front and otherwise keeps their order. It must come after
  // the verdicts and proofs have been stored, because those are matched by position.
  std::stable_partition(r.properties.begin(), r.properties.end(), [](const Property& p) { return p.unwanted(); });
  r.cpu_time = process_cpu_seconds() - cpu_at_start;  // the children's too: the pool waited for each
  r.wall_time = elapsed();
  // Sent last, so that a display can clear itself before the caller prints the report.
  report_progress("done");
  return r;
}

void write_report_aiger(const std::string& path, const Report& r) {
  std::vector<NamedClause> named;
  std::vector<std::string> comments{"bad-state properties of " + r.design + " after " + std::to_string(r.frames) +
                                    " frames from vorbix-props: property K is true exactly in the states that violate property K of the report" +
                                    (r.complete ? "" : " (an incomplete report)")};
  // The index is taken before the property is added, so b0 is the first property of the report and
  // the numbers follow its order.
  for (const Property& p : r.properties) {
    comments.push_back("b" + std::to_string(named.size()) + ": " + p.text);
    named.push_back({p.clause, p.text});
  }
  // Only a name ending in .aag gives the text format: "out.aag" is text, "out.aig" and "out" are
  // binary. The length test comes first because size() - 4 would wrap around for a shorter name.
  bool binary = path.size() < 4 || path.compare(path.size() - 4, 4, ".aag") != 0;
  // The whole text is made before the file is opened, so an error in making it leaves nothing
  // begun at the path.
  std::string text = aiger_with_properties(r.circuit, named, binary, comments);
  AtomicFile f(path);
  fwrite(text.data(), 1, text.size(), f.stream());
  f.commit();
}

size_t plan_batch(const PropsOptions& o, const std::string& dir) {
  // Comes before any folder is made, so bad options or an unreadable design leave nothing behind.
  Prepared d = prepare(o);
  std::error_code ec;
  // An empty folder may be used. One with content is refused, as old runK files would mix with the
  // new ones and make the links fail.
  if (std::filesystem::exists(dir, ec) && !std::filesystem::is_empty(dir, ec))
    throw std::runtime_error(dir + " exists and is not empty");
  std::filesystem::create_directories(dir, ec);
  if (ec) throw std::runtime_error("cannot make " + dir + ": " + ec.message());
  std::vector<std::string> roots = write_run_problems(dir, d, o);
  // Plain names only reach the manifest: run roots, and an engine name that vorbix-batch checks too.
  std::string manifest = "# The runs of vorbix-props, one problem per target (its latch's reset clause).\nproblems = [";
  // Two targets give problems = ["run0", "run1"], the names that read_batch_runs later takes the
  // target number from.
  for (size_t k = 0; k < roots.size(); k++) manifest += (k ? ", " : "") + std::string("\"run") + std::to_string(k) + "\"";
  manifest += "]\nengines = [\"" + o.engine + "\"]\n\n[limits]\ne = 0\nt = " + std::to_string((long long)o.time_limit) + "\n";
  // Written last, so a folder with a manifest has all the problems it lists.
  AtomicFile f(dir + "/manifest.toml");
  fputs(manifest.c_str(), f.stream());
  f.commit();
  return roots.size();
}
