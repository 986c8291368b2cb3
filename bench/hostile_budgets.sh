#!/usr/bin/env bash
# Every phase of an edit, an open and a save stays inside the budgets: builds small XLSX files with
# python3 and prints, for each case, the budget beside the wall time and peak memory of the run
# (from /usr/bin/time -v), its exit status, the budget's message and whether the target file was
# left as it was.
#   bench/hostile_budgets.sh [work-dir]
# Edits, a row inserted at row 1 (each step of `run` and each MCP request has the budget; over MCP
# nothing is saved, the target column stays "kept"):
# - rules: 20,000 conditional-format rules whose formulas each hold 300 references, under
#   `run --max-seconds 8` (and 6, between the open and the insertion on a slower machine) and
#   over MCP under `--max-seconds 5`;
# - valids: the same with 20,000 validations;
# - groups: a subtotal of 2,000 groups on a sheet whose extension list holds 300 rules of 300
#   references each, kept as written (they read another sheet): every inserted row rewrites them
#   all, minutes of edit after an open of milliseconds, under `run --max-seconds 2` and over MCP.
# Opens:
# - short: 400,000 short conditional-format rules, under `--max-seconds 1` (and 4).
# Saves under `--max-memory 200M` and 160M, each to a target that exists beforehand:
# - valid40: a validation whose formula is a SUM of 40 MB (also saved after a row insert);
# - name40: a defined name of the same;
# - text40: a cell formula holding a text literal of 40 MB.
# Saves under `--max-memory 300M` and 280M, as opened and after a row insert:
# - spark40: a sparkline whose source is a list of 40 MB of references ("S!A1:A2,S!A1:A2,…").
# Each row also runs once without a budget, for scale. A run is a failure when it stopped but
# wrote its target, stopped more than 2 s past its time budget, ran past its steps' budgets
# without a stop, or peaked more than a tenth past its memory budget.
# QV_CLI names another build of the program to time (e.g. an older one, for a before/after).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/qv-hostile-budgets}
cli=${QV_CLI:-$root/build/bin/quorvane-cli}
[[ -x $cli ]] || { echo "hostile_budgets: build quorvane-cli first (ninja -C build quorvane-cli)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "hostile_budgets: /usr/bin/time is missing" >&2; exit 1; }
mkdir -p "$work"
work=$(cd "$work" && pwd)

if [[ ! -f $work/rules.xlsx || ! -f $work/valids.xlsx || ! -f $work/short.xlsx || ! -f $work/valid40.xlsx ||
      ! -f $work/name40.xlsx || ! -f $work/text40.xlsx || ! -f $work/groups.xlsx || ! -f $work/spark40.xlsx ]]; then
  echo "building the packages in $work" >&2
  /usr/bin/python3 - "$work" <<'EOF'
import sys, zipfile

work = sys.argv[1]
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
RNS = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
X14 = ('xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main" '
       'xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main"')


def package(path, rows='', tail='', names=''):
    """One sheet "S" holding A1 = 7; rows go into sheetData after it, tail after sheetData, names
    into the workbook part after the sheet list."""
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        z.writestr('[Content_Types].xml',
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.'
                   'spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/'
                   'vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>')
        z.writestr('_rels/.rels',
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
                   'officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr('xl/workbook.xml', f'<workbook {NS} {RNS}><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets>'
                   + names + '</workbook>')
        z.writestr('xl/_rels/workbook.xml.rels',
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                   'relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
        z.writestr('xl/worksheets/sheet1.xml', f'<worksheet {NS} {RNS} {X14}><sheetData><row r="1"><c r="A1"><v>7</v></c></row>'
                   + rows + '</sheetData>' + tail + '</worksheet>')


refs = '+'.join(f'A{i}' for i in range(1, 301))
package(f'{work}/rules.xlsx', tail=''.join(
    f'<conditionalFormatting sqref="B{i + 1}"><cfRule type="expression" priority="{i + 1}"><formula>{refs}&gt;0'
    '</formula></cfRule></conditionalFormatting>' for i in range(20_000)))
package(f'{work}/valids.xlsx', tail='<dataValidations count="20000">' + ''.join(
    f'<dataValidation type="custom" sqref="B{i + 1}"><formula1>{refs}&gt;0</formula1></dataValidation>'
    for i in range(20_000)) + '</dataValidations>')
package(f'{work}/short.xlsx', tail=''.join(
    f'<conditionalFormatting sqref="B{i + 1}"><cfRule type="expression" priority="{i + 1}"><formula>A1</formula>'
    '</cfRule></conditionalFormatting>' for i in range(400_000)))
total = 'SUM(' + '1,' * 20_000_000 + '1)'
package(f'{work}/valid40.xlsx', tail='<dataValidations count="1"><dataValidation type="whole" sqref="A1">'
        f'<formula1>{total}</formula1></dataValidation></dataValidations>')
package(f'{work}/name40.xlsx', names=f'<definedNames><definedName name="Big">{total}</definedName></definedNames>')
package(f'{work}/groups.xlsx', rows=''.join(
    f'<row r="{r}"><c r="A{r}"><v>{r - 1}</v></c><c r="B{r}"><v>{r - 1}</v></c></row>' for r in range(2, 2002)),
    tail='<extLst><ext uri="{78C0D931-6437-407d-A8EE-F0AAD7539E65}"><x14:conditionalFormattings>' + ''.join(
        f'<x14:conditionalFormatting><x14:cfRule type="expression" priority="{i + 1}"><xm:f>{refs}&gt;Other!A1'
        f'</xm:f></x14:cfRule><xm:sqref>D{i + 1}</xm:sqref></x14:conditionalFormatting>' for i in range(300))
    + '</x14:conditionalFormattings></ext></extLst>')
package(f'{work}/text40.xlsx', rows='<row r="2"><c r="A2"><f>LEN("' + 'x' * 40_000_000 + '")</f><v>1</v></c></row>')
package(f'{work}/spark40.xlsx', tail='<extLst><ext uri="{05C60535-1F16-4fd2-B633-F4F36F0B64E0}"><x14:sparklineGroups>'
        '<x14:sparklineGroup><x14:colorSeries rgb="FF376092"/><x14:sparklines><x14:sparkline><xm:f>'
        + ','.join(['S!A1:A2'] * 5_000_000) + '</xm:f><xm:sqref>B1</xm:sqref></x14:sparkline></x14:sparklines>'
        '</x14:sparklineGroup></x14:sparklineGroups></ext></extLst>')
EOF
fi

# The target each run may write: made beforehand, so that a run that writes it is seen.
target=$work/target.xlsx
printf 'the target as it was\n' >"$work/target.before"
reset_target() { cp "$work/target.before" "$target"; }
target_kept() { cmp -s "$target" "$work/target.before"; }

label_width=15
# The rows: stopped_after, status, the header line and row().
. "$(dirname "$0")/budget_row.sh"

insert='home.insertRows={"rows":"1:1"}'
for name in rules valids; do
  # The insertion alone, for scale (no budget), then under the budgets.
  row "$name" "none" 0 0 3 run --in "$work/$name.xlsx" --cmd "$insert" --max-seconds 0 --quiet
  for seconds in 8 6; do
    row "$name" "--max-seconds $seconds" "$seconds" 0 3 run --in "$work/$name.xlsx" --cmd "$insert" --out "$target" \
      --max-seconds "$seconds" --quiet
  done
  # Over MCP: the workbook opened (under the server's budget too), then the insertion.
  cat >"$work/$name.jsonl" <<JSONL
{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}}
{"jsonrpc":"2.0","method":"notifications/initialized"}
{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"open_workbook","arguments":{"path":"$name.xlsx"}}}
{"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"execute_command","arguments":{"command":"home.insertRows","params":{"rows":"1:1"}}}}
JSONL
  pushd "$work" >/dev/null
  row "$name-mcp" "--max-seconds 5" 5 0 2 mcp --root "$work" --max-seconds 5 <"$work/$name.jsonl"
  popd >/dev/null
done

# The subtotal: minutes without a budget, so only under one.
subtotal='data.subtotal={"range":"A1:B2001","groupBy":"A","columns":["B"]}'
row groups "--max-seconds 2" 2 0 3 run --in "$work/groups.xlsx" --cmd "$subtotal" --out "$target" --max-seconds 2 --quiet
cat >"$work/groups.jsonl" <<JSONL
{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}}
{"jsonrpc":"2.0","method":"notifications/initialized"}
{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"open_workbook","arguments":{"path":"groups.xlsx"}}}
{"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"execute_command","arguments":{"command":"data.subtotal","params":{"range":"A1:B2001","groupBy":"A","columns":["B"]}}}}
JSONL
pushd "$work" >/dev/null
row groups-mcp "--max-seconds 2" 2 0 2 mcp --root "$work" --max-seconds 2 <"$work/groups.jsonl"
popd >/dev/null

row short "none" 0 0 1 info "$work/short.xlsx" --max-seconds 0
row short "--max-seconds 1" 1 0 1 info "$work/short.xlsx" --max-seconds 1
row short "--max-seconds 4" 4 0 1 info "$work/short.xlsx" --max-seconds 4
for megabytes in 200 160; do
  for name in valid40 name40 text40; do
    row "$name" "--max-memory ${megabytes}M" 0 "$megabytes" 2 run --in "$work/$name.xlsx" --out "$target" \
      --max-memory "${megabytes}M" --quiet
  done
  row valid40-insert "--max-memory ${megabytes}M" 0 "$megabytes" 3 run --in "$work/valid40.xlsx" --cmd "$insert" \
    --out "$target" --max-memory "${megabytes}M" --quiet
done
row spark40 "none" 0 0 2 run --in "$work/spark40.xlsx" --out "$target" --max-seconds 0 --quiet
row spark40-insert "none" 0 0 3 run --in "$work/spark40.xlsx" --cmd "$insert" --out "$target" --max-seconds 0 --quiet
for megabytes in 300 280; do
  row spark40 "--max-memory ${megabytes}M" 0 "$megabytes" 2 run --in "$work/spark40.xlsx" --out "$target" \
    --max-memory "${megabytes}M" --quiet
  row spark40-insert "--max-memory ${megabytes}M" 0 "$megabytes" 3 run --in "$work/spark40.xlsx" --cmd "$insert" \
    --out "$target" --max-memory "${megabytes}M" --quiet
done

# Saves of many small parts, and an edit stopped over MCP that gives its memory back. The files
# are made once: bench/many_tables.py for the tables, ../shared/bench/gen_workbook.py (python3
# with openpyxl) for the formulas.
# - tables-75k: one sheet of 75,000 tables of two columns over two rows, saved under
#   `run --max-seconds 2` (and without a budget, for scale): the save looks at the budget per
#   part it makes and per part it compresses;
# - calc-60k: 60,000 such tables with a calculated column each, the same;
# - stop-1m: a workbook of a million formulas (--kind formulas --rows 111112) over
#   `mcp --max-memory 250M`: opened, rows 2:3 deleted (the budget stops it in its recalculation;
#   unbudgeted it peaks at 292 MB), then rows inserted and deleted near the bottom, then rows 2:3
#   deleted again. The row prints the first stop and the peak, then each later answer: a stopped
#   edit keeps nothing, so the edits near the bottom go through and the deletion stops again as
#   in a fresh session. The recalculation looks at the heap as it goes, so the peak stays within a
#   few megabytes of the budget (250.4 MB; under 300M, before it fitted, the deletion passed the
#   budget by a fifth); it is printed, not checked.
[[ -f $work/tables-75k.xlsx ]] || /usr/bin/python3 "$root/bench/many_tables.py" --tables 75000 --out "$work/tables-75k.xlsx"
[[ -f $work/calc-60k.xlsx ]] || /usr/bin/python3 "$root/bench/many_tables.py" --tables 60000 --calc --out "$work/calc-60k.xlsx"
for name in tables-75k calc-60k; do
  row "$name" "none" 0 0 2 run --in "$work/$name.xlsx" --out "$target" --max-seconds 0 --quiet
  row "$name" "--max-seconds 2" 2 0 2 run --in "$work/$name.xlsx" --out "$target" --max-seconds 2 --quiet
done
gen=$root/../shared/bench/gen_workbook.py
if [[ ! -f $work/stop-1m.xlsx && -f $gen ]]; then
  /usr/bin/python3 "$gen" --kind formulas --rows 111112 --out "$work/stop-1m.xlsx" >/dev/null
fi
if [[ -f $work/stop-1m.xlsx ]]; then
  edit() {  # edit ID COMMAND ROWS
    printf '{"jsonrpc":"2.0","id":%s,"method":"tools/call","params":{"name":"execute_command","arguments":{"command":"%s","params":{"rows":"%s"}}}}\n' "$1" "$2" "$3"
  }
  {
    echo '{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}}'
    echo '{"jsonrpc":"2.0","method":"notifications/initialized"}'
    echo '{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"open_workbook","arguments":{"path":"stop-1m.xlsx"}}}'
    edit 3 home.deleteRows 2:3
    edit 4 home.insertRows 111000:111001
    edit 5 home.deleteRows 111000:111001
    edit 6 home.deleteRows 2:3
  } >"$work/stop-1m.jsonl"
  pushd "$work" >/dev/null
  out=$(mktemp)
  log=$(mktemp)
  code=0
  /usr/bin/time -v "$cli" mcp --root "$work" --max-memory 250M <"$work/stop-1m.jsonl" >"$out" 2>"$log" || code=$?
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; printf "%.2f", s }' "$log")
  peak=$(awk -F': ' '/Maximum resident set size/ { printf "%d", $2 / 1024 }' "$log")
  printf "%-${label_width:-16}s %-18s %9s %8s %5s %-7s %s\n" stop-1m-mcp "--max-memory 250M" "$wall s" "$peak MB" "$code" kept \
    "(answers below)"
  for id in 2 3 4 5 6; do
    line=$(grep "\"id\":$id," "$out" || true)
    if [[ $line == *'"isError":true'* ]]; then
      answer=$(grep -o '[a-zA-Z ]* stopped after [0-9.]* s: [^"\\]*' <<<"$line" | head -1 || true)
      answer=${answer# }
      printf "  %s: %s\n" "$id" "${answer:-refused}"
    else
      printf "  %s: %s\n" "$id" "$([[ -n $line ]] && echo answered || echo 'no answer')"
    fi
  done
  # The deletion at the top stops; the edits near the bottom go through after it.
  if ! grep -q '"id":4,.*"isError":false' "$out" || ! grep -q '"id":5,.*"isError":false' "$out"; then
    echo "  FAIL: stop-1m: an edit that fits was refused after a stopped one" >&2
    status=1
  fi
  rm -f "$out" "$log"
  popd >/dev/null
else
  echo "stop-1m: $gen (python3 with openpyxl) makes its workbook; skipped" >&2
fi

# Copies and long lists (bench/budget_copies.py builds the packages; its header says what each
# holds). A sheet of 60,000 rules, validations, names scoped to it or sparklines copied three
# times by `run` (and the rules twice over MCP) under a memory budget some 20 MB above what the
# open takes: each copy is weighed before it is made, so a copy that does not fit stops the run at
# the budget. Then one sparkline whose source is a list of 40 MB of references to a quoted sheet
# name, opened under `--max-memory 200M` and 230M: the list is weighed before it is parsed.
if [[ ! -f $work/copy_rules.xlsx || ! -f $work/spark_quoted.xlsx ]]; then
  echo "building the copy and list packages in $work" >&2
  /usr/bin/python3 "$root/bench/budget_copies.py" "$work"
fi
copy='sheet.move={"sheet":"S","to":1,"copy":true}'
for pair in rules:145 valids:85 names:80 sparks:115; do
  name=${pair%%:*} megabytes=${pair##*:}
  row "copy_$name" "none" 0 0 2 run --in "$work/copy_$name.xlsx" --cmd "$copy" --out "$target" --max-seconds 0 --quiet
  row "copy_$name-x3" "--max-memory ${megabytes}M" 0 "$megabytes" 5 run --in "$work/copy_$name.xlsx" --cmd "$copy" \
    --cmd "$copy" --cmd "$copy" --out "$target" --max-memory "${megabytes}M" --quiet
done
cat >"$work/copy_rules.jsonl" <<JSONL
{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}}
{"jsonrpc":"2.0","method":"notifications/initialized"}
{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"open_workbook","arguments":{"path":"copy_rules.xlsx"}}}
{"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"execute_command","arguments":{"command":"sheet.move","params":{"sheet":"S","to":1,"copy":true}}}}
{"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"execute_command","arguments":{"command":"sheet.move","params":{"sheet":"S","to":1,"copy":true}}}}
JSONL
pushd "$work" >/dev/null
row copy_rules-mcp "--max-memory 150M" 0 150 3 mcp --root "$work" --max-memory 150M <"$work/copy_rules.jsonl"
popd >/dev/null
row spark_quoted "none" 0 0 1 run --in "$work/spark_quoted.xlsx" --max-seconds 0 --quiet
for megabytes in 200 230; do
  row spark_quoted "--max-memory ${megabytes}M" 0 "$megabytes" 2 run --in "$work/spark_quoted.xlsx" --out "$target" \
    --max-memory "${megabytes}M" --quiet
done
exit $status
