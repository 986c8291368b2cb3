#!/usr/bin/env bash
# Whole-program timings of the structure commands over a million formulas, each beside the open of
# the same workbook (`run --in` with no command): user time, wall time and peak memory of
# quorvane-cli runs, from /usr/bin/time -v, and each command's ratio to the open in user time and
# peak memory.
#   bench/structure_edits.sh [work-dir]
# Default work dir /tmp/qv-structure. The workbooks are made once by the program under test and
# kept for later runs. Each run is repeated QV_BENCH_REPEAT times (default 5); the run of median
# user time is shown, with its wall time and peak memory. QV_CLI names another build of the program to time (an older one,
# for a before/after); QV_ONLY=WORD runs only the rows whose label holds WORD; QV_PRINT=1 prints
# each row's command line instead of timing it. Wall time swings with the machine's load and with
# the kernel zeroing fresh pages: to compare two builds, run one row's command from each in turn,
# pinned to one core, several times (taskset -c 5 /usr/bin/time -v NEW run --quiet ARGS, then the
# same with OLD), and compare the medians of their user times and peaks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/measure.sh
source "$root/bench/measure.sh"
: "${QV_BENCH_REPEAT:=5}"
measure_start structure_edits /tmp/qv-structure "${1:-}"
measure_width=50
# User time is the steadier figure on a loaded machine: the system time of runs that write a
# million new cells swings with the kernel zeroing fresh pages.
measure_by=user

make_book() {  # make_book NAME RUN-ARGS...
  local out=$work/$1
  shift
  [[ -f $out ]] && return
  echo "generating $out" >&2
  "$cli" run --quiet "$@" --out "$out" >/dev/null
}

# Formulas reading their position (every value changes when lines move) and formulas reading
# their neighbour (none does), down column A for the row edits and column B for the column edits.
make_book row-a.xlsx --cmd 'range.fill={"range":"A1:A1000000","input":"=ROW()*2"}'
make_book next-a.xlsx --cmd 'cell.set={"cell":"A1","input":"=B1+1"}' --cmd 'edit.fillDown={"range":"A1:A1000000"}'
make_book row-b.xlsx --cmd 'range.fill={"range":"B1:B1000000","input":"=ROW()*2"}'
make_book next-b.xlsx --cmd 'cell.set={"cell":"B1","input":"=C1+1"}' --cmd 'edit.fillDown={"range":"B1:B1000000"}'
make_book sheetref.xlsx --cmd 'home.insertSheet={"name":"Data"}' \
  --cmd 'range.fill={"sheet":"Sheet1","range":"A1:A1000000","input":"=Data!A1*2"}'
# Two columns of a million formulas: positions down A (one formula object for the column), and
# beside them copies reading them, so that every value changes when rows move (none when columns
# do: a row number read stays what it was) and the walk meets the two kinds of formula by turns.
# Last measured (a machine shared by eight engineers, load 15 to 25: five pairs, the open and each
# edit run in turn, unpinned; the median of the pairs' user-time ratios, the ratio of the median
# peaks, and whole-run instructions under valgrind --tool=callgrind, which the load does not
# move; perf's counters are not offered on that machine): the open 0.77 s and 236 MiB, 9.34 G
# instructions; insertRows 1 1.56x user time, 1.33x peak, 1.51x instructions; deleteRows 2 1.50x,
# 1.33x, 1.51x; insertColumns A 1.25x, 1.26x. The row edits miss the 1.3x aim for memory: the
# shift of the rows builds a band of its own for every row it moves (about 100 bytes a row, 101
# MB here) beside the bands the document and then its undo step keep, and the recalculation
# touches its slots again (16 MB). Their user times swing by a third from pair to pair at that
# load; the instruction counts are the steadier figure.
# Again once a deletion built each shared band once from the cells that stay (instead of copying
# every band and listing the removed cells), with the column deletion added: five pairs as above
# under a load of 15 to 22, the open 0.84 s and 230 MiB (its peak moves between 226 and 236 MiB
# from run to run at that load), 9.31 G instructions: insertRows 1 1.24x user time, 1.36x peak,
# 1.51x instructions; deleteRows 2 1.46x, 1.36x, 1.51x; insertColumns A 1.30x, 1.29x;
# deleteColumns A 1.26x, 1.07x, 1.27x (387 MiB, 1.64x, and 1.29x before). The row edits still
# miss the memory aim, and why is in docs/limits.md ("What remains"): phase by phase (the
# resident set read between phases, QUORVANE_PROFILE=1 gives their times) the document as opened
# 195 MiB, the moved rows' new storage 101 MiB, the slots 14 MiB, the seed walk 2 MiB.
# Again on a quiet machine (five pairs pinned to one core, load 1 to 9): the open 0.70 to 0.85 s
# user and 227 to 236 MiB; insertRows 1 1.43x user time, 1.37x peak (314 MiB); deleteRows 2 1.45x,
# 1.34x (313 MiB); insertColumns A 1.21x, 1.26x (297 MiB). docs/limits.md says why smaller slots or
# row entries do not reach 1.3x for the row edits and what would.
make_book two.xlsx --cmd 'range.fill={"range":"A1:A1000000","input":"=ROW()*2"}' \
  --cmd 'range.fill={"range":"B1:B1000000","input":"=A1+1"}'
# A million formulas of five shapes over 200,000 rows of sheet S beside numbers 1 to 200,000 in
# column A: relative, absolute, mixed, a condition, and a read of sheet T, which reads column E
# back down 1,000 rows. Deleting column A turns four of the five into #REF!. Last measured (the
# edit and the open alternating on one core, the median of the pairs' user-time ratios and the
# ratio of the median peaks; the table and the instruction counts are in docs/performance.md):
# nine pairs under a load of 5 to 7, the open 0.42 s and 140 MiB: insertRows 2:3 1.25x, 1.12x;
# deleteRows 2:3 1.27x, 1.12x; deleteRows 500:501 1.24x, 1.12x; deleteColumns A 1.45x, 1.30x (the
# program before, in the same set: 1.42x, 1.52x; 1.47x, 1.63x; 1.46x, 1.53x; 1.51x, 1.50x).
# Again once the recalculation after lines looked at the memory budget as it goes (five pairs as
# for two.xlsx above, load 15 to 25, unpinned): the open 0.45 s and 140 MiB; insertRows 2:3 1.25x,
# 1.12x; deleteRows 2:3 1.33x, 1.12x; deleteRows 500:501 1.28x, 1.12x; deleteColumns A 1.58x, 1.30x
# (aims met); in instructions the open 5.44 G, insertRows 2:3 1.28x, deleteColumns A 1.50x.
# Once a deletion built each shared band once from the cells that stay (five pairs, load 20 to 27,
# the open 0.48 s and 139 MiB): insertRows 2:3 1.04x, 1.13x; deleteRows 2:3 1.13x, 1.13x;
# deleteRows 500:501 1.07x, 1.13x; deleteColumns A 1.27x, 1.16x (1.30x before); in instructions
# deleteColumns A 8.15 G, 1.50x the open's 5.44 G, as before.
make_book shapes.xlsx --cmd 'sheet.rename={"sheet":"Sheet1","name":"S"}' --cmd 'home.insertSheet={"name":"T"}' \
  --cmd 'cell.set={"sheet":"S","cell":"A1","input":"1"}' \
  --cmd 'edit.fillSeries={"sheet":"S","range":"A1:A200000","step":1}' \
  --cmd 'range.fill={"sheet":"S","range":"B1:B200000","input":"=A1*2"}' \
  --cmd 'range.fill={"sheet":"S","range":"C1:C200000","input":"=B1+$A$1"}' \
  --cmd 'range.fill={"sheet":"S","range":"D1:D200000","input":"=$A1+C$1"}' \
  --cmd 'range.fill={"sheet":"S","range":"E1:E200000","input":"=IF(A1>5,B1,C1)"}' \
  --cmd 'range.fill={"sheet":"S","range":"F1:F200000","input":"=T!A1+1"}' \
  --cmd 'range.fill={"sheet":"T","range":"A1:A1000","input":"=S!E1"}'


# After the rows of one workbook's commands and the row of its open: each command's median wall
# time and peak over the open's.
declare -a pending=()
note() { pending+=("$1|${measure_user:-}|${measure_peak:-}"); }
ratios() {
  local open_user=${measure_user:-} open_peak=${measure_peak:-}
  [[ -n $open_user && -n $open_peak ]] || { pending=(); return 0; }
  local entry label user peak
  for entry in "${pending[@]}"; do
    IFS='|' read -r label user peak <<<"$entry"
    [[ -n $user && -n $peak ]] || continue
    # The deletion of the column the formulas read has aims of its own.
    local aims="1.5x, 1.3x"
    [[ $label == *"lose it"* ]] && aims="1.6x, 1.4x"
    awk -v l="$label" -v u="$user" -v p="$peak" -v ou="$open_user" -v op="$open_peak" -v width="$measure_width" -v aims="$aims" \
      'BEGIN { if (ou > 0 && op > 0) printf "%-*s %7.2fx user time %6.2fx memory (aims: %s)\n", width, "  " l, u / ou, p / op, aims }'
  done
  pending=()
}

# A row's command over one workbook, noted for the ratios.
edit_row() {  # edit_row LABEL FILE CMD...
  local label=$1 file=$2
  shift 2
  local args=() c
  for c in "$@"; do args+=(--cmd "$c"); done
  measure "$label" run --quiet --in "$work/$file" "${args[@]}"
  note "$label"
}
open_row() {  # open_row FILE
  measure "  opening $1" run --quiet --in "$work/$1"
  ratios
}

echo "quorvane-cli structure edits over 1,000,000 formulas, median of $repeat runs"
edit_row "insertRows 1, =ROW()*2 in A and =A1+1 in B" two.xlsx 'home.insertRows={"rows":"1:1"}'
edit_row "deleteRows 2, the same" two.xlsx 'home.deleteRows={"rows":"2:2"}'
edit_row "insertColumns A, the same" two.xlsx 'home.insertColumns={"cols":"A:A"}'
edit_row "deleteColumns A (B's copies lose it), the same" two.xlsx 'home.deleteColumns={"cols":"A:A"}'
open_row two.xlsx
edit_row "insertRows 1, =ROW()*2" row-a.xlsx 'home.insertRows={"rows":"1:1"}'
edit_row "deleteRows 1, =ROW()*2" row-a.xlsx 'home.deleteRows={"rows":"1:1"}'
edit_row "insertCells A1 down, =ROW()*2" row-a.xlsx 'home.insertCells={"range":"A1","shift":"down"}'
open_row row-a.xlsx
edit_row "insertRows 1, =B1+1" next-a.xlsx 'home.insertRows={"rows":"1:1"}'
edit_row "deleteRows 1, =B1+1" next-a.xlsx 'home.deleteRows={"rows":"1:1"}'
edit_row "insertCells A1 down, =B1+1" next-a.xlsx 'home.insertCells={"range":"A1","shift":"down"}'
edit_row "deleteCells A1 up, =B1+1" next-a.xlsx 'home.deleteCells={"range":"A1","shift":"up"}'
open_row next-a.xlsx
edit_row "insertColumns A, =ROW()*2 in B" row-b.xlsx 'home.insertColumns={"cols":"A:A"}'
edit_row "deleteColumns A, =ROW()*2 in B" row-b.xlsx 'home.deleteColumns={"cols":"A:A"}'
open_row row-b.xlsx
edit_row "insertColumns A, =C1+1 in B" next-b.xlsx 'home.insertColumns={"cols":"A:A"}'
edit_row "deleteColumns A, =C1+1 in B" next-b.xlsx 'home.deleteColumns={"cols":"A:A"}'
edit_row "insertCells A1 right, =C1+1 in B" next-b.xlsx 'home.insertCells={"range":"A1","shift":"right"}'
open_row next-b.xlsx
edit_row "insertRows 2:3, five shapes" shapes.xlsx 'home.insertRows={"sheet":"S","rows":"2:3"}'
edit_row "deleteRows 2:3, five shapes" shapes.xlsx 'home.deleteRows={"sheet":"S","rows":"2:3"}'
edit_row "deleteRows 500:501, five shapes" shapes.xlsx 'home.deleteRows={"sheet":"S","rows":"500:501"}'
edit_row "deleteColumns A (four shapes lose it), five shapes" shapes.xlsx 'home.deleteColumns={"sheet":"S","cols":"A:A"}'
open_row shapes.xlsx
edit_row "sheet.move of a sheet read by 1,000,000 formulas" sheetref.xlsx 'sheet.move={"sheet":"Data","to":0}'
edit_row "sheet.move copy of the 1,000,000 formulas" sheetref.xlsx 'sheet.move={"sheet":"Sheet1","to":2,"copy":true}'
open_row sheetref.xlsx
