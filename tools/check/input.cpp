#include "tools/check/input.h"

#include "io/problem.h"

CheckInput read_check_input(const std::string& root) {
  CheckInput in;
  Problem p = read_problem(root);
  in.num_vars = p.num_vars;
  in.formula = std::move(p.clauses);
  in.is_free.assign(in.num_vars + 1, 0);
  for (int v : p.free_vars) in.is_free[v] = 1;
  for (int v = 1; v <= in.num_vars; v++)
    if (in.is_free[v]) in.free_vars.push_back(v);
  // As vorbix selects them.
  TargetSelection sel = select_targets(p.targets, in.formula.size());
  in.is_target.assign(in.formula.size(), 0);
  for (int i : sel.positions) in.is_target[i] = 1;
  in.num_targets = sel.positions.size();
  in.unmatched_targets = std::move(sel.unmatched);
  int res_vars = 0;
  read_cnf(root + ".res.cnf", in.solution, res_vars);
  return in;
}
