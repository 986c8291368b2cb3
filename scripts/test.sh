#!/usr/bin/env bash
# Builds everything and runs every test. Usage: scripts/test.sh [--sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=build
build_type=Release
extra=()
if [ "${1:-}" = "--sanitize" ]; then
  build_dir=build-asan
  build_type=RelWithDebInfo
  extra=(-DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF)
fi
QV_CMAKE_ARGS="${extra[*]:-}" scripts/setup.sh "$build_dir" "$build_type"
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)"
