#!/usr/bin/env bash
# Builds everything and runs every test. Usage: scripts/test.sh [--sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=build
build_type=Release
if [ "${1:-}" = "--sanitize" ]; then
  build_dir=build-asan
  build_type=RelWithDebInfo
  scripts/setup.sh "$build_dir" "$build_type" >/dev/null
  cmake -S . -B "$build_dir" -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF >/dev/null
fi
scripts/setup.sh "$build_dir" "$build_type"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
