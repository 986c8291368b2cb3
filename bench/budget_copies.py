#!/usr/bin/env python3
"""Builds the packages of the copy and sparkline-list rows of bench/hostile_budgets.sh.

    bench/budget_copies.py WORK-DIR

Each package holds one sheet "S" (or "My Data" for the quoted list) whose A1 is 7:
- copy_rules.xlsx: 60,000 conditional-format rules, one cell each, copied whole by a sheet copy;
- copy_valids.xlsx: 60,000 validations;
- copy_names.xlsx: 60,000 names scoped to the sheet;
- copy_sparks.xlsx: 60,000 sparklines;
- spark_quoted.xlsx: one sparkline whose source is a list of 40 MB of references to the quoted
  sheet name ("'My Data'!A1:A2,'My Data'!A1:A2,...").
"""
import sys
import zipfile

NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
RNS = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
X14 = ('xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main" '
       'xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main"')
SPARKS = '{05C60535-1F16-4fd2-B633-F4F36F0B64E0}'
COUNT = 60_000


def package(path, tail='', names='', sheet='S'):
    """One sheet holding A1 = 7; tail goes after sheetData, names into the workbook part after the
    sheet list."""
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
        z.writestr('xl/workbook.xml', f'<workbook {NS} {RNS}><sheets><sheet name="{sheet}" sheetId="1" r:id="rId1"/>'
                   '</sheets>' + names + '</workbook>')
        z.writestr('xl/_rels/workbook.xml.rels',
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                   'relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
        z.writestr('xl/worksheets/sheet1.xml', f'<worksheet {NS} {RNS} {X14}><sheetData><row r="1"><c r="A1"><v>7</v>'
                   '</c></row></sheetData>' + tail + '</worksheet>')


def sparkline_groups(sparklines):
    return (f'<extLst><ext uri="{SPARKS}"><x14:sparklineGroups><x14:sparklineGroup><x14:colorSeries rgb="FF376092"/>'
            '<x14:sparklines>' + sparklines + '</x14:sparklines></x14:sparklineGroup></x14:sparklineGroups></ext>'
            '</extLst>')


def main(work):
    package(f'{work}/copy_rules.xlsx', tail=''.join(
        f'<conditionalFormatting sqref="B{i + 1}"><cfRule type="expression" priority="{i + 1}"><formula>$A$1&gt;{i}'
        '</formula></cfRule></conditionalFormatting>' for i in range(COUNT)))
    package(f'{work}/copy_valids.xlsx', tail=f'<dataValidations count="{COUNT}">' + ''.join(
        f'<dataValidation type="custom" sqref="B{i + 1}"><formula1>$A$1&gt;{i}</formula1></dataValidation>'
        for i in range(COUNT)) + '</dataValidations>')
    package(f'{work}/copy_names.xlsx', names='<definedNames>' + ''.join(
        f'<definedName name="n{i}" localSheetId="0">S!$A$1+{i}</definedName>' for i in range(COUNT))
        + '</definedNames>')
    package(f'{work}/copy_sparks.xlsx', tail=sparkline_groups(''.join(
        f'<x14:sparkline><xm:f>S!A1:A{i + 2}</xm:f><xm:sqref>B{i + 1}</xm:sqref></x14:sparkline>'
        for i in range(COUNT))))
    package(f'{work}/spark_quoted.xlsx', sheet='My Data', tail=sparkline_groups(
        '<x14:sparkline><xm:f>' + ','.join(["'My Data'!A1:A2"] * 2_700_000)
        + '</xm:f><xm:sqref>B1</xm:sqref></x14:sparkline>'))


if __name__ == '__main__':
    main(sys.argv[1])
