// The text run: the characters that the token reader would return one by
// one as text character tokens, taken straight from the stream buffer, so
// that the read loop handles running text without a token per character.
// A run ends at the first byte that needs the token reader ("<" and "&",
// which may start markup or a reference) and at the end of the buffer
// (whose refill is the token reader's as well).
#pragma once
#include <stdint.h>

#include "lexer/chars.h"

namespace hf {

// What TakeTextChar gives when the next character is not one of the run.
constexpr uint16_t kNoTextChar = 0xFFFF;

// True when the run can be read from the buffer byte by byte: every ASCII
// byte is a character of its own (no UTF-16 units, no JIS pairs).
inline bool TextRunPossible(const Proc *proc) { return proc->inputFlags == 0 && ByteDecoding(proc); }

// The next character when its first byte is in the buffer and the token
// reader would return it as a text character token, consumed and decoded as
// the token reader decodes it (a byte above 0x7F may take the bytes after it
// in a multi-byte set); kNoTextChar, consuming nothing, otherwise. Only
// while TextRunPossible holds: a character that switches the character set
// (ESC, SO, SI) ends what the caller may take for granted.
inline uint16_t TakeTextChar(Proc *proc) {
  StreamRecord *s = proc->stream;
  if (s->remaining <= 0) return kNoTextChar;
  const uint8_t b = *s->next;
  if (EndsTextRun(b)) return kNoTextChar;
  ++s->next;
  --s->remaining;
  if (b < 0x80) return b;
  return DecodeSlow(proc, b);  // never 0xFFFF, the end mark
}

}  // namespace hf
