#!/usr/bin/env bash
# Whole-program timings of commands that write many cells, each beside opening a file that holds
# the same cells: wall time and peak memory of quorvane-cli runs, from /usr/bin/time -v.
#   bench/bulk_edits.sh [work-dir]
# Default work dir /tmp/qv-bulk. The input files are made once (CSV by python3, workbooks by the
# program itself) and kept for later runs. Each run is repeated QV_BENCH_REPEAT times (default 3);
# the median wall time and its peak memory are shown. QV_CLI names another build of the program to
# time (an older one, for a before/after); QV_ONLY=WORD runs only the rows whose label holds WORD.
# For a pinned, alternating comparison of two builds, run one row's command from each build in
# turn on one core (taskset -c 5 /usr/bin/time -v OLD run --quiet ARGS, then NEW, several times)
# (QV_PRINT=1 prints each row's command line instead of timing it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/measure.sh
source "$root/bench/measure.sh"
measure_start bulk_edits /tmp/qv-bulk "${1:-}"
measure_width=44

# The inputs. Files written by the program are made by the build under test the first time only.
make_csv() {  # make_csv NAME PYTHON-EXPRESSION-OF-ROW-r ROWS [HEADER]
  local out=$work/$1
  [[ -f $out ]] && return
  echo "generating $out" >&2
  /usr/bin/python3 - "$out" "$3" "$2" "${4:-}" <<'EOF'
import random, sys
out, rows, expr, header = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
random.seed(42)
with open(out, "w") as f:
    if header:
        f.write(header + "\n")
    for r in range(1, rows + 1):
        f.write(eval(expr) + "\n")
EOF
}
make_book() {  # make_book NAME RUN-ARGS...
  local out=$work/$1
  shift
  [[ -f $out ]] && return
  echo "generating $out" >&2
  "$cli" run --quiet "$@" --out "$out" >/dev/null
}

make_csv sort.csv \
  '"Region %d,%.2f,%d,name%d,%s" % (random.randint(0, 49), random.randint(0, 99999) / 100, 45000 + r % 365, r, "TRUE" if r % 3 == 0 else "FALSE")' \
  1000000 'Region,Amount,Day,Name,Flag'
make_csv text.csv \
  '"\"" + ",".join(("item%d" % (r - 1 + i)) if i % 2 else str((r - 1) * 10 + i) for i in range(10)) + "\""' 100000
make_csv subtotal.csv '"K%d,%d" % ((r - 1) // 10, r)' 10000 'Key,Amount'
make_csv flash.csv '"first%d last%d" % (r - 1, (r - 1) % 977)' 1000000
make_book row-times-2.xlsx --cmd 'range.fill={"range":"A1:A1000000","input":"=ROW()*2"}'
make_book b-plus-1.xlsx --cmd 'cell.set={"cell":"A1","input":"=B1+1"}' --cmd 'edit.fillDown={"range":"A1:A1000000"}'
make_book rename.xlsx --cmd 'range.fill={"range":"A1:A200000","input":"=ROW()"}' \
  --cmd 'range.fill={"range":"B1:B200000","input":"=Rate*A1"}' \
  --cmd 'formulas.defineName={"name":"Rate","refersTo":"=0.2"}'
make_book sheetref.xlsx --cmd 'home.insertSheet={"name":"Data"}' \
  --cmd 'range.fill={"sheet":"Sheet1","range":"A1:A1000000","input":"=Data!A1*2"}'


# After a command's row and the row opening the same cells: the command's peak memory over the open's.
built_peak=""
note_built() { built_peak=${measure_peak:-}; }
peak_ratio() {
  [[ -n $built_peak && -n ${measure_peak:-} ]] || return 0
  local ratio
  ratio=$(awk -v a="$built_peak" -v b="$measure_peak" 'BEGIN { if (b > 0) printf "%.2f", a / b }')
  if [[ -n $ratio ]]; then
    printf '%-*s %8sx the open'"'"'s peak memory (aim: at most 1.2x)\n' "$measure_width" "  built by commands" "$ratio"
  fi
}

echo "quorvane-cli bulk edits, median of $repeat runs"
measure "range.fill =ROW()*2, A1:A1000000" run --quiet \
  --cmd 'range.fill={"range":"A1:A1000000","input":"=ROW()*2"}'
note_built
measure "  opening the same cells" info "$work/row-times-2.xlsx"
peak_ratio
measure "edit.fillDown =B1+1, A1:A1000000" run --quiet \
  --cmd 'cell.set={"cell":"A1","input":"=B1+1"}' --cmd 'edit.fillDown={"range":"A1:A1000000"}'
note_built
measure "  opening the same cells" info "$work/b-plus-1.xlsx"
peak_ratio
measure "edit.paste =B1+1, A2:A1000000" run --quiet \
  --cmd 'cell.set={"cell":"A1","input":"=B1+1"}' --cmd 'edit.copy={"range":"A1"}' \
  --cmd 'selection.set={"range":"A2:A1000000"}' --cmd 'edit.paste={}'
note_built
measure "  opening the same cells" info "$work/b-plus-1.xlsx"
peak_ratio
measure "home.insertRows 1, 1,000,000 formulas" run --quiet --in "$work/b-plus-1.xlsx" \
  --cmd 'home.insertRows={"rows":"1:1"}'
measure "home.insertCells A1 down, 1,000,000 formulas" run --quiet --in "$work/b-plus-1.xlsx" \
  --cmd 'home.insertCells={"range":"A1","shift":"down"}'
measure "data.sort 1,000,000 x 5, two keys" run --quiet --in "$work/sort.csv" \
  --cmd 'data.sort={"range":"A1:E1000001","header":true,"keys":[{"column":"A"},{"column":"B","order":"desc"}]}'
measure "  opening the same cells" info "$work/sort.csv"
measure "data.textToColumns 100,000 x 10" run --quiet --in "$work/text.csv" \
  --cmd 'data.textToColumns={"range":"A1:A100000","delimiters":[","]}'
measure "  opening the same cells" info "$work/text.csv"
measure "data.subtotal 10,000 rows, 1,000 groups" run --quiet --in "$work/subtotal.csv" \
  --cmd 'data.subtotal={"range":"A1:B10001","groupBy":"A","columns":["B"]}'
measure "rename a name used by 200,000 formulas" run --quiet --in "$work/rename.xlsx" \
  --cmd 'formulas.defineName={"name":"TaxRate","oldName":"Rate","refersTo":"=0.2"}'
measure "  opening the same cells" info "$work/rename.xlsx"
measure "rename a sheet read by 1,000,000 formulas" run --quiet --in "$work/sheetref.xlsx" \
  --cmd 'sheet.rename={"sheet":"Data","name":"Inputs"}'
measure "move a sheet read by 1,000,000 formulas" run --quiet --in "$work/sheetref.xlsx" \
  --cmd 'sheet.move={"sheet":"Data","to":0}'
measure "  opening the same cells" info "$work/sheetref.xlsx"
measure "edit.flashFill 1,000,000 rows" run --quiet --in "$work/flash.csv" \
  --cmd 'cell.set={"cell":"B1","input":"LAST0, f."}' --cmd 'edit.flashFill={"range":"B2"}'
measure "  opening the same cells" info "$work/flash.csv"
