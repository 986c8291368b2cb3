#!/usr/bin/env bash
# Formulas of tens of megabytes must stay inside the budgets: builds small XLSX files (about 40 KB
# packed) with python3 and prints the wall time and peak memory of `quorvane-cli info` on each
# under --max-memory 200M (from /usr/bin/time -v); then a `run --script` of a formula typed in.
#   bench/hostile_formulas.sh [work-dir]
# - sum: a cell holding SUM(1,1,…) of 40 MB (20,000,000 arguments): refused for its arguments,
#   kept as text with its cached value, the workbook opens;
# - rulesum: the same SUM in a conditional format's rule, kept as text: the rule as written and
#   its snapshot take as much again, which the budget refuses (the read stops, or opens under it);
# - mcp: over MCP (below);
# - cell, name, rule, valid: an array constant {1,1,…} of 40 MB in a cell, a defined name, a
#   conditional format's rule and a validation: a tree of 20,000,000 nodes, which the parser
#   builds until the memory budget stops the read (exit 1, the budget's message).
# A peak past the budget by more than a tenth (the heap is measured once per megabyte noted) is
# reported as a failure.
# QV_CLI names another build of the program to time (e.g. an older one, for a before/after).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/qv-hostile-formulas}
cli=${QV_CLI:-$root/build/bin/quorvane-cli}
[[ -x $cli ]] || { echo "hostile_formulas: build quorvane-cli first (ninja -C build quorvane-cli)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "hostile_formulas: /usr/bin/time is missing" >&2; exit 1; }
mkdir -p "$work"

if [[ ! -f $work/sum.xlsx || ! -f $work/cell.xlsx || ! -f $work/name.xlsx || ! -f $work/rule.xlsx ||
      ! -f $work/rulesum.xlsx || ! -f $work/valid.xlsx ]]; then
  echo "building the packages in $work" >&2
  /usr/bin/python3 - "$work" <<'EOF'
import sys, zipfile

work = sys.argv[1]
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
RNS = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'


def package(path, rows='', tail='', names=''):
    """One sheet "S" holding A1 = 7; rows go into sheetData after it, tail after sheetData, names
    into the workbook part after the sheet list."""
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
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
        z.writestr('xl/worksheets/sheet1.xml', f'<worksheet {NS} {RNS}><sheetData><row r="1"><c r="A1"><v>7</v></c></row>'
                   + rows + '</sheetData>' + tail + '</worksheet>')


total = 'SUM(' + '1,' * 20_000_000 + '1)'
array = '{' + '1,' * 20_000_000 + '1}'
package(f'{work}/sum.xlsx', rows=f'<row r="2"><c r="A2"><f>{total}</f><v>1</v></c></row>')
package(f'{work}/cell.xlsx', rows=f'<row r="2"><c r="A2"><f>{array}</f><v>1</v></c></row>')
package(f'{work}/name.xlsx', names=f'<definedNames><definedName name="Big">{array}</definedName></definedNames>')
package(f'{work}/rule.xlsx', tail='<conditionalFormatting sqref="A1"><cfRule type="expression" priority="1">'
        f'<formula>{array}</formula></cfRule></conditionalFormatting>')
package(f'{work}/rulesum.xlsx', tail='<conditionalFormatting sqref="A1"><cfRule type="expression" priority="1">'
        f'<formula>{total}</formula></cfRule></conditionalFormatting>')
package(f'{work}/valid.xlsx', tail='<dataValidations count="1"><dataValidation type="whole" sqref="A1">'
        f'<formula1>{array}</formula1></dataValidation></dataValidations>')
EOF
fi

# One run of the program with ARGS: prints LABEL, the wall time, the peak memory, the exit status
# and the first line of the message; sets last_status, last_peak (MB) and last_message.
measure() {
  local label=$1
  shift
  local log status=0 wall
  log=$(mktemp)
  /usr/bin/time -v "$cli" "$@" >"$log.out" 2>"$log" || status=$?
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; printf "%.2f", s }' "$log")
  last_peak=$(awk -F': ' '/Maximum resident set size/ { printf "%d", $2 / 1024 }' "$log")
  last_message=$(grep -v -E '^\s+(Command|User|System|Percent|Elapsed|Average|Maximum|Major|Minor|Volun|Invol|Swaps|File|Socket|Signals|Page|Exit)' "$log" |
    grep -v '^Warning: ' | head -1 | cut -c1-100 || true)
  last_status=$status
  printf '%-7s %8s s %8s MB  exit %s  %s\n' "$label" "$wall" "$last_peak" "$status" "$last_message"
  rm -f "$log" "$log.out"
}

status=0
echo "under --max-memory 200M:"
for name in sum rulesum cell name rule valid; do
  measure "$name" info "$work/$name.xlsx" --max-memory 200M
  if [[ $last_peak -gt 220 ]]; then
    echo "  FAIL: $name peaked at $last_peak MB" >&2
    status=1
  fi
  if [[ $name != sum && $name != rulesum && $last_message != *" stopped after "* ]]; then
    echo "  FAIL: $name was not stopped by the budget" >&2
    status=1
  fi
done

# Over MCP, whose messages stop at 16 MB: a set_cell of a 14 MB SUM and an evaluate_formula of a
# 14 MB array constant, each answered with an error, the server staying inside the budget.
if [[ ! -f $work/mcp.jsonl ]]; then
  /usr/bin/python3 - "$work" <<'EOF'
import json, sys
work = sys.argv[1]
total = '=SUM(' + '1,' * 7_000_000 + '1)'
array = '{' + '1,' * 7_000_000 + '1}'
calls = [('set_cell', {'cell': 'A1', 'input': total}), ('evaluate_formula', {'formula': array})]
with open(f'{work}/mcp.jsonl', 'w') as f:
    f.write(json.dumps({'jsonrpc': '2.0', 'id': 1, 'method': 'initialize', 'params': {'protocolVersion': '2025-06-18'}}) + '\n')
    f.write(json.dumps({'jsonrpc': '2.0', 'method': 'notifications/initialized'}) + '\n')
    for i, (name, args) in enumerate(calls):
        f.write(json.dumps({'jsonrpc': '2.0', 'id': i + 2, 'method': 'tools/call',
                            'params': {'name': name, 'arguments': args}}) + '\n')
EOF
fi
answers=$(mktemp)
log=$(mktemp)
mcp_status=0
/usr/bin/time -v "$cli" mcp --max-memory 200M <"$work/mcp.jsonl" >"$answers" 2>"$log" || mcp_status=$?
wall=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; printf "%.2f", s }' "$log")
last_peak=$(awk -F': ' '/Maximum resident set size/ { printf "%d", $2 / 1024 }' "$log")
refused=$(grep -c '"isError":true' "$answers" || true)
printf '%-7s %8s s %8s MB  exit %s  %s of 2 calls answered with an error\n' mcp "$wall" "$last_peak" "$mcp_status" "$refused"
if [[ $last_peak -gt 220 || $refused != 2 ]]; then
  echo "  FAIL: over MCP, the formulas peaked at $last_peak MB or were not refused" >&2
  status=1
fi
rm -f "$answers" "$log"

# A typed formula past a cell's 32,767 characters is refused before it is parsed, and a script
# of a hundred megabytes is read inside the budget.
if [[ ! -f $work/script.jsonl ]]; then
  /usr/bin/python3 - "$work" <<'EOF'
import json, sys
work = sys.argv[1]
with open(f'{work}/script.jsonl', 'w') as f:
    line = 'cell.set=' + json.dumps({'cell': 'A1', 'input': '=SUM(' + '1,' * 1000 + '1)'}) + '\n'
    for _ in range(100_000_000 // len(line)):
        f.write(line)
EOF
fi
measure script run --script "$work/script.jsonl" --quiet --max-memory 200M
if [[ $last_peak -gt 220 ]]; then
  echo "  FAIL: the script peaked at $last_peak MB" >&2
  status=1
fi
exit $status
