#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then configures and builds.
# Usage: scripts/setup.sh [build-dir] [build-type] [target]  (no target: everything)
set -euo pipefail
cd "$(dirname "$0")/.."

# wamerican: the word list (/usr/share/dict/american-english) the spelling commands check against.
# clang: the fuzz build's compiler, and the test that every unit still compiles with it.
packages=(
  g++ clang cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev libssl-dev zlib1g-dev libdeflate-dev libpcre2-dev
  libpng-dev libjpeg62-turbo-dev
  zip unzip ccache
  python3-openpyxl
  qpdf poppler-utils
  wamerican
)

# The MCP client test runs node and npm. NodeSource's nodejs package carries npm itself, so
# each is asked for only when its command is absent.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi

build_dir="${1:-build}"
build_type="${2:-Release}"
target=()
[ -n "${3:-}" ] && target=(--target "$3")
if [ ! -f "$build_dir/build.ninja" ]; then
  # QV_CMAKE_ARGS: extra configure options (the sanitizer build passes its own).
  # shellcheck disable=SC2086
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" ${QV_CMAKE_ARGS:-} >/dev/null
fi
if [ "${QV_QUIET_BUILD:-}" = 1 ]; then
  # The program wrapper shows build output only when the build fails.
  log=$(cmake --build "$build_dir" "${target[@]}" 2>&1) || { printf '%s\n' "$log" >&2; exit 1; }
else
  cmake --build "$build_dir" "${target[@]}"
fi
