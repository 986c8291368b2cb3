#!/usr/bin/python3
"""Saves workbooks with quorvane-cli and compares the namespaces of every saved part with the original's.

Each saved XML part is read with a namespace-aware parser and set against the part of the same name
in the original package (or, for a part saved under a new name, the original's parts of its folder, or
every part when it had none there). A fault is an element or attribute whose local name the
original holds only in other namespaces: markup
that went back under a prefix or default namespace that moved it (an x14 sparkline group's children
written into the main namespace, say), or a saved part that no longer parses while the original did.
Elements and attributes the writer makes from the model are new names, never faults; Strict and
prerelease namespaces written in their transitional form, validations of the 2009 extension list
written in the main list, and parts kept as read that did not parse in the original either are
counted apart.

usage: scripts/roundtrip-namespaces.py [--cli PATH] [--jobs N] [--edit EDIT]... [--shapes DIR] [--show N]
                                       [FILE-OR-DIR...]
Each --edit saves every workbook once more after an edit of its active sheet, so kept markup also
goes through the rewrite of that edit: "save" (a plain save, the default), "insert-row" (a row
inserted above row 1; --insert-row says the same), "delete-row" (row 1 deleted), "rename" (the
sheet renamed) or "copy" (the sheet copied after the last, so the copy is saved too). --shapes DIR
writes into DIR, and compares beside the files given, workbooks whose kept markup (sparkline
groups, rules and validations of the 2009 extension list, ignored errors, custom views with their
breaks, drawing objects offered as alternatives) is named in every way a file may name it: under
the usual prefixes, under default namespaces, under odd prefixes, under prefixes declared only on
the root, under one prefix rebound inside, and under prefixes swapped between namespaces. Exits 1
when a fault is found, 0 otherwise.
"""
import argparse
import io
import itertools
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile
from concurrent.futures import ProcessPoolExecutor

EXTENSIONS = (".xlsx", ".xlsm", ".xltx", ".xltm")
XML_PARTS = (".xml", ".rels", ".vml")
TIME_LIMIT = 300

X14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
# Namespaces the program reads and writes back in their transitional form on purpose: Strict
# packages and the prerelease namespace of 2006.
TRANSLATED = ("http://purl.oclc.org/ooxml/", "http://schemas.microsoft.com/office/excel/2006/2",
              "http://schemas.openxmlformats.org/drawingml/2006/3/")
# Elements the model holds and writes in another form than the file's: validations of the 2009
# extension list are written in the main list.
MODEL_FORMS = {(X14, MAIN, name) for name in ("dataValidations", "dataValidation", "formula1", "formula2")}


def workbook_files(paths):
    files = []
    for p in paths:
        if os.path.isdir(p):
            for root, _, names in os.walk(p):
                files += [os.path.join(root, n) for n in names if n.lower().endswith(EXTENSIONS)]
        else:
            files.append(p)
    return sorted(files)


def split(tag):
    """('namespace', 'local') of an ElementTree name; '' for no namespace."""
    if tag.startswith("{"):
        ns, _, local = tag[1:].partition("}")
        return ns, local
    return "", tag


class Names:
    """The element and attribute names of one part (or of several), with their namespaces."""

    def __init__(self):
        self.elements = {}  # local -> set of namespaces
        self.pairs = {}  # (parent local, local) -> set of (parent ns, ns)
        self.attrs = {}  # (element ns, element local, attribute local) -> set of attribute namespaces

    def add(self, data):
        stack = []
        for event, el in ET.iterparse(data, events=("start", "end")):
            if event == "end":
                stack.pop()
                el.clear()
                continue
            ns, local = split(el.tag)
            self.elements.setdefault(local, set()).add(ns)
            if stack:
                pns, plocal = stack[-1]
                self.pairs.setdefault((plocal, local), set()).add((pns, ns))
            for name in el.attrib:
                ans, alocal = split(name)
                self.attrs.setdefault((ns, local, alocal), set()).add(ans)
            stack.append((ns, local))

    def merge(self, other):
        for table in ("elements", "pairs", "attrs"):
            mine = getattr(self, table)
            for k, v in getattr(other, table).items():
                mine.setdefault(k, set()).update(v)


def names_of(data):
    names = Names()
    names.add(io.BytesIO(data))
    return names


def translated(ns):
    return ns.startswith(TRANSLATED)


def faults_of(saved, original, excused):
    """What the saved part names in another namespace than the original did. What a deliberate
    translation explains is counted in `excused` by its reason instead."""
    out = []

    def excuse(reason):
        excused[reason] = excused.get(reason, 0) + 1

    for local, spaces in saved.elements.items():
        known = original.elements.get(local)
        if known:
            for ns in sorted(spaces - known):
                if any(translated(k) for k in known):
                    excuse("Strict or prerelease namespace written as transitional")
                elif all((k, ns, local) in MODEL_FORMS for k in known):
                    excuse("written from the model in its main form")
                else:
                    out.append("element %s in {%s}, read in %s" % (local, ns, " ".join("{%s}" % k for k in sorted(known))))
    for key, combos in saved.pairs.items():
        known = original.pairs.get(key)
        if known:
            for pns, ns in sorted(combos - known):
                if ns in original.elements.get(key[1], set()) and pns in original.elements.get(key[0], set()):
                    out.append("%s {%s} under %s {%s}: not so in the original" % (key[1], ns, key[0], pns))
    for key, spaces in saved.attrs.items():
        known = original.attrs.get(key)
        if known:
            for ns in sorted(spaces - known):
                if any(translated(k) for k in known):
                    excuse("Strict or prerelease namespace written as transitional")
                else:
                    out.append("attribute %s of %s in {%s}, read in %s" % (key[2], key[1], ns, " ".join("{%s}" % k for k in sorted(known))))
    return out

# ---- Workbooks naming their kept markup in every way a file may (--shapes) ----

XM = "http://schemas.microsoft.com/office/excel/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
XDR = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"
DML = "http://schemas.openxmlformats.org/drawingml/2006/main"
MC = "http://schemas.openxmlformats.org/markup-compatibility/2006"
A14 = "http://schemas.microsoft.com/office/drawing/2010/main"


def decl(prefix, uri):
    return ' xmlns%s="%s"' % (":" + prefix if prefix else "", uri)


# Each shape: the prefixes (with their ":") of the main namespace (W), the 2009 one (X), the
# formula one (M), the drawing's (D) and DrawingML's (A); the declarations of the worksheet's
# root (ROOT), of each container inside an extension (EXT), of each formula or range element (F),
# of the drawing's root (DROOT) and of each DrawingML element (AEL).
SHAPES = {
    "usual": dict(W="", X="x14:", M="xm:", D="xdr:", A="a:", ROOT=decl("", MAIN) + decl("r", REL),
                  EXT=decl("x14", X14) + decl("xm", XM), F="", DROOT=decl("xdr", XDR) + decl("a", DML), AEL=""),
    "default": dict(W="", X="", M="xm:", D="", A="a:", ROOT=decl("", MAIN) + decl("r", REL),
                    EXT=decl("", X14) + decl("xm", XM), F="", DROOT=decl("", XDR) + decl("a", DML), AEL=""),
    "odd": dict(W="s:", X="q14:", M="qm:", D="dd:", A="aa:", ROOT=decl("s", MAIN) + decl("rr", REL),
                EXT=decl("q14", X14) + decl("qm", XM), F="", DROOT=decl("dd", XDR) + decl("aa", DML), AEL=""),
    "ancestors": dict(W="", X="x14:", M="xm:", D="xdr:", A="a:",
                      ROOT=decl("", MAIN) + decl("r", REL) + decl("x14", X14) + decl("xm", XM) + decl("mc", MC),
                      EXT="", F="", DROOT=decl("xdr", XDR) + decl("a", DML) + decl("mc", MC), AEL=""),
    # One prefix for the 2009 namespace on each block, rebound to the formula namespace inside.
    "rebound": dict(W="", X="xm:", M="xm:", D="p:", A="p:", ROOT=decl("", MAIN) + decl("r", REL),
                    EXT=decl("xm", X14), F=decl("xm", XM), DROOT=decl("p", XDR), AEL=decl("p", DML)),
    # The usual prefixes bound to each other's namespaces.
    "swapped": dict(W="", X="xm:", M="x14:", D="a:", A="xdr:",
                    ROOT=decl("", MAIN) + decl("r", REL) + decl("x14", XM) + decl("xm", X14),
                    EXT="", F="", DROOT=decl("a", XDR) + decl("xdr", DML), AEL=""),
}


def shape_parts(k):
    """The parts of one workbook whose kept markup is named as the shape `k` says."""
    W, X, M, D, A = k["W"], k["X"], k["M"], k["D"], k["A"]
    EXT, F, AEL = k["EXT"], k["F"], k["AEL"]
    r = "rr:" if "rr" in k["ROOT"] else "r:"
    rows = "".join('<{W}row r="{i}"><{W}c r="A{i}"><{W}v>{a}</{W}v></{W}c><{W}c r="C{i}"><{W}v>{i}</{W}v></{W}c>'
                   '<{W}c r="D{i}" t="inlineStr"><{W}is><{W}t>{i}</{W}t></{W}is></{W}c></{W}row>'
                   .format(W=W, i=i, a=i * 3 - 7) for i in range(1, 6))
    id1, id2 = "{00000000-0000-4000-8000-000000000001}", "{00000000-0000-4000-8000-000000000002}"
    f = lambda text: "<{M}f{F}>{t}</{M}f>".format(M=M, F=F, t=text)
    sq = lambda text: "<{M}sqref{F}>{t}</{M}sqref>".format(M=M, F=F, t=text)
    rules = ("<{X}conditionalFormattings{EXT}><{X}conditionalFormatting><{X}cfRule type=\"dataBar\" id=\"{id1}\">"
             "<{X}dataBar minLength=\"0\" maxLength=\"100\"><{X}cfvo type=\"autoMin\"/><{X}cfvo type=\"autoMax\"/>"
             "<{X}negativeFillColor rgb=\"FFFF0000\"/><{X}axisColor rgb=\"FF000000\"/></{X}dataBar></{X}cfRule>"
             + sq("A1:A5") + "</{X}conditionalFormatting><{X}conditionalFormatting>"
             "<{X}cfRule type=\"iconSet\" priority=\"2\" id=\"{id2}\"><{X}iconSet iconSet=\"3Triangles\">"
             "<{X}cfvo type=\"percent\">" + f("0") + "</{X}cfvo><{X}cfvo type=\"num\">" + f("$C$2") + "</{X}cfvo>"
             "<{X}cfvo type=\"percent\">" + f("67") + "</{X}cfvo></{X}iconSet></{X}cfRule>" + sq("C1:C5") +
             "</{X}conditionalFormatting></{X}conditionalFormattings>")
    validations = ("<{X}dataValidations count=\"1\"{EXT}><{X}dataValidation type=\"list\" allowBlank=\"1\">"
                   "<{X}formula1>" + f("Sheet1!$C$1:$C$5") + "</{X}formula1>" + sq("B1:B5") +
                   "</{X}dataValidation></{X}dataValidations>")
    sparklines = ("<{X}sparklineGroups{EXT}><{X}sparklineGroup displayEmptyCellsAs=\"gap\" markers=\"1\">"
                  "<{X}colorSeries rgb=\"FF376092\"/><{X}colorMarkers rgb=\"FFD00000\"/><{X}sparklines><{X}sparkline>"
                  + f("Sheet1!A1:A5") + sq("E1") + "</{X}sparkline></{X}sparklines></{X}sparklineGroup>"
                  "</{X}sparklineGroups>")
    sheet = ("<{W}worksheet{ROOT}><{W}sheetData>" + rows + "</{W}sheetData>"
             "<{W}customSheetViews><{W}customSheetView guid=\"{{5B8C2B1A-0000-4000-8000-000000000003}}\" scale=\"100\" "
             "showPageBreaks=\"1\" topLeftCell=\"A2\"><{W}selection activeCell=\"C3\" sqref=\"C3\"/>"
             "<{W}rowBreaks count=\"1\" manualBreakCount=\"1\"><{W}brk id=\"3\" max=\"16383\" man=\"1\"/></{W}rowBreaks>"
             "</{W}customSheetView></{W}customSheetViews>"
             "<{W}conditionalFormatting sqref=\"A1:A5\"><{W}cfRule type=\"dataBar\" priority=\"1\"><{W}dataBar>"
             "<{W}cfvo type=\"min\"/><{W}cfvo type=\"max\"/><{W}color rgb=\"FF638EC6\"/></{W}dataBar><{W}extLst>"
             "<{W}ext uri=\"{{B025F937-C7B1-47D3-B67F-A62EFF666E3E}}\"><{X}id{EXT}>{id1}</{X}id></{W}ext></{W}extLst>"
             "</{W}cfRule></{W}conditionalFormatting>"
             "<{W}ignoredErrors><{W}ignoredError sqref=\"D1:D5\" numberStoredAsText=\"1\"/></{W}ignoredErrors>"
             "<{W}drawing {r}id=\"rId1\"/><{W}extLst>"
             "<{W}ext uri=\"{{78C0D931-6437-407d-A8EE-F0AAD7539E65}}\">" + rules + "</{W}ext>"
             "<{W}ext uri=\"{{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}}\">" + validations + "</{W}ext>"
             "<{W}ext uri=\"{{05C60535-1F16-4fd2-B633-F4F36F0B64E0}}\">" + sparklines + "</{W}ext>"
             "</{W}extLst></{W}worksheet>")
    sheet = sheet.replace("{ROOT}", k["ROOT"]).replace("{id1}", id1).replace("{id2}", id2)
    sheet = sheet.replace("{W}", W).replace("{X}", X).replace("{M}", M).replace("{EXT}", EXT).replace("{r}", r)
    sheet = sheet.replace("{{", "{").replace("}}", "}")

    def anchor(row, body):
        return ("<{D}twoCellAnchor editAs=\"oneCell\"><{D}from><{D}col>1</{D}col><{D}colOff>0</{D}colOff><{D}row>%d</{D}row>"
                "<{D}rowOff>0</{D}rowOff></{D}from><{D}to><{D}col>3</{D}col><{D}colOff>0</{D}colOff><{D}row>%d</{D}row>"
                "<{D}rowOff>0</{D}rowOff></{D}to>%s<{D}clientData/></{D}twoCellAnchor>") % (row, row + 2, body)
    group = ("<{D}grpSp><{D}nvGrpSpPr><{D}cNvPr id=\"2\" name=\"Group 2\"/><{D}cNvGrpSpPr/></{D}nvGrpSpPr><{D}grpSpPr>"
             "<{A}xfrm{AEL}><{A}off x=\"0\" y=\"0\"/><{A}ext cx=\"100\" cy=\"100\"/><{A}chOff x=\"0\" y=\"0\"/>"
             "<{A}chExt cx=\"100\" cy=\"100\"/></{A}xfrm></{D}grpSpPr><{D}sp macro=\"\" textlink=\"\"><{D}nvSpPr>"
             "<{D}cNvPr id=\"3\" name=\"Box 3\"/><{D}cNvSpPr/></{D}nvSpPr><{D}spPr><{A}xfrm{AEL}><{A}off x=\"0\" y=\"0\"/>"
             "<{A}ext cx=\"100\" cy=\"100\"/></{A}xfrm><{A}prstGeom prst=\"rect\"{AEL}><{A}avLst/></{A}prstGeom>"
             "</{D}spPr></{D}sp></{D}grpSp>")
    mc_decl = "" if "xmlns:mc" in k["DROOT"] else decl("mc", MC)
    drawing = ("<{D}wsDr{DROOT}><mc:AlternateContent%s><mc:Choice%s Requires=\"a14\">" % (mc_decl, decl("a14", A14))
               + anchor(4, group) + "</mc:Choice><mc:Fallback>" + anchor(4, group) +
               "</mc:Fallback></mc:AlternateContent></{D}wsDr>")
    drawing = drawing.replace("{DROOT}", k["DROOT"]).replace("{D}", D).replace("{A}", A).replace("{AEL}", AEL)
    ct = "application/vnd.openxmlformats-officedocument."
    pkg_rels = "http://schemas.openxmlformats.org/package/2006/relationships"

    def rels(*items):
        return ('<Relationships xmlns="%s">' % pkg_rels + "".join(
            '<Relationship Id="%s" Type="%s/%s" Target="%s"/>' % (i, REL, t, target) for i, t, target in items)
            + "</Relationships>")
    return {
        "[Content_Types].xml": '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="%sspreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="%sspreadsheetml.worksheet+xml"/>'
        '<Override PartName="/xl/drawings/drawing1.xml" ContentType="%sdrawing+xml"/></Types>' % (ct, ct, ct),
        "_rels/.rels": rels(("rId1", "officeDocument", "xl/workbook.xml")),
        "xl/workbook.xml": '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/>'
                           '</sheets></workbook>' % (MAIN, REL),
        "xl/_rels/workbook.xml.rels": rels(("rId1", "worksheet", "worksheets/sheet1.xml")),
        "xl/worksheets/sheet1.xml": sheet,
        "xl/worksheets/_rels/sheet1.xml.rels": rels(("rId1", "drawing", "../drawings/drawing1.xml")),
        "xl/drawings/drawing1.xml": drawing,
    }


def write_shapes(folder):
    os.makedirs(folder, exist_ok=True)
    paths = []
    for name, k in SHAPES.items():
        path = os.path.join(folder, "kept-%s.xlsx" % name)
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for part, text in shape_parts(k).items():
                z.writestr(part, '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n' + text)
        paths.append(path)
    return paths


EDITS = {
    "insert-row": 'home.insertRows={"rows":"1:1"}',
    "delete-row": 'home.deleteRows={"rows":"1:1"}',
    "rename": 'sheet.rename={"name":"Renamed"}',
    # After the last sheet, so that the parts of the sheets there were keep their names.
    "copy": 'sheet.move={"to":1000000,"copy":true}',
}


def run(args):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIME_LIMIT, text=True)


def compare_file(job):
    path, cli, edit = job
    result = {"path": path, "edit": edit, "status": "compared", "parts": 0, "faults": [], "excused": {}}
    with tempfile.TemporaryDirectory(prefix="qv-ns-") as tmp:
        saved_path = os.path.join(tmp, "saved.xlsx")
        if edit in EDITS:
            args = [cli, "run", "--quiet", "--in", path, "--cmd", EDITS[edit], "--out", saved_path]
        else:
            args = [cli, "convert", path, saved_path]
        try:
            done = run(args)
        except subprocess.TimeoutExpired:
            result["status"] = "save timed out"
            return result
        if done.returncode != 0 or not os.path.exists(saved_path):
            result["status"] = "not saved"
            result["reason"] = (done.stderr or done.stdout).strip().splitlines()[-1:] or [""]
            return result
        try:
            source = zipfile.ZipFile(path)
            saved = zipfile.ZipFile(saved_path)
        except (zipfile.BadZipFile, OSError):
            result["status"] = "not a package"
            return result
        with source, saved:
            originals = {}
            broken = set()  # how the original's parts that do not parse fail
            for n in source.namelist():
                if not n.lower().endswith(XML_PARTS):
                    continue
                try:
                    originals[n] = names_of(source.read(n))
                except ET.ParseError as e:
                    originals[n] = None  # not well-formed as read: nothing to compare with
                    broken.add(str(e).split(":")[0])
                except (zipfile.BadZipFile, OSError, RuntimeError, NotImplementedError, KeyError):
                    originals[n] = None
            everything = Names()
            for names in originals.values():
                if names:
                    everything.merge(names)
            folders = {}

            def folder_names(part):
                """A part saved under a new name (a copied sheet's, one the save made from the model)
                set against the original's parts of its folder, which are of its kind; none when the
                original had none there."""
                folder = part.rsplit("/", 1)[0] if "/" in part else ""
                if folder not in folders:
                    union = None
                    for name, names in originals.items():
                        if names and (name.rsplit("/", 1)[0] if "/" in name else "") == folder:
                            union = union or Names()
                            union.merge(names)
                    folders[folder] = union
                return folders[folder]
            for n in saved.namelist():
                if not n.lower().endswith(XML_PARTS):
                    continue
                if n in originals and originals[n] is None:
                    continue
                original = originals.get(n) or folder_names(n) or everything
                result["parts"] += 1
                try:
                    mine = names_of(saved.read(n))
                except ET.ParseError as e:
                    # A part kept under a new name keeps the fault it was read with.
                    if n not in originals and str(e).split(":")[0] in broken:
                        result["excused"]["kept as read, not well-formed in the original too"] = 1
                    else:
                        result["faults"].append("%s: does not parse: %s" % (n, e))
                    continue
                for f in faults_of(mine, original, result["excused"]):
                    result["faults"].append("%s: %s" % (n, f))
    return result


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("paths", nargs="*")
    ap.add_argument("--cli", default=os.path.join(os.path.dirname(__file__), "..", "build", "bin", "quorvane-cli"))
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--insert-row", action="store_true", help="the same as --edit insert-row")
    ap.add_argument("--edit", action="append", choices=["save"] + sorted(EDITS),
                    help="an edit before the save (repeatable; default: save)")
    ap.add_argument("--shapes", metavar="DIR", help="write the shape workbooks into DIR and compare them too")
    ap.add_argument("--show", type=int, default=10, help="faults shown per file")
    ap.add_argument("--quiet", action="store_true", help="only faults and the summary")
    a = ap.parse_args()
    edits = list(a.edit or [])
    if a.insert_row:
        edits.append("insert-row")
    edits = list(dict.fromkeys(edits or ["save"]))
    files = workbook_files(a.paths)
    if a.shapes:
        files += write_shapes(a.shapes)
    if not files:
        ap.error("no workbook to compare")
    totals = {"files": len(files), "compared": 0, "parts": 0, "faulty": 0, "faults": 0}
    skipped, excused = {}, {}
    with ProcessPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        for r in pool.map(compare_file, [(f, a.cli, e) for f, e in itertools.product(files, edits)]):
            label = r["path"] if len(edits) == 1 else "%s (%s)" % (r["path"], r["edit"])
            if r["status"] != "compared":
                skipped[r["status"]] = skipped.get(r["status"], 0) + 1
                if not a.quiet:
                    print("%s: %s %s" % (label, r["status"], " ".join(r.get("reason", []))))
                continue
            totals["compared"] += 1
            totals["parts"] += r["parts"]
            for k, n in r["excused"].items():
                excused.setdefault(k, [0, 0])
                excused[k][0] += n
                excused[k][1] += 1
            if r["faults"]:
                totals["faulty"] += 1
                totals["faults"] += len(r["faults"])
                print("%s: %d fault(s)" % (label, len(r["faults"])))
                for f in r["faults"][: a.show]:
                    print("  " + f)
    print("edits: %s" % ", ".join(edits))
    print("files: %(files)d, compared: %(compared)d (%(parts)d saved parts), with faults: %(faulty)d" % totals)
    for k, n in sorted(skipped.items()):
        print("  not compared, %s: %d" % (k, n))
    print("faults: %(faults)d" % totals)
    for k, (n, f) in sorted(excused.items()):
        print("  not counted, %s: %d in %d files" % (k, n, f))
    return 1 if totals["faults"] else 0


if __name__ == "__main__":
    sys.exit(main())
