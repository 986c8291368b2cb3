#!/usr/bin/python3
"""Saves workbooks with quorvane-cli and compares the namespaces of every saved part with the original's.

Each saved XML part is read with a namespace-aware parser and set against the part of the same name
in the original package (or, for a part saved under a new name, every part of the original). A fault
is an element or attribute whose local name the original holds only in other namespaces: markup
that went back under a prefix or default namespace that moved it (an x14 sparkline group's children
written into the main namespace, say), or a saved part that no longer parses while the original did.
Elements and attributes the writer makes from the model are new names, never faults; Strict and
prerelease namespaces written in their transitional form, validations of the 2009 extension list
written in the main list, and parts kept as read that did not parse in the original either are
counted apart.

usage: scripts/roundtrip-namespaces.py [--cli PATH] [--jobs N] [--insert-row] [--show N] FILE-OR-DIR...
With --insert-row a row is inserted above row 1 of the active sheet before the save, so kept markup
also goes through the rewrite of an edit. Exits 1 when a fault is found, 0 otherwise.
"""
import argparse
import io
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


def run(args):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIME_LIMIT, text=True)


def compare_file(job):
    path, cli, insert_row = job
    result = {"path": path, "status": "compared", "parts": 0, "faults": [], "excused": {}}
    with tempfile.TemporaryDirectory(prefix="qv-ns-") as tmp:
        saved_path = os.path.join(tmp, "saved.xlsx")
        if insert_row:
            args = [cli, "run", "--quiet", "--in", path, "--cmd", 'home.insertRows={"rows":"1:1"}', "--out", saved_path]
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
            for n in saved.namelist():
                if not n.lower().endswith(XML_PARTS):
                    continue
                if n in originals and originals[n] is None:
                    continue
                original = originals.get(n) or everything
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
    ap.add_argument("paths", nargs="+")
    ap.add_argument("--cli", default=os.path.join(os.path.dirname(__file__), "..", "build", "bin", "quorvane-cli"))
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--insert-row", action="store_true", help="insert a row above row 1 before saving")
    ap.add_argument("--show", type=int, default=10, help="faults shown per file")
    ap.add_argument("--quiet", action="store_true", help="only faults and the summary")
    a = ap.parse_args()
    files = workbook_files(a.paths)
    totals = {"files": len(files), "compared": 0, "parts": 0, "faulty": 0, "faults": 0}
    skipped, excused = {}, {}
    with ProcessPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        for r in pool.map(compare_file, [(f, a.cli, a.insert_row) for f in files]):
            if r["status"] != "compared":
                skipped[r["status"]] = skipped.get(r["status"], 0) + 1
                if not a.quiet:
                    print("%s: %s %s" % (r["path"], r["status"], " ".join(r.get("reason", []))))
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
                print("%s: %d fault(s)" % (r["path"], len(r["faults"])))
                for f in r["faults"][: a.show]:
                    print("  " + f)
    print("files: %(files)d, compared: %(compared)d (%(parts)d saved parts), with faults: %(faulty)d" % totals)
    for k, n in sorted(skipped.items()):
        print("  not compared, %s: %d" % (k, n))
    print("faults: %(faults)d" % totals)
    for k, (n, f) in sorted(excused.items()):
        print("  not counted, %s: %d in %d files" % (k, n, f))
    return 1 if totals["faults"] else 0


if __name__ == "__main__":
    sys.exit(main())
