#!/usr/bin/env python3
"""Checks that the filter's dependencies run one way.

Every source file under src/ belongs to a layer, and no file may include a
header of a layer above its own. The layers, from the bottom up, are those of
the layout table in README.md; keep the two in step. A file belongs to the
layer of the longest path in LAYERS that it starts with, so a single file can
sit above the rest of its folder (the exported entry points of frame/).

Usage: scripts/check-layers.py [REPO_DIR]. Prints every include that points
upwards (or that no layer owns) and exits 1 when there is any.
"""
import os
import re
import sys

# From the bottom up; a layer may include its own headers and those below.
LAYERS = [
    ("frame", ["frame/", "htmlfilter.h"]),  # records, allocation, output calls, the C header
    ("input", ["input/"]),
    ("lexer", ["lexer/"]),
    ("emit", ["emit/"]),
    ("state", ["state/"]),
    ("lists", ["lists/"]),
    ("tables", ["tables/"]),
    ("tags", ["tags/"]),
    ("reader", ["reader/"]),
    ("entry", ["frame/entry.cpp", "frame/direct.cpp"]),  # the exported entry points, the direct parse routines
]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(path):
    """Rank and name of the layer owning a path relative to src/, or None."""
    best = None
    for rank, (name, prefixes) in enumerate(LAYERS):
        for prefix in prefixes:
            if path == prefix or (prefix.endswith("/") and path.startswith(prefix)):
                if best is None or len(prefix) > best[2]:
                    best = (rank, name, len(prefix))
    return best[:2] if best else None


def main():
    repo = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    src = os.path.join(repo, "src")
    problems = []
    files = 0
    for folder, _, names in sorted(os.walk(src)):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            files += 1
            full = os.path.join(folder, name)
            rel = os.path.relpath(full, src).replace(os.sep, "/")
            own = layer_of(rel)
            if own is None:
                problems.append(f"src/{rel}: no layer owns this file (add its folder to LAYERS in scripts/check-layers.py)")
                continue
            with open(full, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    header = m.group(1)
                    if not (os.path.exists(os.path.join(src, header)) or header == "htmlfilter.h"):
                        problems.append(f"src/{rel}:{number}: includes \"{header}\", which is not a filter header")
                        continue
                    theirs = layer_of(header)
                    if theirs is None:
                        problems.append(f"src/{rel}:{number}: no layer owns \"{header}\"")
                    elif theirs[0] > own[0]:
                        problems.append(
                            f"src/{rel}:{number}: {own[1]} includes \"{header}\" of {theirs[1]}, a layer above it")
    order = " < ".join(name for name, _ in LAYERS)
    if problems:
        print("\n".join(problems))
        print(f"check-layers: {len(problems)} problem(s) with the layer order {order}")
        return 1
    print(f"check-layers: {files} files, every include follows {order}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
