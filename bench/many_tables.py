#!/usr/bin/python3
"""Writes a workbook of one sheet "S" holding N tables of two columns over two rows (Table1 …
TableN, a header row and a data row each, three rows apart), and with --calc a third column
calculated from the first, its cells naming the table.

    /usr/bin/python3 bench/many_tables.py --tables 75000 --out /tmp/tables-75000.xlsx
    /usr/bin/python3 bench/many_tables.py --tables 60000 --calc --out /tmp/calc-60000.xlsx
"""
import argparse
import zipfile

NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
CT = 'application/vnd.openxmlformats-officedocument.spreadsheetml'


def rels(items):
    return ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' + ''.join(
        f'<Relationship Id="{i}" Type="{R}/{t}" Target="{g}"/>' for i, t, g in items) + '</Relationships>')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--tables', type=int, required=True)
    ap.add_argument('--calc', action='store_true')
    ap.add_argument('--out', required=True)
    a = ap.parse_args()
    n, calc = a.tables, a.calc
    last = 'C' if calc else 'B'
    rows, parts, sheet_rels = [], [], []
    for i in range(1, n + 1):
        r = 3 * i - 2
        heads = ''.join(f'<c r="{c}{r}" t="inlineStr"><is><t>{h}</t></is></c>' for c, h in zip('ABC', 'abc' if calc else 'ab'))
        data = f'<c r="A{r + 1}"><v>{i}</v></c><c r="B{r + 1}"><v>{i}</v></c>'
        cols = '<tableColumn id="1" name="a"/><tableColumn id="2" name="b"/>'
        if calc:
            data += f'<c r="C{r + 1}"><f>Table{i}[[#This Row],[a]]*2</f><v>{2 * i}</v></c>'
            cols += (f'<tableColumn id="3" name="c"><calculatedColumnFormula>Table{i}[[#This Row],[a]]*2'
                     '</calculatedColumnFormula></tableColumn>')
        rows.append(f'<row r="{r}">{heads}</row><row r="{r + 1}">{data}</row>')
        parts.append((f'xl/tables/table{i}.xml',
                      f'<table {NS} id="{i}" name="Table{i}" displayName="Table{i}" ref="A{r}:{last}{r + 1}">'
                      f'<autoFilter ref="A{r}:{last}{r + 1}"/><tableColumns count="{3 if calc else 2}">{cols}'
                      '</tableColumns><tableStyleInfo name="TableStyleMedium2" showRowStripes="1"/></table>'))
        sheet_rels.append((f'rId{i}', 'table', f'../tables/table{i}.xml'))
    listed = ''.join(f'<tablePart r:id="rId{i}"/>' for i in range(1, n + 1))
    sheet = (f'<worksheet {NS} xmlns:r="{R}"><sheetData>' + ''.join(rows) +
             f'</sheetData><tableParts count="{n}">{listed}</tableParts></worksheet>')
    overrides = ([('xl/workbook.xml', 'sheet.main'), ('xl/worksheets/sheet1.xml', 'worksheet')] +
                 [(f'xl/tables/table{i}.xml', 'table') for i in range(1, n + 1)])
    with zipfile.ZipFile(a.out, 'w', zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        z.writestr('[Content_Types].xml',
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>' +
                   ''.join(f'<Override PartName="/{p}" ContentType="{CT}.{t}+xml"/>' for p, t in overrides) + '</Types>')
        z.writestr('_rels/.rels', rels([('rId1', 'officeDocument', 'xl/workbook.xml')]))
        z.writestr('xl/workbook.xml', f'<workbook {NS} xmlns:r="{R}"><sheets><sheet name="S" sheetId="1" r:id="rId1"/>'
                   '</sheets></workbook>')
        z.writestr('xl/_rels/workbook.xml.rels', rels([('rId1', 'worksheet', 'worksheets/sheet1.xml')]))
        z.writestr('xl/worksheets/sheet1.xml', sheet)
        z.writestr('xl/worksheets/_rels/sheet1.xml.rels', rels(sheet_rels))
        for name, text in parts:
            z.writestr(name, text)


if __name__ == '__main__':
    main()
