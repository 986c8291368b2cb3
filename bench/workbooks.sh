#!/usr/bin/env bash
# Whole-program timings on two large generated workbooks: wall time and peak memory of
# quorvane-cli runs, from /usr/bin/time -v.
#   bench/workbooks.sh [work-dir] [formula-rows] [value-rows]
# Defaults: /tmp/qv-workbooks, 100000 formula rows (900,000 formulas), 500000 value rows
# (5,000,000 cells). The workbooks are made once by ../shared/bench/gen_workbook.py (needs
# python3-openpyxl, which scripts/setup.sh installs) and kept for later runs. Each run is
# repeated QV_BENCH_REPEAT times (default 3); the median wall time and its peak memory are shown.
# QV_CLI names another build of the program to time (e.g. an older one, for a before/after);
# QV_ONLY=WORD runs only the rows whose label holds WORD (bench/measure.sh).
# QV_BIG_ROWS=N (e.g. 1000000: 9,000,000 formulas, 14,000,000 cells, a 110 MB file, about 1.1 GB
# at its peak) adds a convert of the generator's formula workbook of N rows as it writes it (no
# cached values, inline texts), made once and kept like the others; run nothing else big beside it.
# Its peak is the end of the first calculation: the values go into the cells as they are computed,
# copies of a shape hold no formula objects (copy words), and the sheet part goes into the file as
# it is compressed, so the save stays below. On a quiet machine it takes about 10 s of CPU (user +
# system), two thirds of what it took before the three rounds of this work; compare builds by
# alternating whole runs (QV_CLI). docs/performance.md has the table and the breakdown.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/measure.sh
source "$root/bench/measure.sh"
measure_start workbooks /tmp/qv-workbooks "${1:-}"
measure_width=34
formula_rows=${2:-100000}
value_rows=${3:-500000}
gen=$root/../shared/bench/gen_workbook.py
[[ -f $gen ]] || { echo "workbooks: $gen not found" >&2; exit 1; }
/usr/bin/python3 -c 'import openpyxl' 2>/dev/null ||
  { echo "workbooks: python3-openpyxl is missing (scripts/setup.sh installs it)" >&2; exit 1; }

formulas=$work/formulas-$formula_rows.xlsx
values=$work/values-$value_rows.xlsx
if [[ ! -f $formulas ]]; then
  echo "generating $formulas" >&2
  /usr/bin/python3 "$gen" --kind formulas --rows "$formula_rows" --out "$work/raw-formulas.xlsx" >&2
  # Re-saved once so that it carries cached values and shared strings, as saved files do.
  "$cli" convert "$work/raw-formulas.xlsx" "$formulas" >/dev/null
  rm -f "$work/raw-formulas.xlsx"
fi
big_rows=${QV_BIG_ROWS:-0}
big=$work/raw-formulas-$big_rows.xlsx
if ((big_rows > 0)) && [[ ! -f $big ]]; then
  echo "generating $big" >&2
  /usr/bin/python3 "$gen" --kind formulas --rows "$big_rows" --out "$big" >&2
fi
if [[ ! -f $values ]]; then
  echo "generating $values" >&2
  /usr/bin/python3 "$gen" --kind values --rows "$value_rows" --out "$values" >&2
fi


echo "quorvane-cli $(basename "$formulas") and $(basename "$values"), median of $repeat runs"
measure "formulas: info" info "$formulas"
measure "formulas: convert xlsx->xlsx" convert "$formulas" "$work/out-formulas.xlsx"
measure "values: convert xlsx->csv" convert "$values" "$work/out-values.csv"
measure "values: convert xlsx->xlsx" convert "$values" "$work/out-values.xlsx"
if ((big_rows > 0)); then
  measure "big formulas: convert xlsx->xlsx" convert "$big" "$work/out-big.xlsx"
  rm -f "$work/out-big.xlsx"
fi
rm -f "$work/out-formulas.xlsx" "$work/out-values.csv" "$work/out-values.xlsx"
