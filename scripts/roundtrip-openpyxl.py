#!/usr/bin/python3
"""Saves workbooks with quorvane-cli and reads the source and the saved copy with openpyxl.

Every cell must show the same cached value (data_only) in both, and the same cells must hold
formulas, apart from what the check tool explains: formula results it lists as computed
differently (with the other cells of their array blocks), volatile chains, and formulas whose
source has no usable cached value. Anything else is a fault, printed with the file and cell.

usage: scripts/roundtrip-openpyxl.py [--cli PATH] [--jobs N] [--show N] [--quiet] FILE-OR-DIR...
Exits 1 when a fault is found, 2 when openpyxl is missing, 0 otherwise.
"""
import argparse
import datetime
import json
import os
import re
import subprocess
import sys
import tempfile
import zipfile
from concurrent.futures import ProcessPoolExecutor

try:
    import openpyxl
    from openpyxl.utils.cell import get_column_letter, range_boundaries
    from openpyxl.utils.datetime import to_excel
except ImportError:
    print("roundtrip-openpyxl: python3-openpyxl is not installed (scripts/setup.sh installs it)", file=sys.stderr)
    sys.exit(2)
try:  # newer versions give array formulas their own value type; older ones list them per sheet
    from openpyxl.worksheet.formula import ArrayFormula
except ImportError:
    ArrayFormula = None

EXTENSIONS = (".xlsx", ".xlsm")
TIME_LIMIT = 300
PRERELEASE_NS = b"schemas.microsoft.com/office/excel/2006/2"
# Differences with a known cause outside the writer, reported apart from the faults.
MACRO_SHEET = "macro sheet skipped on open with a warning (not modelled)"
PRERELEASE = "source in the pre-release 2006 namespace, which openpyxl does not read"
EMPTY_FORMULA = "empty formula element in the source: no formula to keep, the value is kept"
SHAPE = ("the engine's array result has another shape than the source's (a single-cell formula "
         "returning an array spills; or the function's result is shaped differently)")
EMPTY_TEXT = "openpyxl reads an empty t=\"str\" text as no value; the copy keeps the empty text"
ESCAPE = "lower-case _xhhhh_ escape, which openpyxl leaves undecoded"
VOLATILE = "volatile chain or unknown function (check counts it, no oracle)"


def workbook_files(paths):
    files = []
    for p in paths:
        if os.path.isdir(p):
            for root, _, names in os.walk(p):
                files += [os.path.join(root, n) for n in names if n.lower().endswith(EXTENSIONS)]
        else:
            files.append(p)
    return sorted(files)


def label_sheet(label):
    """The sheet name of a check label such as 'My sheet'!A1 or Sheet1!A1."""
    sheet, _, cell = label.rpartition("!")
    if sheet.startswith("'") and sheet.endswith("'"):
        sheet = sheet[1:-1].replace("''", "'")
    return sheet, cell


def normal(cell, epoch):
    """A cell's cached value as (kind, value), independent of its number format."""
    v = cell.value
    if v is None:
        return None
    if cell.data_type == "e":
        return ("e", str(v))
    if isinstance(v, bool):
        return ("b", v)
    if isinstance(v, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
        return ("n", float(to_excel(v, epoch)))
    if isinstance(v, (int, float)):
        return ("n", float(v))
    return ("s", str(v))


def same(a, b, tolerance):
    if a == b:
        return True
    if a is None or b is None or a[0] != b[0] or a[0] != "n" or tolerance == 0:
        return False
    x, y = a[1], b[1]
    return abs(x - y) <= tolerance * max(1.0, abs(x), abs(y))


def read_book(path):
    """Per worksheet: cached values, formula cells and array blocks (anchor -> cells)."""
    values_book = openpyxl.load_workbook(path, data_only=True)
    formula_book = openpyxl.load_workbook(path, data_only=False)
    epoch = values_book.epoch
    sheets = {}
    for ws in values_book.worksheets:
        values = {}
        for row in ws.iter_rows():
            for c in row:
                n = normal(c, epoch)
                if n is not None:
                    values[(c.row, c.column)] = n
        sheets[ws.title] = {"values": values, "formulas": {}, "block_of": {}, "blocks": {}}
    for ws in formula_book.worksheets:
        entry = sheets.setdefault(ws.title, {"values": {}, "formulas": {}, "block_of": {}, "blocks": {}})
        blocks = {}
        for coord, attrs in getattr(ws, "formula_attributes", {}).items():
            if attrs.get("t") == "array":
                blocks[coord] = attrs.get("ref") or coord
        for row in ws.iter_rows():
            for c in row:
                v = c.value
                if ArrayFormula is not None and isinstance(v, ArrayFormula):
                    entry["formulas"][(c.row, c.column)] = "{" + str(v.text) + "}"
                    blocks[c.coordinate] = v.ref or c.coordinate
                elif c.data_type == "f":
                    entry["formulas"][(c.row, c.column)] = str(v)
        for coord, ref in blocks.items():
            anchor = range_boundaries(coord)
            try:
                c1, r1, c2, r2 = range_boundaries(ref)
            except (TypeError, ValueError):
                continue
            entry["blocks"][(anchor[1], anchor[0])] = (r1, c1, r2, c2)
            if (r2 - r1 + 1) * (c2 - c1 + 1) > 1_000_000:
                continue
            for r in range(r1, r2 + 1):
                for col in range(c1, c2 + 1):
                    entry["block_of"][(r, col)] = (anchor[1], anchor[0])
    return sheets


def a1(pos):
    return get_column_letter(pos[1]) + str(pos[0])


def run(args):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIME_LIMIT, text=True)


def compare_file(job):
    path, cli = job
    result = {"path": path, "status": "compared", "cells": 0, "held": 0, "excluded": {}, "known": {}, "faults": []}
    try:
        with zipfile.ZipFile(path) as z:
            prerelease = any(PRERELEASE_NS in z.read(n) for n in z.namelist() if n.lower().endswith("workbook.xml"))
    except (zipfile.BadZipFile, OSError, KeyError, RuntimeError, NotImplementedError):
        prerelease = False
    with tempfile.TemporaryDirectory(prefix="qv-rt-") as tmp:
        saved = os.path.join(tmp, "saved.xlsx")
        try:
            conv = run([cli, "convert", path, saved])
        except subprocess.TimeoutExpired:
            result["status"] = "convert timed out"
            return result
        if conv.returncode != 0 or not os.path.exists(saved):
            result["status"] = "did not open"
            result["reason"] = (conv.stderr or conv.stdout).strip().splitlines()[-1:] or [""]
            return result
        try:
            check = json.loads(run([cli, "check", path, "--json", "--max-report", "10000000"]).stdout)
            calc = check["files"][0].get("calc") or {}
        except (subprocess.TimeoutExpired, ValueError, KeyError, IndexError):
            calc = {}
        listed = {}
        for m in calc.get("mismatches", []):
            sheet, cell = label_sheet(m["cell"])
            listed.setdefault(sheet, set()).add(cell)
        stale = bool(calc.get("staleCache"))
        # Volatile chains and calls of functions nobody here knows have no reproducible cached value.
        unexplained = int(calc.get("volatile", 0)) + int(calc.get("noOracle", 0))
        try:
            source = read_book(path)
        except Exception as e:  # openpyxl refuses some files that other readers open
            result["status"] = "openpyxl cannot read the source"
            result["reason"] = [type(e).__name__ + ": " + str(e)[:200]]
            return result
        try:
            back = read_book(saved)
        except Exception as e:
            result["faults"].append("openpyxl cannot read the saved file: " + type(e).__name__ + ": " + str(e)[:200])
            return result

    def exclude(reason):
        result["excluded"][reason] = result["excluded"].get(reason, 0) + 1

    def known(reason, text):
        result["known"].setdefault(reason, []).append(text)

    def block(book, anchor):
        if anchor in book["blocks"]:
            return book["blocks"][anchor]
        return (anchor[0], anchor[1], anchor[0], anchor[1]) if anchor in book["formulas"] else None

    for name, s in source.items():
        w = back.get(name)
        if w is None:
            if "xlMacrosheet" in conv.stderr:
                known(MACRO_SHEET, "sheet %s" % name)
            else:
                result["faults"].append("sheet %s: missing from the saved file" % name)
            continue
        mine = listed.get(name, set())
        positions = set(s["values"]) | set(w["values"]) | set(s["formulas"]) | set(w["formulas"])
        for pos in sorted(positions):
            result["cells"] += 1
            sf, wf = pos in s["formulas"], pos in w["formulas"]
            sv, wv = s["values"].get(pos), w["values"].get(pos)
            anchor = s["block_of"].get(pos)
            derived = sf or anchor is not None
            formula_ok = sf == wf
            value_ok = same(sv, wv, 1e-9 if derived else 0)
            if formula_ok and value_ok:
                result["held"] += 1
                continue
            where = "%s!%s" % (name, a1(pos))
            wanchor = w["block_of"].get(pos, anchor)
            shaped = anchor or wanchor
            if prerelease:
                known(PRERELEASE, where)
                continue
            if sf and not wf and s["formulas"][pos] == "=":
                known(EMPTY_FORMULA, where)
                continue
            if shaped is not None and block(s, shaped) != block(w, shaped):
                known(SHAPE, "%s (block of %s)" % (where, a1(shaped)))
                continue
            if not derived and sv is None and wv == ("s", ""):
                known(EMPTY_TEXT, where)
                continue
            if (sv and wv and sv[0] == wv[0] == "s" and
                    re.sub(r"_x([0-9a-fA-F]{4})_", lambda m: chr(int(m.group(1), 16)), sv[1]) == wv[1]):
                known(ESCAPE, where)
                continue
            if not formula_ok:
                result["faults"].append("%s: formula %s -> %s" % (where, s["formulas"].get(pos, "(none)"),
                                                                  w["formulas"].get(pos, "(none)")))
                continue
            if a1(pos) in mine:
                exclude("computed differently (check lists the cell)")
            elif anchor is not None and a1(anchor) in mine:
                exclude("computed differently (check lists the block's formula)")
            elif derived and stale:
                exclude("source asks for a full recalculation on load (no oracle)")
            elif derived and sv is None:
                exclude("source caches no value (no oracle)")
            elif derived and unexplained > 0:
                exclude(VOLATILE)
            else:
                result["faults"].append("%s: value %r -> %r" % (where, sv, wv))
    # More such excuses than check counted would hide faults.
    vol = result["excluded"].get(VOLATILE, 0)
    if vol > unexplained:
        result["faults"].append("%d cells excused as volatile or without oracle, check counted %d" % (vol, unexplained))
    return result


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("paths", nargs="+")
    ap.add_argument("--cli", default=os.path.join(os.path.dirname(__file__), "..", "build", "bin", "quorvane-cli"))
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--show", type=int, default=10, help="faults shown per file")
    ap.add_argument("--quiet", action="store_true", help="only faults and the summary")
    a = ap.parse_args()
    files = workbook_files(a.paths)
    totals = {"files": len(files), "compared": 0, "cells": 0, "held": 0, "faulty": 0, "faults": 0}
    skipped, excluded, known = {}, {}, {}
    with ProcessPoolExecutor(max_workers=max(1, a.jobs)) as pool:
        for r in pool.map(compare_file, [(f, a.cli) for f in files]):
            if r["status"] != "compared":
                skipped[r["status"]] = skipped.get(r["status"], 0) + 1
                if not a.quiet:
                    print("%s: %s %s" % (r["path"], r["status"], " ".join(r.get("reason", []))))
                continue
            totals["compared"] += 1
            totals["cells"] += r["cells"]
            totals["held"] += r["held"]
            for k, n in r["excluded"].items():
                excluded[k] = excluded.get(k, 0) + n
            for k, cells in r["known"].items():
                known.setdefault(k, []).append((r["path"], cells))
            if r["faults"]:
                totals["faulty"] += 1
                totals["faults"] += len(r["faults"])
                print("%s: %d fault(s)" % (r["path"], len(r["faults"])))
                for f in r["faults"][: a.show]:
                    print("  " + f)
    print("files: %(files)d, compared: %(compared)d, with faults: %(faulty)d" % totals)
    for k, n in sorted(skipped.items()):
        print("  not compared, %s: %d" % (k, n))
    print("cells: %(cells)d, held: %(held)d, faults: %(faults)d" % totals)
    for k, n in sorted(excluded.items()):
        print("  excused, %s: %d" % (k, n))
    for k, files in sorted(known.items()):
        print("  known cause, %s: %d cells in %d files" % (k, sum(len(c) for _, c in files), len(files)))
        if not a.quiet:
            for path, cells in files:
                print("    %s: %s%s" % (path, ", ".join(cells[:3]), ", ..." if len(cells) > 3 else ""))
    return 1 if totals["faults"] else 0


if __name__ == "__main__":
    sys.exit(main())
