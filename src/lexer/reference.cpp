// Character and entity references: reads "&name;", "&#123;" or "&#x7B;" after
// its "&" and gives the 16-bit code point, or leaves the input exactly where
// it was when the characters form no known reference.
#include "lexer/reference.h"

#include "input/decode_inline.h"
#include "lexer/chars.h"
#include "lexer/vocab.h"

namespace hf {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

uint16_t ReferenceValue(const char *name) {
  if (name[0] != '#') return LookupEntity(name);
  uint16_t v = 0;  // numbers wrap at 16 bits
  if (name[1] == 'x' || name[1] == 'X') {
    for (const char *p = name + 2; HexDigit(*p) >= 0; ++p) v = uint16_t(v * 16 + HexDigit(*p));
  } else {
    for (const char *p = name + 1; *p >= '0' && *p <= '9'; ++p) v = uint16_t(v * 10 + (*p - '0'));
  }
  return v;
}

uint16_t ReadReference(char *buffer, uint16_t limit, Proc *proc) {
  StreamRecord *s = proc->stream;
  const uint32_t after = Tell(s);  // just after the "&"
  TextBuf b{buffer, 0, limit, 0, false};
  buffer[0] = 0;
  Append(&b, '&');
  const uint16_t c = PeekUnit(proc);
  uint16_t v = 0;
  if (!proc->inputFlags && c != kEndOfData) {
    const uint16_t start = ReadName(&b, c == '#' ? kClsRefNumber : kClsTagName, proc);
    v = ReferenceValue(b.data + start);
  }
  if (v == 0) {
    // Not a reference: the "&" stands for itself and what followed it is
    // read again as text.
    proc->inputFlags = 0;
    SeekTo(s, after);
    return '&';
  }
  if (PeekUnit(proc) == ';') {
    TakeUnit(proc);
    if (b.len < b.limit) {  // written after the name; the length stays
      b.data[b.len] = ';';
      b.data[b.len + 1] = 0;
    }
  }
  proc->inputFlags = 0;
  return v;
}

}  // namespace hf
