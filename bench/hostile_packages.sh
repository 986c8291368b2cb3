#!/usr/bin/env bash
# Hostile packages must be refused cheaply: builds two small XLSX files with python3 and prints
# the wall time and peak memory of `quorvane-cli info` refusing each (from /usr/bin/time -v).
#   bench/hostile_packages.sh [work-dir]
# - lying: a worksheet whose central directory declares 100,000 bytes while it inflates to
#   600 MB (about 1 MB packed);
# - budget: ten honest worksheets of 500,000,000 bytes each, 5 GB in all against the 1 GiB
#   budget of a package (about 14 MB packed).
# Both must fail ("the file is too large" or "not a valid zip package"), never open.
# QV_CLI names another build of the program to time (e.g. an older one, for a before/after).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/qv-hostile}
cli=${QV_CLI:-$root/build/bin/quorvane-cli}
[[ -x $cli ]] || { echo "hostile_packages: build quorvane-cli first (ninja -C build quorvane-cli)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "hostile_packages: /usr/bin/time is missing" >&2; exit 1; }
mkdir -p "$work"

if [[ ! -f $work/lying.xlsx || ! -f $work/budget.xlsx ]]; then
  echo "building $work/lying.xlsx and $work/budget.xlsx" >&2
  /usr/bin/python3 - "$work" <<'EOF'
import struct, sys, zipfile

work = sys.argv[1]
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
RNS = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
ROW = b'<row><c t="n"><v>1</v></c><c t="n"><v>2</v></c></row>'


def package(path, sheets):
    """sheets: list of (name, size): each worksheet is rows of two numbers, padded to `size` bytes."""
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
                   '</sheets></workbook>')
        z.writestr('xl/_rels/workbook.xml.rels',
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' + ''.join(
                       f'<Relationship Id="rId{i + 1}" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                       f'relationships/worksheet" Target="worksheets/sheet{i + 1}.xml"/>' for i in range(len(sheets))) +
                   '</Relationships>')
        block = ROW * (1 << 14)
        for i, size in enumerate(sheets):
            head = f'<worksheet {NS}><sheetData>'.encode()
            tail = b'</sheetData></worksheet>'
            with z.open(f'xl/worksheets/sheet{i + 1}.xml', 'w', force_zip64=False) as f:
                f.write(head)
                left = size - len(head) - len(tail)
                while left >= len(ROW):
                    n = min(len(block), left - left % len(ROW))
                    f.write(block[:n])
                    left -= n
                f.write(b' ' * left + tail)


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
EOF
fi

status=0
for name in lying budget; do
  file=$work/$name.xlsx
  log=$(mktemp)
  if /usr/bin/time -v "$cli" info "$file" >"$log.out" 2>"$log"; then
    echo "hostile_packages: $name.xlsx was opened; it must be refused" >&2
    status=1
  fi
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {
    n = split($2, p, ":"); s = 0; for (j = 1; j <= n; j++) s = s * 60 + p[j]; printf "%.2f", s }' "$log")
  peak=$(awk -F': ' '/Maximum resident set size/ { printf "%d", $2 / 1024 }' "$log")
  message=$(grep -v -E '^\s+(Command|User|System|Percent|Elapsed|Average|Maximum|Major|Minor|Volun|Invol|Swaps|File|Socket|Signals|Page|Exit)' "$log" | head -1)
  printf '%-8s %6s MB packed %8s s %8s MB   %s\n' "$name" "$(($(stat -c %s "$file") / 1000000))" "$wall" "$peak" "$message"
  rm -f "$log" "$log.out"
done
exit $status
