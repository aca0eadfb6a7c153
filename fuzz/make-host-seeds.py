#!/usr/bin/env python3
"""Writes the seed corpus of the host-level fuzz target (fuzz/corpus-host):
every test document, and a spread of real pages cut to 16 KB, each behind a
7-byte header that says how the host behaves (see fuzz/host_fuzz.cpp).

The test documents get a sound host that stops at every paragraph, row and
row description and keeps every point; the real pages cycle through the
host's behaviours (chunk sizes, the direct parse, stops, odd ids, 1 from
every break, stream faults, failing allocations), so that the fuzzer starts
with every one of them in reach.

Usage: fuzz/make-host-seeds.py [CORPUS_DIR] [COUNT]
  CORPUS_DIR defaults to ../shared/corpus/realworld beside the checkout,
  COUNT (the real pages taken) to 100.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
OUT = os.path.join(HERE, "corpus-host")
CUT = 16 * 1024

FILE_TYPES = [0x44D, 0x455, 0x456, 0x457, 0x481, 0x458, 0x459, 0x45A,
              0x45B, 0x45C, 0x45D, 0x47B, 0x47C, 0x47D, 0x49E, 0x49D]
STOP_PARA, STOP_ROW, STOP_ROWDESC, STOP_EVERY = 1, 2, 4, 8


def header(type_index=0, direct=False, reverse=False, alloc=0, chunk=0, stops=0, row_ids=0, text_ids=0,
           keep=0xFF, fault=0, fault_at=0, alloc_at=0):
    return bytes([
        type_index | (0x10 if direct else 0) | (0x20 if reverse else 0) | (alloc << 6),
        chunk,
        stops | (row_ids << 4) | (text_ids << 6),
        keep,
        fault,
        fault_at,
        alloc_at,
    ])


def case_type(html_path):
    trace = html_path[:-len(".html")] + ".trace"
    try:
        with open(trace, encoding="utf-8", errors="replace") as f:
            first = f.readline()
    except OSError:
        return 0
    m = re.search(r"--type (0x[0-9A-Fa-f]+)", first) if first.startswith("--") else None
    return FILE_TYPES.index(int(m.group(1), 16)) if m else 0


# The behaviours the real pages cycle through: (name, header arguments).
VARIANTS = [
    ("para", dict(stops=STOP_PARA)),
    ("rows", dict(stops=STOP_ROW | STOP_ROWDESC, chunk=7)),
    ("direct", dict(direct=True, stops=STOP_PARA | STOP_ROW, keep=0x55)),
    ("chunk1", dict(chunk=1, stops=STOP_ROWDESC, keep=0x0F)),
    ("every-break", dict(stops=STOP_EVERY, keep=0x11)),
    ("ids-zero", dict(stops=STOP_PARA | STOP_ROW, row_ids=1, text_ids=1, reverse=True)),
    ("ids-fixed", dict(stops=STOP_ROWDESC, row_ids=2, text_ids=2, direct=True)),
    ("read-error", dict(stops=STOP_PARA, fault=1, fault_at=3)),
    ("read-stops", dict(stops=STOP_ROW, fault=2, fault_at=2, chunk=200)),
    ("read-claims", dict(fault=3, fault_at=1, chunk=100)),
    ("seek-fails", dict(stops=STOP_PARA | STOP_ROWDESC, fault=4, fault_at=5)),
    ("tell-fails", dict(stops=STOP_PARA, fault=5, fault_at=4)),
    ("every-kth", dict(stops=STOP_ROW, fault=7, fault_at=6, direct=True)),
    ("alloc-once", dict(stops=STOP_PARA, alloc=1, alloc_at=40)),
    ("alloc-from", dict(stops=STOP_ROWDESC, alloc=2, alloc_at=25)),
]


def real_pages(corpus, count):
    pages = []
    for base, dirs, files in os.walk(corpus):
        dirs.sort()
        pages += [os.path.join(base, f) for f in sorted(files) if f.endswith((".html", ".htm"))]
    if not pages:
        return []
    # An even spread over the sorted list takes pages of every site.
    step = max(1, len(pages) / count)
    return [pages[int(i * step)] for i in range(min(count, len(pages)))]


def main():
    corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "..", "shared", "corpus", "realworld")
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    os.makedirs(OUT, exist_ok=True)
    for old in os.listdir(OUT):
        os.remove(os.path.join(OUT, old))

    cases = os.path.join(ROOT, "tests", "cases")
    written = 0
    for base, dirs, files in os.walk(cases):
        dirs.sort()
        for f in sorted(files):
            if not f.endswith(".html"):
                continue
            path = os.path.join(base, f)
            with open(path, "rb") as doc:
                body = doc.read()
            h = header(type_index=case_type(path), stops=STOP_PARA | STOP_ROW | STOP_ROWDESC)
            name = "case-" + os.path.relpath(path, cases)[:-5].replace(os.sep, "-")
            with open(os.path.join(OUT, name), "wb") as out:
                out.write(h + body)
            written += 1

    for i, path in enumerate(real_pages(corpus, count)):
        with open(path, "rb") as doc:
            body = doc.read(CUT)
        vname, args = VARIANTS[i % len(VARIANTS)]
        site = os.path.relpath(path, corpus).split(os.sep)[0]
        stem = os.path.splitext(os.path.basename(path))[0][:40]
        with open(os.path.join(OUT, "page-%03d-%s-%s-%s" % (i, site, stem, vname)), "wb") as out:
            out.write(header(**args) + body)
        written += 1
    print("%d seeds in %s" % (written, OUT))


if __name__ == "__main__":
    main()
