#include "tools/check/input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "io/io.h"
#include "main/fault.h"
#include "main/vorbix.h"

CheckInput read_check_input(const std::string& root) {
  CheckInput in;
  {
    Vorbix vx;
    vx.read_input(root.c_str());
    in.num_vars = vx.num_vars;
    in.formula = std::move(vx.all_clauses);
    in.is_free.assign(in.num_vars + 1, 0);
    for (int v : vx.free_vars) in.is_free[v] = 1;
    for (int v = 1; v <= in.num_vars; v++)
      if (in.is_free[v]) in.free_vars.push_back(v);
    // As vorbix selects them.
    TargetSelection sel = select_targets(vx.target_inds, in.formula.size());
    in.is_target.assign(in.formula.size(), 0);
    for (int i : sel.positions) in.is_target[i] = 1;
    in.num_targets = sel.positions.size();
    in.unmatched_targets = std::move(sel.unmatched);
  }
  std::string res = root + ".res.cnf";
  FILE* fp = fopen(res.c_str(), "r");
  if (fp == nullptr) throw Fault(1, "", strprintf("cannot open %s: %s\n", res.c_str(), strerror(errno)));
  int res_vars = 0;
  read_dimacs1(fp, res.c_str(), in.solution, res_vars);
  return in;
}
