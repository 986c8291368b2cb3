#!/bin/sh
# Lists every command row of the engine's tables as "id path:line", sorted by id, so that a
# reader finds any command's row (and through it the handler) at once. The build writes it to
# build/command_rows.txt; run by hand as: scripts/command-rows.sh . > rows.txt
set -eu
root=${1:-.}
cd "$root"
grep -rnE --include='*.cpp' '^[[:space:]]*(row\(|\{\.id = |\{|CommandSpec\{)"[a-z][a-zA-Z]*\.[a-z][a-zA-Z0-9]*"' src/engine |
  sed -E 's/^([^:]+):([0-9]+):[[:space:]]*(row\(|\{\.id = |\{|CommandSpec\{)"([^"]+)".*/\4 \1:\2/' |
  LC_ALL=C sort
