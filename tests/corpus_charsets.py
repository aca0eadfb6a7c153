#!/usr/bin/env python3
"""Real pages read with their characters right.

For pages of the corpus that hold non-ASCII bytes, the body text of the
filter's trace (document properties left out), converted from the character
sets announced before each character, must carry every word of the page's
text decoded in the character set the page declares (the default set where it
declares none), and the title property every word of the page's title. Words with a character reference, or with a character that a
16-bit unit cannot hold, are not compared.

usage: corpus_charsets.py HTMLFILTER CORPUS_DIR [--all] [--verbose]

Without --all, a fixed sample is checked: the pages are grouped by the set
they declare and the way they declare it (a meta charset, an http-equiv
declaration, none), and every page of a small group and every eighth page of
a large one is read. Exit status 0 when every checked
page passes, 1 otherwise, 77 (skipped) without a corpus.
"""
import codecs
import html.parser
import os
import re
import subprocess
import sys

# Host character-set codes of the announcements and the codecs they stand
# for; None is Unicode (each unit a code point).
HOST_CODECS = {
    0x14B00000: None,
    0x14E20100: "cp1250", 0x14E30100: "cp1251", 0x14E40100: "cp1252", 0x14E50100: "cp1253",
    0x14E60100: "cp1254", 0x14E70100: "cp1255", 0x14E80100: "cp1256", 0x14E90100: "cp1257",
    0x000A0101: "koi8_r", 0x136A0100: "cp874", 0x80000100: "mac_roman",
    0x13A40000: "shift_jis", 0x13B60000: "big5", 0x13A80000: "gb2312", 0x13B50000: "euc_kr",
}
for _n in range(1, 10):
    HOST_CODECS[0x00080100 + _n] = "iso8859_%d" % _n

# The filter's default set: ASCII, the bytes 0x80..0x9F as these code points
# (0: the byte is dropped), the others as Latin-1.
DEFAULT_C1 = [0, 0, 0x201A, 0x0192, 0x201D, 0x2026, 0x2020, 0x2021, 0x2038, 0x2030, 0x0160, 0x2039,
              0x0152, 0, 0, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
              0x2122, 0x0161, 0x203A, 0x0153, 0, 0, 0x0178]


def decode_default(data):
    out = []
    for b in data:
        if 0x80 <= b <= 0x9F:
            if DEFAULT_C1[b - 0x80]:
                out.append(chr(DEFAULT_C1[b - 0x80]))
        else:
            out.append(chr(b))
    return "".join(out)


class Declarations(html.parser.HTMLParser):
    """The first character set a meta declares."""

    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.found = None
        self.form = None

    def handle_starttag(self, tag, attrs):
        if tag != "meta" or self.found:
            return
        a = {k: (v or "") for k, v in attrs}
        if a.get("charset"):
            self.found, self.form = a["charset"], "charset"
        elif a.get("http-equiv", "").lower() == "content-type":
            m = re.search(r"charset=(.+)", a.get("content", ""), re.I)
            if m:
                self.found, self.form = m.group(1), "http-equiv"


# Words are split at ASCII blanks only: a no-break space is a character of
# the text like any other.
BLANKS = re.compile(r"[ \t\n\r\f]+")


class Words(html.parser.HTMLParser):
    """The words of the page's text outside script and style, and those of
    its title."""

    SKIPPED = {"script", "style"}

    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.skip = 0
        self.in_title = False
        self.words = []
        self.title = []

    def handle_starttag(self, tag, attrs):
        if tag in self.SKIPPED:
            self.skip += 1
        self.in_title = self.in_title or tag == "title"

    def handle_endtag(self, tag):
        if tag in self.SKIPPED and self.skip:
            self.skip -= 1
        if tag == "title":
            self.in_title = False

    def handle_data(self, data):
        if self.in_title:
            self.title.extend(BLANKS.split(data))
        elif not self.skip:
            self.words.extend(BLANKS.split(data))


def declared(data):
    """(codec or None for the default set, how it was declared)."""
    if data.startswith(b"\xef\xbb\xbf"):
        return "utf-8", "byte-order mark"
    p = Declarations()
    for tag in re.findall(r"<meta\b[^>]*>", data.decode("latin-1"), re.I):
        p.feed(tag)
    if not p.found:
        return None, "none"
    try:
        return codecs.lookup(p.found.strip()).name, p.form
    except LookupError:
        return None, "unknown"


def comparable(words):
    return [w for w in words
            if w and "&" not in w and any(ord(c) >= 0x80 for c in w) and all(ord(c) <= 0xFFFF for c in w)]


def reference_words(data, codec):
    """The page's body words and title words that hold non-ASCII characters."""
    text = decode_default(data) if codec is None else data.decode(codec, errors="replace")
    p = Words()
    p.feed(text)
    p.close()
    return comparable(p.words), comparable(p.title)


# The sample: every page of a small group of pages that declare the same set
# the same way, and every eighth page of the larger groups.
SMALL_GROUP = 10
SAMPLE_STEP = 8

CHAR_LINE = re.compile(r'^SoEmitChar "(.*)"$')
ESCAPE = re.compile(r'\\x\{([0-9a-f]+)\}|\\(["\\])|(.)', re.S)


def units(quoted):
    for m in ESCAPE.finditer(quoted):
        if m.group(1):
            yield int(m.group(1), 16)
        else:
            yield ord(m.group(2) or m.group(3))


def convert(unit, host):
    codec = HOST_CODECS.get(host)
    if codec is None:
        if host not in HOST_CODECS:
            raise ValueError("unknown host character set 0x%x" % host)
        return chr(unit)
    raw = bytes([unit]) if unit < 0x100 else bytes([unit >> 8, unit & 0xFF])
    return raw.decode(codec, errors="replace")


def trace_texts(trace):
    """The text of the trace outside document property ranges, and the text
    of its title properties."""
    body, title = [], []
    host = 0x14B00000
    depth = 0
    into = body
    for line in trace.splitlines():
        if line.startswith("SoCharset "):
            host = int(line.split()[1], 16)
        elif line.startswith("SoRangeBegin 0xa0010004"):
            depth += 1
            into = title if line.endswith("{0x6}") else None
        elif line.startswith("SoRangeEnd 0xa0010004"):
            depth = max(0, depth - 1)
            if depth == 0:
                into = body
                title.append("\n")
        elif into is None:
            continue
        elif line.startswith("SoEmitBreak"):
            into.append("\n")
        elif line.startswith("SoEmitControl"):
            into.append(" ")
        else:
            m = CHAR_LINE.match(line)
            if m:
                into.extend(convert(u, host) for u in units(m.group(1)))
    return "".join(body), "".join(title)


def pages(root):
    for top, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            if name.endswith((".html", ".htm")):
                path = os.path.join(top, name)
                with open(path, "rb") as f:
                    data = f.read()
                if any(b >= 0x80 for b in data):
                    yield path, data


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    everything = "--all" in argv
    verbose = "--verbose" in argv
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    tool, root = args
    if not os.path.isdir(root):
        print("no corpus at", root)
        return 77
    checked = passed = words_checked = words_found = wordless = 0
    found = [(path, data) + declared(data) for path, data in pages(root)]
    groups = {}
    for _, _, codec, form in found:
        groups[(codec, form)] = groups.get((codec, form), 0) + 1
    seen = {}
    for path, data, codec, form in found:
        group = (codec, form)
        seen[group] = seen.get(group, 0) + 1
        if not everything and groups[group] >= SMALL_GROUP and seen[group] % SAMPLE_STEP != 1:
            continue
        run = subprocess.run([tool, "trace", path], capture_output=True, check=False)
        if run.returncode != 0:
            print("FAIL %s: trace exit status %d" % (path, run.returncode))
            checked += 1
            continue
        text, title_text = trace_texts(run.stdout.decode("ascii"))
        body_words, title_words = reference_words(data, codec)
        missing = [w for w in body_words if w not in text] + [w for w in title_words if w not in title_text]
        wanted = body_words + title_words
        checked += 1
        words_checked += len(wanted)
        words_found += len(wanted) - len(missing)
        if not wanted:
            wordless += 1
        rel = os.path.relpath(path, root)
        if missing:
            print("FAIL %s (%s, declared by %s): %d of %d words missing, first: %s"
                  % (rel, codec or "default set", form, len(missing), len(wanted), " ".join(missing[:5])))
        else:
            passed += 1
            if verbose:
                print("ok   %s (%s, %s): %d words" % (rel, codec or "default set", form, len(wanted)))
    print("%d of %d pages with non-ASCII bytes read right (%d without a word to compare); %d of %d words found"
          % (passed, checked, wordless, words_found, words_checked))
    return 0 if checked and passed == checked else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
