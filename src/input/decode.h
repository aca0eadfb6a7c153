// Character decoding: turns the bytes of the buffered stream into 16-bit
// characters in the document's current character set, chooses the initial
// set at section start, follows ISO 2022 escapes and shifts, and announces
// every change of the current set to the host.
#pragma once
#include <stdint.h>

#include "frame/proc.h"

namespace hf {

// Character-set codes.
enum CharsetCode : uint16_t {
  kCharsetNone = 0,            // a designation without a set
  kCharsetUnicode = 0x1000,    // unknown names, UTF-16 input
  kCharsetUtf8 = 0x3027,
  kCharsetEucJp = 0x2004,
  kCharsetShiftJis = 0x2005,
  kCharsetBig5 = 0x2006,
  kCharsetCnEuc = 0x2007,
  kCharsetGb2312 = 0x2008,
  kCharsetEucKr = 0x2009,
  kCharsetIso2022Kr = 0x201E,
  kCharsetJisPair = 0x4003,
  kCharsetIso2022Jp = 0x401D,
  kCharsetUsAscii = 0x9000,    // the default
  kCharsetJisRoman = 0x9002,
  kCharsetCp1250 = 0x8001,
  kCharsetCp1251 = 0x800A,
  kCharsetKoi8 = 0x800B,
};

// Consumes and returns the next character; 0xFFFF at the end of the input
// (and sets InputFlags 0x0001). SO, SI and ESC come back undecoded.
uint16_t DecodeChar(Proc *proc);
// The n-th unit ahead without consuming (raw bytes except in UTF-16 input);
// 0xFFFF when the end comes first; 0 when InputFlags is already non-zero.
uint16_t PeekChar(uint32_t n, Proc *proc);
// Handles a decoded ESC, SO or SI.
void SwitchCodeSet(uint16_t ch, Proc *proc);
// Section start: byte-order mark, then the file type.
void SelectInitialCharset(Proc *proc);
// JIS X 0208 pair to Shift_JIS code.
uint16_t JisToShiftJis(uint16_t j1, uint16_t j2);

// The host code that Charset is announced as.
uint32_t HostCharsetCode(uint16_t charset);
// Stores the host code of Charset in SaveData and sends it (So slot 90).
void AnnounceCharset(Proc *proc);
// After a text character was emitted: ends a pending single shift.
void ReturnAfterCharacter(Proc *proc);
// At a line end (paragraph break): ends a line-long shift.
void ReturnAtLineEnd(Proc *proc);

}  // namespace hf
