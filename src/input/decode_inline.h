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

// DecodeChar without the call: the end mark, UTF-16 units, ASCII bytes.
inline uint16_t DecodeCharInline(Proc *proc) {
  if (proc->inputFlags & kInputEnd) return kEndOfData;
  StreamRecord *s = proc->stream;
  const uint16_t b = GetByte(s);
  if (proc->utf16Order) {
    const uint16_t c = b == kEndOfData ? kEndOfData : GetByte(s);
    if (c == kEndOfData) {  // no byte, or half a unit: the input ends here
      proc->inputFlags |= kInputEnd;
      return kEndOfData;
    }
    const uint16_t unit = proc->utf16Order == kUtf16LittleEndian ? uint16_t(b | c << 8) : uint16_t(b << 8 | c);
    return unit == kEndOfData ? kReplacementCharacter : unit;  // 0xFFFF always means the end
  }
  if (b == kEndOfData) {
    proc->inputFlags |= kInputEnd;
    return kEndOfData;
  }
  // Below 0x80 every set gives the byte itself, except JIS pair mode, which
  // pairs every byte but SO, SI and ESC.
  if (b < 0x80 && proc->save.charset != kCharsetJisPair) return b;
  return DecodeSlow(proc, b);
}

// Moves the stream to an absolute position; nothing happens when it is
// there already.
inline void SeekTo(StreamRecord *s, uint32_t position) {
  if (Tell(s) != position) Seek(s, int32_t(position), VW_SEEK_SET);
}

}  // namespace hf
