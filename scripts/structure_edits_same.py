#!/usr/bin/env python3
"""Whether two builds make the same files of the structure edits over real workbooks.

usage: scripts/structure_edits_same.py NEW OLD [CORPUS_DIR] [--work DIR] [--jobs N] [--keep]

Runs each of the four edits (rows inserted before row 1, row 2 deleted, a column inserted before
column A, column A deleted) over every .xlsx and .xlsm of CORPUS_DIR (default ../shared/corpus beside the checkout)
with both programs (`run --quiet --in FILE --cmd EDIT --out COPY`), and compares what each run
gives: the exit status, standard output and error (the copies' paths aside), and every part of the
saved copies byte for byte. The one part allowed to differ is the time of the save in
docProps/core.xml (dcterms:modified), and the cells whose saved values change from one run of the
old program to the next (NOW(), RAND() and what reads them): when a part differs, the old program
runs once more, and the cells that differ between its two copies are left out of the comparison
of that part (they are counted in the summary). The sizes the runs print are not compared: the
parts are. A file both programs refuse counts as the same when their messages are. Prints one
line per difference and a summary; exits 1 when anything differs.
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

EDITS = [
    ("insertRows", 'home.insertRows={"rows":"1:1"}'),
    ("deleteRows", 'home.deleteRows={"rows":"2:2"}'),
    ("insertColumns", 'home.insertColumns={"cols":"A:A"}'),
    ("deleteColumns", 'home.deleteColumns={"cols":"A:A"}'),
]

# The save's own time, which two runs never share.
MODIFIED = re.compile(rb"<dcterms:modified[^>]*>[^<]*</dcterms:modified>")
# A worksheet's cell element, by its reference.
CELL = re.compile(rb'<c r="([A-Z]+[0-9]+)"(?:[^>]*/>|[^>]*>.*?</c>)', re.S)
SIZE = re.compile(rb"\([0-9]+ bytes\)")
RUN_SECONDS = 300


def parts(path):
    """The package's parts by name, the save time blanked; None when it is no package."""
    try:
        with zipfile.ZipFile(path) as z:
            out = {}
            for info in z.infolist():
                data = z.read(info.filename)
                if info.filename == "docProps/core.xml":
                    data = MODIFIED.sub(b"<dcterms:modified/>", data)
                out[info.filename] = data
            return out
    except (zipfile.BadZipFile, OSError):
        return None


def run(program, source, edit, out):
    """Exit status, output and error of one run, with the copy's path taken out of the texts."""
    try:
        p = subprocess.run([program, "run", "--quiet", "--in", source, "--cmd", edit, "--out", out],
                           capture_output=True, timeout=RUN_SECONDS)
        texts = SIZE.sub(b"(N bytes)", (p.stdout + b"\n" + p.stderr).replace(out.encode(), b"OUT"))
        return p.returncode, texts
    except subprocess.TimeoutExpired:
        return "timeout", b""


def compare(args, source, label, edit, work):
    stem = re.sub(r"[^A-Za-z0-9._-]", "_", os.path.relpath(source, args.corpus))
    ext = os.path.splitext(source)[1].lower()
    new_out = os.path.join(work, f"{stem}.{label}.new{ext}")
    old_out = os.path.join(work, f"{stem}.{label}.old{ext}")
    new = run(args.new, source, edit, new_out)
    old = run(args.old, source, edit, old_out)
    where = f"{os.path.relpath(source, args.corpus)} [{label}]"
    problems = []
    timed = []  # cells of parts that differ only where runs of the old program differ
    if new[0] != old[0]:
        problems.append(f"{where}: exit {new[0]} against {old[0]}")
    elif new[1] != old[1]:
        problems.append(f"{where}: messages differ")
    written = [os.path.exists(new_out), os.path.exists(old_out)]
    if written[0] != written[1]:
        problems.append(f"{where}: only {'the new' if written[0] else 'the old'} program wrote a copy")
    elif written[0]:
        a, b = parts(new_out), parts(old_out)
        if a is None or b is None:
            if a != b:
                problems.append(f"{where}: one copy is no package")
        else:
            again = None
            for name in sorted(set(a) | set(b)):
                if a.get(name) == b.get(name):
                    continue
                if name not in a or name not in b:
                    problems.append(f"{where}: part {name} only in the {'new' if name in a else 'old'} copy")
                    continue
                if again is None:
                    again_out = os.path.join(work, f"{stem}.{label}.again{ext}")
                    run(args.old, source, edit, again_out)
                    again = parts(again_out) or {}
                    if os.path.exists(again_out):
                        os.remove(again_out)
                varying = varying_cells(b[name], again.get(name, b""))
                if masked(a[name], varying) != masked(b[name], varying):
                    problems.append(f"{where}: part {name} differs")
                else:
                    timed.append(len(varying))
    if not args.keep:
        for path in (new_out, old_out):
            if os.path.exists(path):
                os.remove(path)
    return where, written[0], problems, sum(timed)


def cell_map(xml):
    return {m.group(1): m.group(0) for m in CELL.finditer(xml)}


def varying_cells(one, two):
    """The cells whose elements differ between two copies the same program saved."""
    x, y = cell_map(one), cell_map(two)
    return {ref for ref in set(x) | set(y) if x.get(ref) != y.get(ref)}


def masked(xml, cells):
    if not cells:
        return xml
    return CELL.sub(lambda m: b'<c r="' + m.group(1) + b'" varies/>' if m.group(1) in cells else m.group(0), xml)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("new")
    ap.add_argument("old")
    ap.add_argument("corpus", nargs="?", default=os.path.join(here, "..", "..", "shared", "corpus"))
    ap.add_argument("--work", help="where the copies go (default: a new temporary folder)")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--keep", action="store_true", help="keep the saved copies")
    args = ap.parse_args()
    args.corpus = os.path.abspath(args.corpus)
    work = args.work or tempfile.mkdtemp(prefix="qv-same-")
    os.makedirs(work, exist_ok=True)
    sources = []
    for root, _, files in os.walk(args.corpus):
        for f in sorted(files):
            if f.lower().endswith((".xlsx", ".xlsm")):
                sources.append(os.path.join(root, f))
    sources.sort()
    jobs = [(s, label, edit) for s in sources for label, edit in EDITS]
    runs = written = timed = 0
    differences = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for where, wrote, problems, varying in pool.map(lambda j: compare(args, j[0], j[1], j[2], work), jobs):
            runs += 1
            written += wrote
            timed += varying
            for p in problems:
                print(p)
            differences += problems
    if not args.work and not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{len(sources)} files, {runs} edits run, {written} copies written by both, "
          f"{timed} cells left out as varying between runs of the old program, {len(differences)} differences")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
