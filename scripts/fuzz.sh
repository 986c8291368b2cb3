#!/usr/bin/env bash
# Runs one fuzz target for a number of seconds: scripts/fuzz.sh TARGET SECONDS [libFuzzer flags...]
# Targets: open xlsx formula numfmt json mcp. Builds build-fuzz/ with clang and QV_FUZZ=ON when needed;
# works in a scratch folder (build-fuzz/work/TARGET: the growing corpus and any failing input).
# A failing input belongs, once fixed, under tests/fuzz/regress/TARGET/, where ctest replays it.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer flags...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QV_FUZZ_BUILD:-$root/build-fuzz}
corpus_root=${QV_CORPUS_DIR:-$root/../shared/corpus}
jobs=${QV_JOBS:-3}

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF >/dev/null
fi
# QV_FUZZ_NO_BUILD=1 runs the program as built (while another build of the same tree is running).
if [ -z "${QV_FUZZ_NO_BUILD:-}" ]; then
  ninja -C "$build" -j"$jobs" "fuzz_$target" >/dev/null
fi

work=$build/work/$target
seeds=$work/seeds
mkdir -p "$work/corpus" "$seeds" "$work/artifacts"
if [ -z "$(ls -A "$seeds")" ]; then
  # Committed seeds, every earlier failure, and for the file readers small files of the corpus.
  cp "$root"/fuzz/seeds/"$target"/* "$seeds"/ 2>/dev/null || true
  cp "$root"/tests/fuzz/regress/"$target"/* "$seeds"/ 2>/dev/null || true
  if { [ "$target" = xlsx ] || [ "$target" = open ]; } && [ -d "$corpus_root" ]; then
    # Small files of the corpus, each made to fit the input bound (packages packed again, and
    # shorn of parts the sheet readers can do without when still too long): see fuzz_seeds.py.
    max_seed=${QV_MAX_LEN:-65536}
    [ "$max_seed" -gt 65536 ] && max_seed=65536
    python3 "$root/scripts/fuzz_seeds.py" "$target" "$corpus_root" "$seeds" "$max_seed"
  fi
fi

cd "$work"
exec "$build/bin/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 \
  -max_len=${QV_MAX_LEN:-1048576} -artifact_prefix="$work/artifacts/" -print_final_stats=1 \
  "$@" "$work/corpus" "$seeds"
