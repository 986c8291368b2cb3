#!/usr/bin/env bash
# Makes a clean build (program, tests and benchmarks) in a scratch folder, without the compiler
# cache, and prints the CPU time and wall time it cost per module, from ninja's log.
# Usage: scripts/build-time.sh [-jN] [target]   (default: every core, everything; the program
# alone is `scripts/build-time.sh -j3 quorvane-cli`)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:--j$(nproc)}
target=${2:-}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qv-build-time.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export CCACHE_DISABLE=1
cmake -S . -B "$scratch" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER_LAUNCHER= >/dev/null
/usr/bin/time -f '%U %S %e' -o "$scratch/time.txt" ninja -C "$scratch" "$jobs" $target >/dev/null
read -r user sys wall < "$scratch/time.txt"
# Each step of ninja's log is one process: its length is CPU time spent on one core.
awk -F'\t' '
  /^#/ { next }
  {
    start = $1 / 1000; end = $2 / 1000; out = $4; key = "other"
    if (match(out, /^(src|tests|bench)\/(CMakeFiles\/)?[^\/.]+/)) {
      key = substr(out, RSTART, RLENGTH); sub(/CMakeFiles\//, "", key)
    }
    cpu[key] += end - start; steps[key]++; all += end - start; n++
    if (!(key in first) || start < first[key]) first[key] = start
    if (end > last[key]) last[key] = end
  }
  END {
    printf "%-28s %6s %9s %8s\n", "module", "steps", "cpu s", "wall s"
    for (k in cpu) printf "%-28s %6d %9.1f %8.1f\n", k, steps[k], cpu[k], last[k] - first[k] | "sort -k3 -rn"
    close("sort -k3 -rn")
    printf "%-28s %6d %9.1f\n", "all steps", n, all
  }' "$scratch/.ninja_log"
awk -v u="$user" -v s="$sys" -v w="$wall" -v j="$jobs" 'BEGIN {
  printf "whole build: %.1f CPU-minutes (user %.0f s + sys %.0f s), %.1f minutes of wall time with %s\n",
    (u + s) / 60, u, s, w / 60, j }'
