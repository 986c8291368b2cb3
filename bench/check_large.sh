#!/usr/bin/env bash
# `check` of a large workbook this program saved: a million rows of a number and nine formulas,
# each over the column before (the workbook of `formats_bench --benchmark_filter=save_reopen`,
# a 1.16 GB sheet part). Builds it with python3 (a raw package, then `convert` to get this
# program's own save), then prints the wall time, the peak memory of the run (from
# /usr/bin/time -v, the child that checks the file included) and the report's summary.
#   bench/check_large.sh [work-dir] [rows]          (default /tmp/qv-check-large, 1000000 rows)
# QV_CLI names another build of the program; QV_MAX_MEMORY passes --max-memory to check.
# The check needs about 5 GB at a million rows; give it a budget of at least that.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/qv-check-large}
rows=${2:-1000000}
cli=${QV_CLI:-$root/build/bin/quorvane-cli}
[[ -x $cli ]] || { echo "check_large: build quorvane-cli first (ninja -C build quorvane-cli)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "check_large: /usr/bin/time is missing" >&2; exit 1; }
mkdir -p "$work"
raw=$work/raw-$rows.xlsx
saved=$work/saved-$rows.xlsx

if [[ ! -f $saved ]]; then
  echo "building $saved" >&2
  /usr/bin/python3 - "$raw" "$rows" <<'EOF'
import sys, zipfile
out, rows = sys.argv[1], int(sys.argv[2])
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
RNS = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
neg = 'a negative value in the column before'
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:
    z.writestr('[Content_Types].xml',
               '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" '
               'ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Override '
               'PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.'
               'sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/'
               'vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>')
    z.writestr('_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               f'<Relationship Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    z.writestr('xl/workbook.xml', f'<workbook {NS} {RNS}><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/>'
               '</sheets></workbook>')
    z.writestr('xl/_rels/workbook.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
               f'relationships"><Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>'
               '</Relationships>')
    cols = 'ABCDEFGHIJ'
    with z.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:
        f.write(f'<worksheet {NS} {RNS}><sheetData>'.encode())
        block = []
        for r in range(rows):
            n = r + 1
            v = (r * 7919 % 2001) - 1000
            cells = [f'<row r="{n}"><c r="A{n}"><v>{v}</v></c>']
            value = float(v)
            number = True
            for c in range(1, 10):
                prev = f'{cols[c - 1]}{n}'
                f_text = f'IF({prev}&gt;0,ROUND({prev}*2.5+1,2),"{neg}")'
                if number and value > 0:
                    value = round((value * 2.5 + 1) * 100) / 100
                    cells.append(f'<c r="{cols[c]}{n}"><f>{f_text}</f><v>{value!r}</v></c>')
                elif number:
                    number = False
                    cells.append(f'<c r="{cols[c]}{n}" t="str"><f>{f_text}</f><v>{neg}</v></c>')
                else:
                    cells.append(f'<c r="{cols[c]}{n}" t="e"><f>{f_text}</f><v>#VALUE!</v></c>')
            block.append(''.join(cells) + '</row>')
            if len(block) == 10000:
                f.write(''.join(block).encode())
                block = []
        f.write((''.join(block) + '</sheetData></worksheet>').encode())
EOF
  "$cli" convert "$raw" "$saved" >/dev/null
  rm -f "$raw"
fi

limit=()
[[ -n ${QV_MAX_MEMORY:-} ]] && limit=(--max-memory "$QV_MAX_MEMORY")
log=$work/time.txt
status=0
/usr/bin/time -v "$cli" check "$saved" "${limit[@]}" >"$work/report.txt" 2>"$log" || status=$?
wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$log")
peak=$(awk -F': ' '/Maximum resident set size/ {printf "%d MB", $2 / 1024}' "$log")
echo "check of $rows rows × 10 columns: exit $status, $wall wall, peak $peak (the largest process)"
grep -E "^(formula cells|round trip|  can't)" "$work/report.txt" || true
