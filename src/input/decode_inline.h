// The per-character decoding step, inline so that the token reader's loops
// take ASCII bytes straight from the stream buffer; everything that is not a
// plain ASCII byte goes to the out-of-line DecodeSlow.
#pragma once
#include <stdint.h>

#include "input/decode.h"
#include "input/stream.h"

namespace hf {

// The bytes after the first one of a non-ASCII character, decoded in the
// current set (UTF-8, JIS pairs, EUC-JP, the double-byte sets, C1 map).
uint16_t DecodeSlow(Proc *proc, uint16_t b);

// DecodeChar without the call for the commonest character: an ASCII byte in
// the buffer that is a character of its own (no UTF-16 unit, no JIS pair).
// Everything else (the end mark, refills, UTF-16, other bytes) is
// DecodeChar's.
inline uint16_t DecodeCharInline(Proc *proc) {
  StreamRecord *s = proc->stream;
  if (!(proc->inputFlags & kInputEnd) && s->remaining > 0 && !proc->utf16Order) {
    const uint8_t b = *s->next;
    if (b < 0x80 && proc->save.charset != kCharsetJisPair) {
      ++s->next;
      --s->remaining;
      return b;
    }
  }
  return DecodeChar(proc);
}

// Moves the stream to an absolute position; nothing happens when it is
// there already, and a position inside the buffer (the token reader's steps
// back) only moves the next byte.
inline void SeekTo(StreamRecord *s, uint32_t position) {
  if (Tell(s) == position) return;
  const uint32_t into = position - s->bufferStart;
  if (position >= s->bufferStart && into < s->filled) {
    s->next = s->buffer + into;
    s->remaining = int16_t(s->filled - into);
    return;
  }
  Seek(s, int32_t(position), VW_SEEK_SET);
}

// The next character, decoded, without consuming it; 0xFFFF (and the end
// mark) at the end of the input. InputFlags must be 0.
uint16_t PeekDecodedChar(Proc *proc);

}  // namespace hf
