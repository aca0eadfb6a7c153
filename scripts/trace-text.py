#!/usr/bin/env python3
"""Turns a trace of `htmlfilter trace` (standard input) into the plain text
that the example hosts print for the same calls (standard output), so that
their text can be compared with the stand-in host's view of the document.

The rules are those of examples/texthost.h: characters as UTF-8 (UTF-16
pairs joined, ISO 8859-1 as its code points, other sets ASCII or U+FFFD);
title, property and hidden ranges left out; a paragraph break is a blank
line (a line end in preformatted text), a line break, a row end a line end,
a cell end a space; spaces only between words; a line end after the last text.
"""
import re
import sys

UNICODE = 0x14B00000
LATIN1 = 0x00080101
PROPERTY = 0xA0010004
HIDDEN = 0xA00A0000

ESCAPE = re.compile(r'\\x\{([0-9a-f]+)\}|\\(.)|([^\\])')


def units(quoted):
    """The units of a quoted trace string (without its quotes)."""
    for m in ESCAPE.finditer(quoted):
        if m.group(1) is not None:
            yield int(m.group(1), 16)
        else:
            yield ord(m.group(2) or m.group(3))


class Text:
    def __init__(self):
        self.out = []
        self.charset = UNICODE
        self.hidden = 0
        self.high = 0
        self.pre = False
        self.started = False
        self.space = False
        self.brk = 0

    def flush(self):
        if self.brk and self.started:
            self.out.append('\n' * self.brk)
        elif self.space:
            self.out.append(' ')
        self.brk = 0
        self.space = False
        self.started = True

    def put(self, c):
        if c == 0x20 and not self.pre:
            self.space = self.started and not self.brk
            return
        self.flush()
        self.out.append(chr(c) if not 0xD800 <= c <= 0xDFFF else '\ufffd')

    def lone(self):
        if self.high:
            self.put(0xFFFD)
        self.high = 0

    def end_line(self, kind):
        self.space = False
        self.brk = max(self.brk, kind)

    def char(self, u):
        if self.hidden:
            return
        if self.charset == UNICODE:
            if 0xD800 <= u <= 0xDBFF:
                self.lone()
                self.high = u
            elif 0xDC00 <= u <= 0xDFFF:
                if self.high:
                    self.put(0x10000 + ((self.high - 0xD800) << 10) + (u - 0xDC00))
                else:
                    self.put(0xFFFD)
                self.high = 0
            else:
                self.lone()
                self.put(u)
        elif self.charset == LATIN1 and u < 0x100:
            self.put(u)
        else:
            self.put(u if u < 0x80 else 0xFFFD)

    def line(self, line):
        name, _, rest = line.partition(' ')
        if name == 'SoEmitChar':
            for u in units(rest[1:-1]):
                self.char(u)
            return
        if name not in ('SoCharset', 'SoEmitControl', 'SoEmitBreak', 'SoRangeBegin', 'SoRangeEnd', 'SoValue'):
            return
        args = [int(a, 16) for a in rest.split() if re.fullmatch('0x[0-9a-f]+', a)]
        if name == 'SoCharset':
            self.charset = args[0]
        elif name == 'SoEmitControl':
            if self.hidden:
                return
            self.lone()
            if args[0] == 1:
                self.flush()
                self.out.append('\t')
            elif args[0] == 5:
                self.end_line(1)
        elif name == 'SoEmitBreak':
            self.lone()
            kind = args[0]
            if self.hidden and kind != 2:
                return
            if kind == 1:
                self.end_line(1 if self.pre else 2)
            elif kind == 0x13:
                self.end_line(1)
            elif kind == 0x14:
                self.space = self.started and not self.brk
            elif kind == 2 and self.started:
                self.out.append('\n')
        elif name == 'SoRangeBegin':
            if args[0] in (PROPERTY, HIDDEN):
                self.hidden += 1
        elif name == 'SoRangeEnd':
            if args[0] in (PROPERTY, HIDDEN) and self.hidden:
                self.hidden -= 1
        elif name == 'SoValue':
            if args[0] == 0x58:
                self.pre = args[1] == 0x492


def main():
    text = Text()
    for line in sys.stdin.read().split('\n'):
        if line and line[0] not in '<>!':
            text.line(line)
    sys.stdout.buffer.write(''.join(text.out).encode('utf-8', 'surrogatepass'))


if __name__ == '__main__':
    main()
