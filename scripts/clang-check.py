#!/usr/bin/python3
"""Checks that every compile unit of a g++ build also compiles with clang.

usage: scripts/clang-check.py [BUILD_DIR] [--all] [--jobs N] [--clang PATH]

Reads BUILD_DIR/compile_commands.json (the jumbo units as the build batches them) and runs each
unit's own compile line through clang with -fsyntax-only: the language is checked, no code is
made, warnings are left to the build. By default the units of the libraries, the program and the
fuzz targets, which the fuzz build compiles with clang; with --all the tests and benchmarks too
(about three times the work). The checks run under ninja from BUILD_DIR/clang-check/, so that a
unit is checked again only when it or a header it reads changed. Exits 0 when every unit compiles
or clang is not installed (it says so), 1 when a unit does not compile (clang's errors are
printed).
"""
import argparse
import hashlib
import json
import os
import shlex
import shutil
import subprocess
import sys

# Options of the compile line that name its output, which a check does not make.
WITH_VALUE = {"-o", "-MT", "-MF", "-MQ"}
WITHOUT_VALUE = {"-c", "-MD", "-MMD"}


def check_line(command, clang):
    """The compile line of one unit turned into a clang syntax check."""
    args = shlex.split(command)
    out = [clang]
    skip = False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in WITH_VALUE:
            skip = True
            continue
        if a in WITHOUT_VALUE:
            continue
        out.append(a)
    return out + ["-fsyntax-only", "-w", "-ferror-limit=0"]


def ninja_escape(text):
    return text.replace("$", "$$").replace(" ", "$ ").replace(":", "$:")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--clang", default="clang++")
    ap.add_argument("--all", action="store_true", help="the tests and benchmarks too")
    a = ap.parse_args()
    clang = shutil.which(a.clang)
    if not clang:
        print("clang-check: %s is not installed; nothing checked" % a.clang)
        return 0
    ninja = shutil.which("ninja")
    if not ninja:
        print("clang-check: ninja is not installed", file=sys.stderr)
        return 1
    build = os.path.abspath(a.build)
    with open(os.path.join(build, "compile_commands.json")) as f:
        units = json.load(f)
    if not a.all:
        # A unit's own source, or the jumbo unit the build made of the module's sources.
        root = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
        mine = tuple(os.path.join(d, "") for d in (os.path.join(root, "src"), os.path.join(build, "src"),
                                                   os.path.join(root, "fuzz")))
        units = [u for u in units if os.path.join(u["directory"], u["file"]).startswith(mine)]
    folder = os.path.join(build, "clang-check")
    os.makedirs(folder, exist_ok=True)
    lines = [
        "# Written by scripts/clang-check.py from compile_commands.json.",
        "rule check",
        "  command = cd $dir && $line -MD -MF $out.d && touch $out",
        "  depfile = $out.d",
        "  deps = gcc",
        "  description = clang $in",
        "",
    ]
    for u in units:
        source = os.path.join(u["directory"], u["file"])
        line = " ".join(shlex.quote(x) for x in check_line(u["command"], clang))
        # Absolute, since the check runs in the unit's own folder.
        stamp = os.path.join(folder, "units", hashlib.sha1(source.encode()).hexdigest()[:16] + ".ok")
        lines.append("build %s: check %s" % (ninja_escape(stamp), ninja_escape(source)))
        lines.append("  dir = %s" % shlex.quote(u["directory"]))
        lines.append("  line = %s" % line.replace("$", "$$"))
    with open(os.path.join(folder, "build.ninja"), "w") as f:
        f.write("\n".join(lines) + "\n")
    done = subprocess.run([ninja, "-C", folder, "-k", "0", "-j", str(max(1, a.jobs)), "--quiet"], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        sys.stdout.write(done.stdout)
        print("clang-check: a compile unit does not compile with %s" % clang)
        return 1
    print("clang-check: %d compile units compile with %s" % (len(units), clang))
    return 0


if __name__ == "__main__":
    sys.exit(main())
