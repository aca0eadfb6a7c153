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

// True when the run can be read from the buffer byte by byte: every ASCII
// byte is a character of its own (no UTF-16 units, no JIS pairs).
inline bool TextRunPossible(const Proc *proc) { return proc->inputFlags == 0 && ByteDecoding(proc); }

// What a byte of the buffer is to the text run while TextRunPossible holds.
enum TextRunKind : uint8_t {
  kRunPrintable = 0,  // an ASCII character above the space, but "<" and "&"
  kRunSpace,          // the space
  kRunTab,
  kRunLineFeed,
  kRunReturn,
  kRunShift,          // ESC, SO, SI: may change how the bytes after it decode
  kRunControl,        // any other byte below the space
  kRunEnd,            // "<" and "&": the token reader's
  kRunHigh,           // 0x80 and above: decoded with the bytes it may take
};

constexpr TextRunKind TextRunKindOf(uint8_t b) {
  if (b == '<' || b == '&') return kRunEnd;
  if (b >= 0x80) return kRunHigh;
  if (b > 0x20) return kRunPrintable;
  if (b == ' ') return kRunSpace;
  if (b == '\t') return kRunTab;
  if (b == '\n') return kRunLineFeed;
  if (b == '\r') return kRunReturn;
  if (b == 0x1B || b == 0x0E || b == 0x0F) return kRunShift;
  return kRunControl;
}

struct TextRunKinds {
  uint8_t v[256];
  constexpr TextRunKinds() : v() {
    for (int i = 0; i < 256; ++i) v[i] = TextRunKindOf(uint8_t(i));
  }
};

inline constexpr TextRunKinds kTextRunKinds{};

}  // namespace hf
