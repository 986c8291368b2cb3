#!/usr/bin/env python3
"""Whether the packages the program saves hold a broken link, over real workbooks.

usage: scripts/package_links.py PROGRAM [DIR ...] [--work DIR] [--jobs N] [--formats LIST] [--list N]
       scripts/package_links.py --check PACKAGE ...

For every file of each DIR (default ../shared/corpus beside the checkout) that the program opens,
saves it with `PROGRAM run --quiet --in FILE --out COPY.xlsx` plainly and after each of a few
edits (rows inserted before row 1, row 2 deleted, a column inserted before A, column B deleted,
the first sheet copied, renamed, and deleted when the book has two or more; then each of its first
eight sheets copied, and renamed, in one run), then looks inside
each saved package for links that name nothing:
  rels-target     a relationship's internal target is no part of the zip
  content-type    a part has no content type (neither Default nor Override)
  rel-id          a relationship id named inside a part (any attribute in the relationships
                  namespace, o:relid) is not in that part's .rels
  dup-sheetId, dup-table-id, dup-table-name, dup-cNvPr, dup-vml-shape, dup-vml-idmap,
  dup-threaded-id, dup-pivot-cache
                  ids that must be unique are not
  threaded-parent, pivot-cache-ref
                  a threaded reply's parent or a pivot table's cache names none
  sheet-name      a defined name, hyperlink location, chart series or category, data validation
                  or conditional format, a control's or a pivot cache's source names a sheet the
                  book does not have (localSheetId too); a hyperlink's location after its sheet
                  was renamed or deleted is counted apart: the program leaves it as written
  ref-written     `#REF!` written where the original held a valid reference (plain save and
                  rename only: the other edits may rightly lose a reference or copy one)
A link broken the same way in the original package is not the program's fault: it is counted
apart ("inherited"). Files the corpus index marks encrypted are skipped; files the program
refuses are counted as refused. Each file's findings are kept in the work folder as JSON, so a
second run resumes where the first stopped. Exits 1 when a save broke a link. With --check, only
lists the broken links of the packages named (exit 1 when there is one).
"""
import argparse
import collections
import concurrent.futures
import json
import os
import posixpath
import re
import subprocess
import sys
import tempfile
import urllib.parse
import zipfile

EXTENSIONS = {".xlsx", ".xlsm", ".xlsb", ".xls", ".ods", ".csv", ".json"}
RUN_SECONDS = 300
RELS_NS = ("http://schemas.openxmlformats.org/officeDocument/2006/relationships",
           "http://purl.oclc.org/ooxml/officeDocument/relationships")
OFFICE_NS = "urn:schemas-microsoft-com:office:office"
RENAMED = "Links Renamed"
# A hyperlink's place inside the book is the text it was given, which renaming or deleting its
# sheet leaves, as the desktop application does: counted apart, not as broken by the program.
SHEET_EDITS = ("renameSheet", "renameEach", "deleteSheet")

ATTR = re.compile(rb'([A-Za-z_][\w.-]*):([A-Za-z_][\w.-]*)\s*=\s*"([^"]*)"')
XMLNS = re.compile(rb'xmlns:([A-Za-z_][\w.-]*)\s*=\s*"([^"]*)"')
RELATIONSHIP = re.compile(rb"<(?:\w+:)?Relationship\b([^>]*)>")
PLAIN_ATTR = re.compile(rb'([\w:.-]+)\s*=\s*"([^"]*)"')
SHEET = re.compile(rb"<(?:\w+:)?sheet\b([^>]*)/?>")
DEFINED_NAME = re.compile(rb"<(?:\w+:)?definedName\b([^>]*)>(.*?)</(?:\w+:)?definedName>", re.S)
TABLE = re.compile(rb"<(?:\w+:)?table\b([^>]*)>")
CNVPR = re.compile(rb"<(?:\w+:)?cNvPr\b([^>]*)>")
IDMAP = re.compile(rb"<o:idmap\b([^>]*)>")
VML_SHAPE = re.compile(rb"<v:(?!shapetype\b)(\w+)\b([^>]*)>")
THREADED = re.compile(rb"<(?:\w+:)?threadedComment\b([^>]*)>")
PIVOT_CACHE = re.compile(rb"<(?:\w+:)?pivotCache\b([^>]*)>")
PIVOT_TABLE = re.compile(rb"<(?:\w+:)?pivotTableDefinition\b([^>]*)>")
HYPERLINK = re.compile(rb"<(?:\w+:)?hyperlink\b([^>]*)>")
CHART_F = re.compile(rb"<c(?:x)?:f(?:\s[^>]*)?>(.*?)</c(?:x)?:f>", re.S)
CELL_F = re.compile(rb"<f(?:\s[^>]*)?>([^<]+)</f>")
CACHE_SOURCE = re.compile(rb"<(?:\w+:)?worksheetSource\b([^>]*)>")
CONTROL = re.compile(rb"<(?:\w+:)?formControlPr\b([^>]*)>")
VML_FMLA = re.compile(rb"<x:(Fmla\w+)>(.*?)</x:\1>", re.S)
PERSON = re.compile(rb"<(?:\w+:)?person\b([^>]*)>")
DV_F = re.compile(rb"<(?:\w+:)?(formula1|formula2)>(.*?)</(?:\w+:)?\1>", re.S)
X14_F = re.compile(rb"<xm:f>(.*?)</xm:f>", re.S)
CF_F = re.compile(rb"<(?:\w+:)?formula>(.*?)</(?:\w+:)?formula>", re.S)
# A sheet named in a formula: 'quoted' or bare, optionally the first of a 3-D span, then `!`.
# A `[n]` before it (or inside its quotes) names another book, whose sheets are not this one's.
SHEET_REF = re.compile(r"(?<![#\w.'\]!])(\[[^\]]*\])?('(?:[^']|'')+'|[A-Za-z_\u00a0-\uffff][\w.\u00a0-\uffff]*)"
                       r"(?::('(?:[^']|'')+'|[A-Za-z_\u00a0-\uffff][\w.\u00a0-\uffff]*))?!")
STRING = re.compile(r'"(?:[^"]|"")*"')


def attrs(blob):
    return {k.decode(): v.decode("utf-8", "replace") for k, v in PLAIN_ATTR.findall(blob)}


def unescape(text):
    return (text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"')
            .replace("&apos;", "'").replace("&amp;", "&"))


def rels_of(part):
    head, tail = posixpath.split(part)
    return posixpath.join(head, "_rels", tail + ".rels")


def source_of(rels):
    head, tail = posixpath.split(rels)
    return posixpath.join(posixpath.dirname(head), tail[: -len(".rels")])


def resolve(source, target):
    target = urllib.parse.unquote(target.split("#", 1)[0])
    if target.startswith("/"):
        return posixpath.normpath(target[1:])
    return posixpath.normpath(posixpath.join(posixpath.dirname(source), target))


def sheets_named(formula):
    """The sheets a formula names in this book, each folded to compare without case."""
    out = []
    for m in SHEET_REF.finditer(STRING.sub('""', formula)):
        if m.group(1):
            continue
        for name in (m.group(2), m.group(3)):
            if name:
                if name.startswith("'["):
                    break  # another book's sheet, its book named inside the quotes
                if name.startswith("'"):
                    # A quoted 3-D span names its two ends inside one pair of quotes; no sheet's
                    # name holds a colon.
                    out.extend(n.replace("''", "'") for n in name[1:-1].split(":"))
                else:
                    out.append(name)
    return out


def findings(path):
    """Every broken link of the package at PATH as (kind, key, where); None when it is no package."""
    try:
        z = zipfile.ZipFile(path)
        infos = [i for i in z.infolist() if not i.filename.endswith("/")]
        parts = {i.filename: z.read(i) for i in infos}
    except (zipfile.BadZipFile, OSError, KeyError):
        return None
    out = []

    def broken(kind, key, where):
        out.append((kind, key, where))

    for name, n in collections.Counter(i.filename.lower() for i in infos).items():
        if n > 1:
            broken("dup-part", name, name)
    folded = {p.lower(): p for p in parts}
    types = parts.get("[Content_Types].xml", b"")
    defaults = {a.get("Extension", "").lower() for a in map(attrs, re.findall(rb"<(?:\w+:)?Default\b([^>]*)>", types))}
    overrides = {a.get("PartName", "").lower() for a in map(attrs, re.findall(rb"<(?:\w+:)?Override\b([^>]*)>", types))}
    for name in overrides:
        if name.lstrip("/") not in folded:
            broken("content-type-orphan", posixpath.basename(name), name)
    for p in parts:
        if p == "[Content_Types].xml":
            continue
        name = posixpath.basename(p)
        ext = name.rpartition(".")[2].lower() if "." in name else ""
        if "/" + p.lower() not in overrides and ext not in defaults:
            broken("content-type", posixpath.basename(p), p)

    # Relationships: targets that exist, and the ids each part names.
    ids_of = {}
    targets_of = {}
    for p, data in parts.items():
        if not p.endswith(".rels"):
            continue
        source = source_of(p)
        if source and source.lower() not in folded:
            broken("rels-orphan", posixpath.basename(p), p)
        ids = set()
        for blob in RELATIONSHIP.findall(data):
            a = attrs(blob)
            if a.get("Id", "") in ids:
                broken("dup-rel-id", a.get("Id", ""), p)
            ids.add(a.get("Id", ""))
            if a.get("TargetMode", "") == "External":
                continue
            target = resolve(source, unescape(a.get("Target", "")))
            targets_of.setdefault(source, {})[a.get("Id", "")] = target
            if target.lower() not in folded:
                kind_of = a.get("Type", "").rsplit("/", 1)[-1]
                broken("rels-target", f"{kind_of} {posixpath.basename(target)}", f"{p} {a.get('Id')}")
        ids_of[source] = ids
    for p, data in parts.items():
        if p.endswith(".rels") or not (p.endswith(".xml") or p.endswith(".vml")):
            continue
        prefixes = set()
        office = set()
        for prefix, ns in XMLNS.findall(data):
            if ns.decode() in RELS_NS:
                prefixes.add(prefix)
            elif ns.decode() == OFFICE_NS:
                office.add(prefix)
        if not prefixes and not office:
            continue
        known = ids_of.get(p, set())
        for prefix, name, value in ATTR.findall(data):
            if prefix == b"xmlns":
                continue
            if prefix in prefixes or (prefix in office and name == b"relid"):
                v = value.decode("utf-8", "replace")
                if v and v not in known:
                    broken("rel-id", f"{prefix.decode()}:{name.decode()}={v}", p)

    # The book: its sheets, names and caches.
    book = next((p for p in parts if p.lower() in ("xl/workbook.xml",)), None)
    for p, t in targets_of.get("", {}).items():
        if t in parts and t.endswith(".xml") and b"<sheets" in parts[t][:200000]:
            book = t
    sheets = []
    externals = 0
    if book:
        data = parts[book]
        sheet_ids = collections.Counter()
        for blob in SHEET.findall(data.split(b"<sheets", 1)[-1].split(b"</sheets>", 1)[0]):
            a = attrs(blob)
            sheets.append(a.get("name", ""))
            sheet_ids[a.get("sheetId", "")] += 1
        for sid, n in sheet_ids.items():
            if n > 1:
                broken("dup-sheetId", sid, book)
        externals = len(re.findall(rb"<(?:\w+:)?externalReference\b", data))
        cache_ids = collections.Counter(attrs(b).get("cacheId", "") for b in PIVOT_CACHE.findall(data))
        for cid, n in cache_ids.items():
            if n > 1:
                broken("dup-pivot-cache", cid, book)
        scoped = collections.Counter()
        for blob, text in DEFINED_NAME.findall(data):
            a = attrs(blob)
            local = a.get("localSheetId")
            scoped[(a.get("name", "").lower(), local)] += 1
            if local is not None and (not local.isdigit() or int(local) >= len(sheets)):
                broken("sheet-name", f"localSheetId {local} of {a.get('name')}", book)
            check_sheets(broken, sheets, unescape(text.decode("utf-8", "replace")), "definedName " + a.get("name", ""), book)
            check_books(broken, externals, unescape(text.decode("utf-8", "replace")), "definedName " + a.get("name", ""), book)
        for (name, local), n in scoped.items():
            if n > 1:
                broken("dup-defined-name", f"{name} scope {local}", book)
        for p, data2 in parts.items():
            for blob in PIVOT_TABLE.findall(data2):
                cid = attrs(blob).get("cacheId")
                if cid is not None and cid not in cache_ids:
                    broken("pivot-cache-ref", cid, p)
    folded_sheets = {s.lower() for s in sheets}

    table_ids = collections.Counter()
    table_names = collections.Counter()
    idmap_blocks = collections.Counter()
    vml_shapes = collections.Counter()
    threaded = collections.Counter()
    parents = []
    people = []
    persons = set()
    for p, data in sorted(parts.items()):
        low = p.lower()
        if low.startswith("xl/tables/") and low.endswith(".xml"):
            m = TABLE.search(data)
            if m:
                a = attrs(m.group(1))
                table_ids[a.get("id", "")] += 1
                table_names[a.get("displayName", a.get("name", "")).lower()] += 1
        elif low.startswith("xl/drawings/") and low.endswith(".xml") and "/_rels/" not in low:
            ids = collections.Counter(attrs(b).get("id", "") for b in CNVPR.findall(data))
            for i, n in ids.items():
                if n > 1:
                    broken("dup-cNvPr", i, p)
        elif low.endswith(".vml"):
            for blob in IDMAP.findall(data):
                for block in attrs(blob).get("data", "").split(","):
                    block = block.strip()
                    if "-" in block:
                        lo, _, hi = block.partition("-")
                        if lo.isdigit() and hi.isdigit():
                            for b in range(int(lo), min(int(hi), int(lo) + 4096) + 1):
                                idmap_blocks[str(b)] += 1
                    elif block:
                        idmap_blocks[block] += 1
            for _, blob in VML_SHAPE.findall(data):
                a = attrs(blob)
                shape = a.get("o:spid") or a.get("id")
                if shape:
                    vml_shapes[shape] += 1
        elif low.startswith("xl/threadedcomments/") and low.endswith(".xml"):
            for blob in THREADED.findall(data):
                a = attrs(blob)
                threaded[a.get("id", "").upper()] += 1
                if a.get("parentId"):
                    parents.append((a["parentId"].upper(), p))
                if a.get("personId"):
                    people.append((a["personId"].upper(), p))
        elif low.startswith("xl/persons/") and low.endswith(".xml"):
            persons.update(attrs(b).get("id", "").upper() for b in PERSON.findall(data))
        if low.startswith("xl/worksheets/") and low.endswith(".xml"):
            sheet = p
            for blob in HYPERLINK.findall(data):
                loc = attrs(blob).get("location")
                if loc:
                    check_sheets(broken, sheets, unescape(loc), "hyperlink", sheet, bare_ok=True)
            for _, text in DV_F.findall(data):
                check_sheets(broken, sheets, unescape(text.decode("utf-8", "replace")), "validation", sheet)
            for text in CF_F.findall(data):
                check_sheets(broken, sheets, unescape(text.decode("utf-8", "replace")), "conditional format", sheet)
            for text in X14_F.findall(data):
                check_sheets(broken, sheets, unescape(text.decode("utf-8", "replace")), "extension formula", sheet)
            for text in CELL_F.findall(data):
                check_sheets(broken, sheets, unescape(text.decode("utf-8", "replace")), "cell formula", sheet)
                check_books(broken, externals, unescape(text.decode("utf-8", "replace")), "cell formula", sheet)
        if low.startswith("xl/pivotcache/") and low.endswith(".xml"):
            for blob in CACHE_SOURCE.findall(data):
                a = attrs(blob)
                if a.get("sheet") and "r:id" not in a and a.get("sheet", "").lower() not in folded_sheets:
                    broken("sheet-name", f"pivot cache source names '{a['sheet']}'", p)
        if low.startswith("xl/ctrlprops/") and low.endswith(".xml"):
            for blob in CONTROL.findall(data):
                a = attrs(blob)
                for k in ("fmlaLink", "fmlaRange", "fmlaGroup", "fmlaTxbx"):
                    if a.get(k):
                        check_sheets(broken, sheets, unescape(a[k]), "control " + k, p)
        if low.endswith(".vml"):
            for k, text in VML_FMLA.findall(data):
                check_sheets(broken, sheets, unescape(text.decode("utf-8", "replace")), "control " + k.decode(), p)
        if low.startswith("xl/charts/") and low.endswith(".xml"):
            for text in CHART_F.findall(data):
                check_sheets(broken, sheets, unescape(text.decode("utf-8", "replace")), "chart series", p)
    for counter, kind in ((table_ids, "dup-table-id"), (table_names, "dup-table-name"),
                          (idmap_blocks, "dup-vml-idmap"), (vml_shapes, "dup-vml-shape"),
                          (threaded, "dup-threaded-id")):
        for value, n in counter.items():
            if n > 1:
                broken(kind, value, "workbook")
    for person, p in people:
        if person not in persons:
            broken("threaded-person", person, p)
    for parent, p in parents:
        if parent not in threaded:
            broken("threaded-parent", parent, p)
    refs = ref_counts(parts, book)
    return {"findings": out, "refs": refs, "sheets": sheets, "folded_sheets": sorted(folded_sheets)}


EXTERNAL_INDEX = re.compile(r"\[(\d+)\][^\[\]!]*!")


def check_books(broken, externals, formula, what, where):
    """A `[n]` before a sheet names the book's n-th external link, which must be there."""
    for m in EXTERNAL_INDEX.finditer(STRING.sub('""', formula)):
        if int(m.group(1)) > externals:
            broken("external-index", f"{what} names book [{m.group(1)}] of {externals}", where)


def check_sheets(broken, sheets, formula, what, where, bare_ok=False):
    folded = {s.lower() for s in sheets}
    names = sheets_named(formula)
    if bare_ok and not names and "!" in formula:
        names = [formula.rsplit("!", 1)[0].strip("'")]
    for name in names:
        if name.lower() not in folded:
            broken("sheet-name", f"{what} names '{name}'", where)


def ref_counts(parts, book):
    """How many `#REF!` each kind of reference holds, to tell the ones a save wrote."""
    counts = collections.Counter()
    if book:
        for blob, text in DEFINED_NAME.findall(parts[book]):
            a = attrs(blob)
            if b"#REF!" in text:
                counts[f"definedName {a.get('name')}"] += text.count(b"#REF!")
    for p, data in parts.items():
        low = p.lower()
        if low.startswith("xl/charts/"):
            counts["chart series"] += sum(t.count(b"#REF!") for t in CHART_F.findall(data))
        if low.startswith("xl/worksheets/"):
            counts["validation"] += sum(t.count(b"#REF!") for _, t in DV_F.findall(data))
            counts["validation"] += sum(t.count(b"#REF!") for t in X14_F.findall(data))
            counts["conditional format"] += sum(t.count(b"#REF!") for t in CF_F.findall(data))
            counts["hyperlink"] += sum(attrs(b).get("location", "").count("#REF!") for b in HYPERLINK.findall(data))
    return {k: v for k, v in counts.items() if v}


def run(program, source, edit, out):
    cmd = [program, "run", "--quiet", "--in", source]
    for one_edit in ([edit] if isinstance(edit, str) else edit or []):
        cmd += ["--cmd", one_edit]
    cmd += ["--out", out]
    try:
        p = subprocess.run(cmd, capture_output=True, timeout=RUN_SECONDS)
        return p.returncode, (p.stderr or p.stdout).decode("utf-8", "replace").strip()[-300:]
    except subprocess.TimeoutExpired:
        return "timeout", ""


def edits(sheet_count):
    shown = min(sheet_count, 8)
    out = [
        ("insertRows", 'home.insertRows={"rows":"1:1","sheet":0}'),
        ("deleteRows", 'home.deleteRows={"rows":"2:2","sheet":0}'),
        ("insertColumns", 'home.insertColumns={"cols":"A:A","sheet":0}'),
        ("deleteColumns", 'home.deleteColumns={"cols":"B:B","sheet":0}'),
        ("copySheet", f'sheet.move={{"sheet":0,"to":{sheet_count},"copy":true}}'),
        ("renameSheet", json_cmd("sheet.rename", {"sheet": 0, "name": RENAMED})),
    ]
    if sheet_count >= 2:
        out.append(("deleteSheet", 'home.deleteSheet={"sheet":0}'))
        # What a sheet other than the first holds (a PivotTable, a table, notes) copied and renamed
        # too: every sheet in one run, the copies going after the last.
        out.append(("copyEach", [f'sheet.move={{"sheet":{i},"to":{sheet_count + i},"copy":true}}' for i in range(shown)]))
        out.append(("renameEach", [json_cmd("sheet.rename", {"sheet": i, "name": f"{RENAMED} {i}"}) for i in range(shown)]))
    return out


def json_cmd(cid, params):
    return f"{cid}={json.dumps(params)}"


def key_of(f):
    return f"{f[0]}|{f[1]}"


def one(args, source):
    """Saves SOURCE plainly and after each edit; the findings of each saved package."""
    rel = os.path.relpath(source, args.root_of[source])
    ext = os.path.splitext(source)[1].lower()
    original = findings(source) if ext in (".xlsx", ".xlsm") else None
    before = {key_of(f) for f in original["findings"]} if original else set()
    result = {"file": source, "saves": {}, "original": original["findings"] if original else []}
    with tempfile.TemporaryDirectory(dir=args.work) as tmp:
        plain = os.path.join(tmp, "plain.xlsx")
        status, message = run(args.program, source, None, plain)
        if status != 0 or not os.path.exists(plain):
            result["refused"] = f"{status}: {message}"
            return result
        saved = [("plain", None, plain)]
        first = findings(plain)
        sheet_count = len(first["sheets"]) if first else 1
        for label, edit in edits(sheet_count):
            out = os.path.join(tmp, f"{label}.xlsx")
            status, message = run(args.program, source, edit, out)
            if status != 0 or not os.path.exists(out):
                result["saves"][label] = {"failed": f"{status}: {message}"}
                continue
            saved.append((label, edit, out))
        for label, edit, out in saved:
            got = findings(out) if label != "plain" else first
            if got is None:
                result["saves"][label] = {"failed": "no package"}
                continue
            mine = []
            inherited = []
            as_written = []
            for f in got["findings"]:
                if key_of(f) in before:
                    inherited.append(f)
                elif label in SHEET_EDITS and f[0] == "sheet-name" and f[1].startswith("hyperlink"):
                    as_written.append(f)
                else:
                    mine.append(f)
            if original and label in ("plain", "renameSheet", "renameEach"):
                for what, n in got["refs"].items():
                    had = original["refs"].get(what, 0)
                    if n > had:
                        mine.append(("ref-written", what, f"{n - had} more"))
            result["saves"][label] = {"broken": mine, "inherited": inherited, "as_written": as_written}
    return result


def gather(dirs, index_skip):
    files = []
    for d in dirs:
        for root, _, names in os.walk(d):
            for n in sorted(names):
                path = os.path.join(root, n)
                if os.path.splitext(n)[1].lower() in EXTENSIONS and path not in index_skip:
                    files.append((path, d))
    return sorted(files)


def encrypted(dirs):
    """Files an INDEX.tsv beside them marks encrypted: the program refuses them by design."""
    skip = set()
    for d in dirs:
        index = os.path.join(d, "INDEX.tsv")
        if os.path.exists(index):
            with open(index, encoding="utf-8") as f:
                for line in f.read().splitlines()[1:]:
                    cols = line.split("\t")
                    if len(cols) > 2 and cols[2]:
                        skip.add(os.path.join(d, cols[0]))
    return skip


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("program", nargs="?")
    ap.add_argument("dirs", nargs="*", default=[os.path.normpath(os.path.join(here, "..", "..", "shared", "corpus"))])
    ap.add_argument("--work", default=os.path.join(tempfile.gettempdir(), "package-links"))
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--formats", default=",".join(sorted(e[1:] for e in EXTENSIONS)),
                    help="extensions to sweep, comma separated")
    ap.add_argument("--list", type=int, default=8, help="files listed under each kind")
    ap.add_argument("--check", nargs="+", metavar="PACKAGE", help="only list the broken links of these packages")
    args = ap.parse_args()
    if args.check:
        return check_only(args.check)
    if not args.program:
        ap.error("the program to run is needed")
    args.program = os.path.abspath(args.program)
    os.makedirs(args.work, exist_ok=True)
    wanted = {"." + e.strip().lower() for e in args.formats.split(",")}
    skip = encrypted(args.dirs)
    files = [(p, d) for p, d in gather(args.dirs, skip) if os.path.splitext(p)[1].lower() in wanted]
    args.root_of = {p: d for p, d in files}
    done_dir = os.path.join(args.work, "done")
    os.makedirs(done_dir, exist_ok=True)

    def record(path):
        return os.path.join(done_dir, re.sub(r"[^A-Za-z0-9._-]", "_", os.path.abspath(path)) + ".json")

    results = []
    todo = []
    for p, _ in files:
        r = record(p)
        if os.path.exists(r):
            with open(r, encoding="utf-8") as f:
                results.append(json.load(f))
        else:
            todo.append(p)
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = {pool.submit(one, args, p): p for p in todo}
        for n, fut in enumerate(concurrent.futures.as_completed(futures), 1):
            p = futures[fut]
            try:
                res = fut.result()
            except Exception as e:  # a fault of this script must not stop the sweep
                res = {"file": p, "saves": {}, "original": [], "error": repr(e)}
            with open(record(p), "w", encoding="utf-8") as f:
                json.dump(res, f)
            results.append(res)
            if n % 100 == 0:
                print(f"… {n}/{len(todo)}", file=sys.stderr)
    return summarize(args, results, len(skip))


def check_only(paths):
    """One line per broken link of each package: its kind, what names what, and where."""
    any_broken = False
    for path in paths:
        got = findings(path)
        if got is None:
            print(f"{path}: no package")
            any_broken = True
            continue
        for kind, key, where in got["findings"]:
            print(f"{path}: {kind} {key} ({where})")
            any_broken = True
    return 1 if any_broken else 0


def summarize(args, results, skipped):
    by_kind = collections.defaultdict(lambda: [0, set()])
    inherited = collections.defaultdict(lambda: [0, set()])
    original = collections.defaultdict(lambda: [0, set()])
    written = collections.defaultdict(lambda: [0, set()])
    saves = failed = refused = errors = declined = 0
    lines = []
    for r in sorted(results, key=lambda r: r["file"]):
        if r.get("refused"):
            refused += 1
            continue
        if r.get("error"):
            errors += 1
            lines.append(f"{r['file']}: script error {r['error']}")
        for f in r.get("original", []):
            original[f[0]][0] += 1
            original[f[0]][1].add(r["file"])
        for label, s in r["saves"].items():
            if "failed" in s and "(--cmd," in s["failed"] and s["failed"].startswith("1:"):
                declined += 1  # the edit refused, as it should for this book (its last visible sheet)
                continue
            if "failed" in s:
                failed += 1
                lines.append(f"{r['file']} [{label}]: save failed {s['failed']}")
                continue
            saves += 1
            for kind, key, where in s["broken"]:
                by_kind[kind][0] += 1
                by_kind[kind][1].add(r["file"])
                lines.append(f"{r['file']} [{label}]: {kind} {key} ({where})")
            for kind, key, where in s.get("as_written", []):
                written[kind][0] += 1
                written[kind][1].add(r["file"])
            for kind, key, where in s["inherited"]:
                inherited[kind][0] += 1
                inherited[kind][1].add(r["file"])
    for line in lines:
        print(line)
    opened = len(results) - refused
    print(f"\nfiles: {len(results)} swept, {opened} opened, {refused} refused, {skipped} skipped (encrypted)"
          f"{f', {errors} script errors' if errors else ''}")
    print(f"saves: {saves} checked, {failed} failed, {declined} edits the program refused")
    for title, table in (("broken by the program", by_kind), ("inherited (broken in the original too)", inherited),
                         ("broken in the originals", original),
                         ("hyperlinks left naming a renamed or deleted sheet, as written", written)):
        print(f"{title}: {sum(v[0] for v in table.values())} links in {len(set().union(*[v[1] for v in table.values()]))} files")
        for kind, (n, where) in sorted(table.items()):
            shown = sorted(where)[: args.list]
            print(f"  {kind}: {n} in {len(where)} files: " + ", ".join(os.path.relpath(w, args.root_of.get(w, '.')) for w in shown)
                  + (" …" if len(where) > len(shown) else ""))
    return 1 if by_kind or failed else 0


if __name__ == "__main__":
    sys.exit(main())
