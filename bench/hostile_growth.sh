#!/usr/bin/env bash
# Work that grows with the number of objects a workbook holds stays linear in them and inside the
# budgets: builds small XLSX files with python3 and prints, for each case, the budget beside the
# wall time and peak memory of the run (from /usr/bin/time -v), its exit status, the budget's
# message and whether the target file was left as it was.
#   bench/hostile_growth.sh [work-dir]
# Sheet copies (`sheet.move` with `copy`), each next to the open of the same file:
# - tables-N: one sheet holding N tables of two columns over two rows (Table1 … TableN, so the
#   copies' numbered names meet theirs), N = 1,000, 5,000, 10,000;
# - calc-10000: the same 10,000 tables with a calculated column each, its cells naming the table;
# - pivots-N: a sheet holding N PivotTables of a source on another sheet, each with a cache of its
#   own, N = 500, 1,000, 2,000;
# each without a budget, under `run --max-seconds 1` writing a target, and (10,000 tables, 2,000
# PivotTables) over MCP under `--max-seconds 2`.
# Page-by-page exports of a print area of N single-cell areas (areas-N, a page each, at most
# 2,000 pages to a print), N = 200, 2,000, 20,000: the PDF without a budget, under
# `--max-seconds 1` and under `--max-memory 64M`, and the print preview of all pages.
# A run is a failure when it stopped but wrote its target, stopped more than 2 s past its time
# budget, ran past its steps' budgets without a stop, or peaked more than a tenth past its memory
# budget. QV_CLI names another build of the program to time (e.g. an older one, for a before/after).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/qv-hostile-growth}
cli=${QV_CLI:-$root/build/bin/quorvane-cli}
[[ -x $cli ]] || { echo "hostile_growth: build quorvane-cli first (ninja -C build quorvane-cli)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "hostile_growth: /usr/bin/time is missing" >&2; exit 1; }
mkdir -p "$work"
work=$(cd "$work" && pwd)

if [[ ! -f $work/tables-10000.xlsx || ! -f $work/calc-10000.xlsx || ! -f $work/pivots-2000.xlsx ||
      ! -f $work/areas-20000.xlsx ]]; then
  echo "building the packages in $work" >&2
  /usr/bin/python3 - "$work" <<'EOF'
import sys, zipfile

work = sys.argv[1]
NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
RNS = f'xmlns:r="{R}"'
CT = 'application/vnd.openxmlformats-officedocument.spreadsheetml'


def rels(items):
    return ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' + ''.join(
        f'<Relationship Id="{i}" Type="{R}/{t}" Target="{g}"/>' for i, t, g in items) + '</Relationships>')


def types(overrides):
    return ('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            + ''.join(f'<Override PartName="/{p}" ContentType="{CT}.{t}+xml"/>' for p, t in overrides) + '</Types>')


def write(path, sheets, parts=(), overrides=(), book_tail='', book_rels=()):
    """`sheets`: (name, xml, rels or None) in order."""
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        over = [('xl/workbook.xml', 'sheet.main')] + [(f'xl/worksheets/sheet{i + 1}.xml', 'worksheet')
                                                      for i in range(len(sheets))] + list(overrides)
        z.writestr('[Content_Types].xml', types(over))
        z.writestr('_rels/.rels', rels([('rId1', 'officeDocument', 'xl/workbook.xml')]))
        listed = ''.join(f'<sheet name="{n}" sheetId="{i + 1}" r:id="rId{i + 1}"/>' for i, (n, _, _) in enumerate(sheets))
        z.writestr('xl/workbook.xml', f'<workbook {NS} {RNS}><sheets>{listed}</sheets>{book_tail}</workbook>')
        z.writestr('xl/_rels/workbook.xml.rels', rels(
            [(f'rId{i + 1}', 'worksheet', f'worksheets/sheet{i + 1}.xml') for i in range(len(sheets))] + list(book_rels)))
        for i, (_, xml, sheet_rels) in enumerate(sheets):
            z.writestr(f'xl/worksheets/sheet{i + 1}.xml', xml)
            if sheet_rels:
                z.writestr(f'xl/worksheets/_rels/sheet{i + 1}.xml.rels', rels(sheet_rels))
        for name, data in parts:
            z.writestr(name, data)


def tables(path, n, calc=False):
    rows, parts, sheet_rels, over = [], [], [], []
    last = 'C' if calc else 'B'
    for i in range(1, n + 1):
        r = 3 * i - 2
        heads = ''.join(f'<c r="{c}{r}" t="inlineStr"><is><t>{h}</t></is></c>' for c, h in zip('ABC', 'abc'[:3 if calc else 2]))
        data = f'<c r="A{r + 1}"><v>{i}</v></c><c r="B{r + 1}"><v>{i}</v></c>'
        cols = '<tableColumn id="1" name="a"/><tableColumn id="2" name="b"/>'
        if calc:
            data += f'<c r="C{r + 1}"><f>Table{i}[[#This Row],[a]]*2</f><v>{2 * i}</v></c>'
            cols += (f'<tableColumn id="3" name="c"><calculatedColumnFormula>Table{i}[[#This Row],[a]]*2'
                     '</calculatedColumnFormula></tableColumn>')
        rows.append(f'<row r="{r}">{heads}</row><row r="{r + 1}">{data}</row>')
        parts.append((f'xl/tables/table{i}.xml',
                      f'<table {NS} id="{i}" name="Table{i}" displayName="Table{i}" ref="A{r}:{last}{r + 1}">'
                      f'<autoFilter ref="A{r}:{last}{r + 1}"/><tableColumns count="{3 if calc else 2}">{cols}</tableColumns>'
                      '<tableStyleInfo name="TableStyleMedium2" showRowStripes="1"/></table>'))
        sheet_rels.append((f'rId{i}', 'table', f'../tables/table{i}.xml'))
        over.append((f'xl/tables/table{i}.xml', 'table'))
    parts_list = ''.join(f'<tablePart r:id="rId{i}"/>' for i in range(1, n + 1))
    sheet = (f'<worksheet {NS} {RNS}><sheetData>' + ''.join(rows) +
             f'</sheetData><tableParts count="{n}">{parts_list}</tableParts></worksheet>')
    write(path, [('S', sheet, sheet_rels)], parts, over)


def pivots(path, n):
    data = (f'<worksheet {NS}><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>k</t></is></c>'
            '<c r="B1" t="inlineStr"><is><t>v</t></is></c></row>'
            '<row r="2"><c r="A2" t="inlineStr"><is><t>x</t></is></c><c r="B2"><v>1</v></c></row>'
            '<row r="3"><c r="A3" t="inlineStr"><is><t>y</t></is></c><c r="B3"><v>2</v></c></row></sheetData></worksheet>')
    rows, parts, over, sheet_rels, book_rels, caches = [], [], [], [], [], []
    for k in range(1, n + 1):
        r = 5 * k - 4
        rows.append(f'<row r="{r}"><c r="A{r}" t="inlineStr"><is><t>Row Labels</t></is></c>'
                    f'<c r="B{r}" t="inlineStr"><is><t>Sum of v</t></is></c></row>'
                    f'<row r="{r + 1}"><c r="A{r + 1}" t="inlineStr"><is><t>x</t></is></c><c r="B{r + 1}"><v>1</v></c></row>'
                    f'<row r="{r + 2}"><c r="A{r + 2}" t="inlineStr"><is><t>y</t></is></c><c r="B{r + 2}"><v>2</v></c></row>'
                    f'<row r="{r + 3}"><c r="A{r + 3}" t="inlineStr"><is><t>Grand Total</t></is></c><c r="B{r + 3}"><v>3</v></c></row>')
        parts.append((f'xl/pivotCache/pivotCacheDefinition{k}.xml',
                      f'<pivotCacheDefinition {NS} {RNS} refreshOnLoad="1" recordCount="2"><cacheSource type="worksheet">'
                      '<worksheetSource ref="A1:B3" sheet="Data"/></cacheSource><cacheFields count="2">'
                      '<cacheField name="k"><sharedItems count="2"><s v="x"/><s v="y"/></sharedItems></cacheField>'
                      '<cacheField name="v"><sharedItems containsSemiMixedTypes="0" containsString="0" containsNumber="1" '
                      'containsInteger="1" minValue="1" maxValue="2"/></cacheField></cacheFields></pivotCacheDefinition>'))
        over.append((f'xl/pivotCache/pivotCacheDefinition{k}.xml', 'pivotCacheDefinition'))
        book_rels.append((f'rIdC{k}', 'pivotCacheDefinition', f'pivotCache/pivotCacheDefinition{k}.xml'))
        caches.append(f'<pivotCache cacheId="{k}" r:id="rIdC{k}"/>')
        parts.append((f'xl/pivotTables/pivotTable{k}.xml',
                      f'<pivotTableDefinition {NS} name="PivotTable{k}" cacheId="{k}" dataCaption="Values" outline="1" '
                      f'outlineData="1"><location ref="A{r}:B{r + 3}" firstHeaderRow="1" firstDataRow="1" firstDataCol="1"/>'
                      '<pivotFields count="2"><pivotField axis="axisRow" showAll="0"><items count="3"><item x="0"/>'
                      '<item x="1"/><item t="default"/></items></pivotField><pivotField dataField="1" showAll="0"/>'
                      '</pivotFields><rowFields count="1"><field x="0"/></rowFields><rowItems count="3"><i><x/></i>'
                      '<i><x v="1"/></i><i t="grand"><x/></i></rowItems><colItems count="1"><i/></colItems>'
                      '<dataFields count="1"><dataField name="Sum of v" fld="1" baseField="0" baseItem="0"/></dataFields>'
                      '<pivotTableStyleInfo name="PivotStyleLight16" showRowHeaders="1" showColHeaders="1"/>'
                      '</pivotTableDefinition>'))
        parts.append((f'xl/pivotTables/_rels/pivotTable{k}.xml.rels',
                      rels([('rId1', 'pivotCacheDefinition', f'../pivotCache/pivotCacheDefinition{k}.xml')])))
        over.append((f'xl/pivotTables/pivotTable{k}.xml', 'pivotTable'))
        sheet_rels.append((f'rId{k}', 'pivotTable', f'../pivotTables/pivotTable{k}.xml'))
    sheet = f'<worksheet {NS} {RNS}><sheetData>' + ''.join(rows) + '</sheetData></worksheet>'
    write(path, [('Data', data, None), ('P', sheet, sheet_rels)], parts, over,
          f'<pivotCaches>{"".join(caches)}</pivotCaches>', book_rels)


def areas(path, n):
    listed = ','.join(f'S!$A${2 * i + 1}' for i in range(n))
    sheet = f'<worksheet {NS} {RNS}><sheetData><row r="1"><c r="A1"><v>7</v></c></row></sheetData></worksheet>'
    write(path, [('S', sheet, None)],
          book_tail=f'<definedNames><definedName name="_xlnm.Print_Area" localSheetId="0">{listed}</definedName></definedNames>')


for n in (1000, 5000, 10000):
    tables(f'{work}/tables-{n}.xlsx', n)
tables(f'{work}/calc-10000.xlsx', 10000, calc=True)
for n in (500, 1000, 2000):
    pivots(f'{work}/pivots-{n}.xlsx', n)
for n in (200, 2000, 20000):
    areas(f'{work}/areas-{n}.xlsx', n)
EOF
fi

# The target each run may write: made beforehand, so that a run that writes it is seen.
target=$work/target.xlsx
pdf=$work/target.pdf
printf 'the target as it was\n' >"$work/target.before"
reset_target() { cp "$work/target.before" "$target"; cp "$work/target.before" "$pdf"; }
target_kept() { cmp -s "$target" "$work/target.before" && cmp -s "$pdf" "$work/target.before"; }

# The rows: stopped_after, status, the header line and row().
. "$(dirname "$0")/budget_row.sh"

# A copy over MCP: the workbook opened, then the sheet copied (each request under the budget;
# nothing is saved, the target column stays "kept").
mcp_copy() {  # mcp_copy LABEL FILE SHEET SECONDS
  local label=$1 file=$2 sheet=$3 seconds=$4
  cat >"$work/$label.jsonl" <<JSONL
{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}}
{"jsonrpc":"2.0","method":"notifications/initialized"}
{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"open_workbook","arguments":{"path":"$file"}}}
{"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"execute_command","arguments":{"command":"sheet.move","params":{"sheet":"$sheet","to":0,"copy":true}}}}
JSONL
  pushd "$work" >/dev/null
  row "$label" "--max-seconds $seconds" "$seconds" 0 2 mcp --root "$work" --max-seconds "$seconds" <"$work/$label.jsonl"
  popd >/dev/null
}

copy_rows() {  # copy_rows NAME SHEET
  local name=$1 sheet=$2
  local copy="sheet.move={\"sheet\":\"$sheet\",\"to\":0,\"copy\":true}"
  row "$name" "open only" 0 0 1 run --in "$work/$name.xlsx" --max-seconds 0 --quiet
  row "$name" "none" 0 0 2 run --in "$work/$name.xlsx" --cmd "$copy" --max-seconds 0 --quiet
  row "$name" "--max-seconds 1" 1 0 3 run --in "$work/$name.xlsx" --cmd "$copy" --out "$target" --max-seconds 1 --quiet
}

for n in 1000 5000 10000; do copy_rows "tables-$n" S; done
copy_rows calc-10000 S
for n in 500 1000 2000; do copy_rows "pivots-$n" P; done
mcp_copy tables-10000-mcp tables-10000.xlsx S 2
mcp_copy pivots-2000-mcp pivots-2000.xlsx P 2

for n in 200 2000 20000; do
  row "areas-$n" "none" 0 0 2 run --in "$work/areas-$n.xlsx" --out "$pdf" --max-seconds 0 --quiet
  row "areas-$n" "--max-seconds 1" 1 0 2 run --in "$work/areas-$n.xlsx" --out "$pdf" --max-seconds 1 --quiet
  row "areas-$n" "--max-memory 64M" 0 64 2 run --in "$work/areas-$n.xlsx" --out "$pdf" --max-seconds 0 \
    --max-memory 64M --quiet
  row "areas-$n-view" "--max-memory 64M" 0 64 2 run --in "$work/areas-$n.xlsx" --cmd 'file.printPreview={}' \
    --max-seconds 0 --max-memory 64M --quiet
done
exit $status
