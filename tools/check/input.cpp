/*
 * Turns a problem and its solution into the indexed form the checks work on, with flags by
 * variable and by clause.
 */
#include "tools/check/input.h"

CheckInput check_input(Problem p, DNF solution) {
  CheckInput in;
  in.num_vars = p.num_vars;
  in.formula = std::move(p.clauses);
  in.is_free.assign(in.num_vars + 1, 0);
  for (int v : p.free_vars) in.is_free[v] = 1;
  // Scanning the flags instead of copying p.free_vars sorts the variables and removes repeats.
  for (int v = 1; v <= in.num_vars; v++)
    if (in.is_free[v]) in.free_vars.push_back(v);
  // As vorbix selects them.
  TargetSelection sel = select_targets(p.targets, in.formula.size());
  in.is_target.assign(in.formula.size(), 0);
  for (int i : sel.positions) in.is_target[i] = 1;
  in.num_targets = sel.positions.size();
  in.unmatched_targets = std::move(sel.unmatched);
  in.solution = std::move(solution);
  return in;
}

CheckInput read_check_input(const std::string& root) {
  Problem p = read_problem(root);
  DNF solution;
  int res_vars = 0;
  read_cnf(root + ".res.cnf", solution, res_vars);
  return check_input(std::move(p), std::move(solution));
}
