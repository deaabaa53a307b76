#!/usr/bin/env bash
# Prints the sizes and times of the AIGER flow (convert, build, solve, check, explain,
# inductive) on ISCAS'89 netlists. Needs berkeley-abc and a build in build/.
# usage: tools/aig/flow_figures.sh [-t SECONDS] [-k "1 2"] CIRCUIT...   (e.g. s5378 s1423)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bin=$top/build
circuits=$top/../shared/circuits
limit=60
frames="1 2"
while getopts "t:k:" opt; do
  case $opt in
    t) limit=$OPTARG ;;
    k) frames=$OPTARG ;;
    *) exit 1 ;;
  esac
done
shift $((OPTIND - 1))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a command, printing nothing; sets elapsed to its wall-clock seconds.
timed() {
  local start end
  start=$(date +%s%N)
  "$@" >"$work/out" 2>&1 || true
  end=$(date +%s%N)
  local ms=$(((end - start) / 1000000))
  elapsed=$(printf "%d.%02d" $((ms / 1000)) $((ms % 1000 / 10)))
}

printf "%-7s %2s %5s %4s %5s | %6s %7s | %7s %7s %7s %7s %7s %7s | %5s %9s %s\n" circuit K in lat and \
  vars clauses convert build solve check explain induct props invariant verdict
for c in "$@"; do
  timed berkeley-abc -c "read_bench $circuits/$c.bench; init -z; strash; write_aiger -s $work/$c.aig"
  t_conv=$elapsed
  read -r _ _ ni nl _ na _ < <(head -1 "$work/$c.aig")
  for k in $frames; do
    r=$work/$c-$k
    timed "$bin/vorbix-aig" "$r" "$work/$c.aig" --frames "$k"
    t_build=$elapsed
    read -r _ _ nv ncl < <(grep '^p cnf' "$r.cnf")
    timed "$bin/vorbix" "$r" "t$limit"
    t_solve=$elapsed
    verdict=$(tail -1 "$work/out")
    partial=$([ "$verdict" = "successful termination" ] || echo --partial)
    timed "$bin/vorbix-check" "$r" $partial
    t_check=$elapsed
    checked=$(tail -1 "$work/out")
    timed "$bin/vorbix-aig" --explain "$r"
    t_expl=$elapsed
    props=$(tail -1 "$work/out" | cut -d' ' -f1)
    timed "$bin/vorbix-aig" --inductive "$r" "$work/$c.aig"
    t_ind=$elapsed
    inv=$(tail -1 "$work/out" | cut -d' ' -f1)
    printf "%-7s %2s %5s %4s %5s | %6s %7s | %7s %7s %7s %7s %7s %7s | %5s %9s %s, %s\n" "$c" "$k" "$ni" "$nl" "$na" \
      "$nv" "$ncl" "$t_conv" "$t_build" "$t_solve" "$t_check" "$t_expl" "$t_ind" "$props" "$inv" "$verdict" "$checked"
  done
done
