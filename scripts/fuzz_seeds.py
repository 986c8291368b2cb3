#!/usr/bin/env python3
"""Seeds for the file-reading fuzz targets from the corpus: scripts/fuzz_seeds.py TARGET CORPUS OUT MAX_LEN.

A seed longer than the fuzzer's input bound is cut short by the fuzzer, and a package cut short
is only a broken archive, so every seed is made to fit: packages are packed again at the best
compression, and one that is still too long loses the parts the sheet readers can do without
(document properties, theme, calculation chain, printer settings, pictures), largest first,
until it fits. Small packages read in a few milliseconds under the sanitizers, where whole
workbooks of tens of kilobytes take tens. The "open" target's first byte picks the file name:
0 .xlsx, 1 .csv, 2 .tsv, 3 .json.
"""
import io
import os
import sys
import zipfile

EXPENDABLE = ("docProps/", "xl/theme/", "xl/calcChain.xml", "xl/printerSettings/", "xl/media/", "docProps/thumbnail")
MAX_SEEDS = 400  # per kind: packages, and (for "open") text files


def pack(parts):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, data in parts:
            z.writestr(name, data)
    return out.getvalue()


def fitted_package(path, room):
    try:
        with zipfile.ZipFile(path) as z:
            parts = [(i.filename, z.read(i.filename)) for i in z.infolist() if not i.is_dir()]
    except Exception:
        return None
    packed = pack(parts)
    while len(packed) > room:
        droppable = [p for p in parts if p[0].startswith(EXPENDABLE)]
        if not droppable:
            return None
        largest = max(droppable, key=lambda p: len(p[1]))
        parts = [p for p in parts if p is not largest]
        packed = pack(parts)
    return packed


def main():
    target, corpus, out, max_len = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    files = []
    for root, _, names in os.walk(corpus):
        for n in names:
            files.append(os.path.join(root, n))
    files.sort()
    prefix = {".xlsx": b"\x00", ".xlsm": b"\x00", ".csv": b"\x01", ".tsv": b"\x02", ".json": b"\x03"}
    room = max_len if target == "xlsx" else max_len - 1
    count = 0
    per_kind = {}
    for f in files:
        ext = os.path.splitext(f)[1].lower()
        if ext not in prefix or (target == "xlsx" and prefix[ext] != b"\x00"):
            continue
        kind = prefix[ext] == b"\x00"
        if os.path.getsize(f) > 1 << 20 or per_kind.get(kind, 0) >= MAX_SEEDS:
            continue
        if prefix[ext] == b"\x00":
            data = fitted_package(f, room)
        else:
            with open(f, "rb") as h:
                data = h.read()
            if len(data) > room:
                data = None
        if data is None:
            continue
        if target == "open":
            data = prefix[ext] + data
        with open(os.path.join(out, "corpus%d" % count), "wb") as h:
            h.write(data)
        count += 1
        per_kind[kind] = per_kind.get(kind, 0) + 1
    print("%d seeds of at most %d bytes" % (count, max_len), file=sys.stderr)


if __name__ == "__main__":
    main()
