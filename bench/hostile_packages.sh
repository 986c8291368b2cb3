#!/usr/bin/env bash
# Hostile packages must cost little: builds small XLSX files with python3 and prints the wall time
# and peak memory of `quorvane-cli info` on each (from /usr/bin/time -v).
#   bench/hostile_packages.sh [work-dir]
# Bombs, refused at once ("the file is too large" or "not a valid zip package"), never opened:
# - lying: a worksheet whose central directory declares 100,000 bytes while it inflates to
#   600 MB (about 1 MB packed);
# - budget: ten honest worksheets of 500,000,000 bytes each, 5 GB in all against the 4 GiB that
#   the sheets of a package may take (about 14 MB packed).
# Amplifiers, read under --max-memory 300M --max-seconds 1: 8,000,000 empty elements (a few
# hundred KB packed) where a reader builds a tree. Each either stops with the budget's message
# (exit 1) or, where the elements are only skipped, opens under 200 MB:
# - extlst: in the workbook part's extension list (skipped);
# - table: in a table part (built until the memory budget stops it);
# - rowitems: 8,000,000 row items in a PivotTable definition (skipped).
# A long token, read under --max-memory 200M, stops with the budget's message near the budget:
# - longref: a styles part holding a reference "&aaa…;" of 150 MB, which the reader keeps as
#   written (a part read whole is counted when it is read, and so is the text made of it).
# QV_CLI names another build of the program to time (e.g. an older one, for a before/after).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/qv-hostile}
cli=${QV_CLI:-$root/build/bin/quorvane-cli}
[[ -x $cli ]] || { echo "hostile_packages: build quorvane-cli first (ninja -C build quorvane-cli)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "hostile_packages: /usr/bin/time is missing" >&2; exit 1; }
mkdir -p "$work"

if [[ ! -f $work/lying.xlsx || ! -f $work/budget.xlsx || ! -f $work/rowitems.xlsx || ! -f $work/longref.xlsx ]]; then
  echo "building the packages in $work" >&2
  /usr/bin/python3 - "$work" <<'EOF'
import struct, sys, zipfile

work = sys.argv[1]
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
RNS = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
ROW = b'<row><c t="n"><v>1</v></c><c t="n"><v>2</v></c></row>'


def package(path, sheets, workbook_tail='', extra=None, sheet_tail='', styles=None):
    """sheets: list of (name, size): each worksheet is rows of two numbers, padded to `size` bytes.
    workbook_tail goes at the end of the workbook part, sheet_tail at the end of the first sheet,
    extra maps further part names to their text, and styles is the styles part's text."""
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        types = ''.join(f'<Override PartName="/xl/worksheets/sheet{i + 1}.xml" ContentType="application/'
                        f'vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' for i in range(len(sheets)))
        z.writestr('[Content_Types].xml',
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.'
                   'spreadsheetml.sheet.main+xml"/>' + types + '</Types>')
        z.writestr('_rels/.rels',
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
                   'officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr('xl/workbook.xml', f'<workbook {NS} {RNS}><sheets>' + ''.join(
            f'<sheet name="S{i + 1}" sheetId="{i + 1}" r:id="rId{i + 1}"/>' for i in range(len(sheets))) +
                   '</sheets>' + workbook_tail + '</workbook>')
        z.writestr('xl/_rels/workbook.xml.rels',
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' + ''.join(
                       f'<Relationship Id="rId{i + 1}" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                       f'relationships/worksheet" Target="worksheets/sheet{i + 1}.xml"/>' for i in range(len(sheets))) +
                   ('<Relationship Id="rIdS" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                    'relationships/styles" Target="styles.xml"/>' if styles is not None else '') +
                   '</Relationships>')
        if styles is not None:
            z.writestr('xl/styles.xml', styles)
        block = ROW * (1 << 14)
        for i, size in enumerate(sheets):
            head = f'<worksheet {NS} {RNS}><sheetData>'.encode()
            tail = b'</sheetData>' + (sheet_tail.encode() if i == 0 else b'') + b'</worksheet>'
            with z.open(f'xl/worksheets/sheet{i + 1}.xml', 'w', force_zip64=False) as f:
                f.write(head)
                left = size - len(head) - len(tail)
                while left >= len(ROW):
                    n = min(len(block), left - left % len(ROW))
                    f.write(block[:n])
                    left -= n
                f.write(b' ' * left + tail)
        for name, data in (extra or {}).items():
            z.writestr(name, data)


def lie(path, name, declared):
    """Rewrites the uncompressed size of `name` in the central directory."""
    data = bytearray(open(path, 'rb').read())
    at = data.find(b'PK\x01\x02')
    while at >= 0:
        n = struct.unpack_from('<H', data, at + 28)[0]
        if data[at + 46:at + 46 + n] == name.encode():
            struct.pack_into('<I', data, at + 24, declared)
        at = data.find(b'PK\x01\x02', at + 46)
    open(path, 'wb').write(data)


package(f'{work}/lying.xlsx', [600_000_000])
lie(f'{work}/lying.xlsx', 'xl/worksheets/sheet1.xml', 100_000)
package(f'{work}/budget.xlsx', [500_000_000] * 10)

N = 8_000_000
REL = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
PKG_RELS = 'http://schemas.openxmlformats.org/package/2006/relationships'


def rels(*items):
    return (f'<Relationships xmlns="{PKG_RELS}">' + ''.join(
        f'<Relationship Id="{i}" Type="{REL}/{kind}" Target="{target}"/>' for i, kind, target in items) +
            '</Relationships>')


package(f'{work}/extlst.xlsx', [200], workbook_tail='<extLst>' + '<z/>' * N + '</extLst>')
package(f'{work}/table.xlsx', [200], sheet_tail='<tableParts count="1"><tablePart r:id="rId1"/></tableParts>', extra={
    'xl/worksheets/_rels/sheet1.xml.rels': rels(('rId1', 'table', '../tables/table1.xml')),
    'xl/tables/table1.xml': f'<table {NS} id="1" name="T" displayName="T" ref="A1:B2"><tableColumns count="2">'
                            '<tableColumn id="1" name="a"/><tableColumn id="2" name="b"/></tableColumns>' +
                            '<z/>' * N + '</table>'})
package(f'{work}/rowitems.xlsx', [200], extra={
    'xl/worksheets/_rels/sheet1.xml.rels': rels(('rId1', 'pivotTable', '../pivotTables/pivotTable1.xml')),
    'xl/pivotTables/_rels/pivotTable1.xml.rels': rels(
        ('rId1', 'pivotCacheDefinition', '../pivotCache/pivotCacheDefinition1.xml')),
    'xl/pivotCache/pivotCacheDefinition1.xml':
        f'<pivotCacheDefinition {NS}><cacheSource type="worksheet"><worksheetSource ref="A1:B3" sheet="S1"/>'
        '</cacheSource><cacheFields count="2"><cacheField name="a"><sharedItems/></cacheField>'
        '<cacheField name="b"><sharedItems/></cacheField></cacheFields></pivotCacheDefinition>',
    'xl/pivotTables/pivotTable1.xml':
        f'<pivotTableDefinition {NS} name="P" cacheId="1" dataCaption="Values"><location ref="D1:E3" '
        'firstHeaderRow="1" firstDataRow="1" firstDataCol="1"/><pivotFields count="2"><pivotField axis="axisRow" '
        'showAll="0"/><pivotField dataField="1" showAll="0"/></pivotFields><rowFields count="1"><field x="0"/>'
        f'</rowFields><rowItems count="{N}">' + '<i><x/></i>' * N + '</rowItems><dataFields count="1">'
        '<dataField name="Sum of b" fld="1"/></dataFields></pivotTableDefinition>'})
package(f'{work}/longref.xlsx', [200], styles=f'<styleSheet {NS}><x>&' + 'a' * 150_000_000 + ';</x></styleSheet>')
EOF
fi

# One run of `info` on the package NAME with further options: prints the package's packed size,
# the wall time, the peak memory, the exit status and the first line of the message; sets
# last_status, last_peak (MB) and last_message.
run() {
  local name=$1
  shift
  local file=$work/$name.xlsx log status=0 wall
  log=$(mktemp)
  /usr/bin/time -v "$cli" info "$file" "$@" >"$log.out" 2>"$log" || status=$?
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {
    n = split($2, p, ":"); s = 0; for (j = 1; j <= n; j++) s = s * 60 + p[j]; printf "%.2f", s }' "$log")
  last_peak=$(awk -F': ' '/Maximum resident set size/ { printf "%d", $2 / 1024 }' "$log")
  last_message=$(grep -v -E '^\s+(Command|User|System|Percent|Elapsed|Average|Maximum|Major|Minor|Volun|Invol|Swaps|File|Socket|Signals|Page|Exit)' "$log" |
    grep -v -E '^(Command exited|Warning: )' | head -1 || true)
  last_status=$status
  printf '%-9s %6s KB packed %8s s %8s MB  exit %s  %s\n' "$name" "$(($(stat -c %s "$file") / 1000))" "$wall" \
    "$last_peak" "$status" "$last_message"
  rm -f "$log" "$log.out"
}

status=0
for name in lying budget; do
  run "$name"
  if [[ $last_status == 0 ]]; then
    echo "hostile_packages: $name.xlsx was opened; it must be refused" >&2
    status=1
  fi
done
echo "under --max-memory 300M --max-seconds 1:"
for name in extlst table rowitems; do
  run "$name" --max-memory 300M --max-seconds 1
  if [[ $last_status == 0 && $last_peak -ge 200 ]]; then
    echo "hostile_packages: $name.xlsx opened at $last_peak MB; it must stop or open under 200 MB" >&2
    status=1
  elif [[ $last_status != 0 && $last_message != *" stopped after "* ]]; then
    echo "hostile_packages: $name.xlsx failed without the budget's message" >&2
    status=1
  fi
done
echo "under --max-memory 200M:"
run longref --max-memory 200M
if [[ $last_status == 0 || $last_message != *" stopped after "* ]]; then
  echo "hostile_packages: longref.xlsx was not stopped by the budget" >&2
  status=1
elif [[ $last_peak -gt 220 ]]; then
  echo "hostile_packages: longref.xlsx peaked at $last_peak MB" >&2
  status=1
fi
exit $status
