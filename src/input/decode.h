// Character decoding: turns the bytes of the buffered stream into 16-bit
// characters in the document's current character set, chooses the initial
// set at section start, follows ISO 2022 escapes and shifts, and announces
// every change of the current set to the host.
#pragma once
#include <stdint.h>

#include "frame/proc.h"

namespace hf {

// Bits of a character-set code: what kind of set it is.
enum CharsetBits : uint16_t {
  kCharsetUnicodeBit = 0x1000,     // characters are Unicode code points
  kCharsetMultiByteBit = 0x2000,   // a byte above 0x7F may start a longer character
  kCharsetJisPairBit = 0x4000,     // ISO 2022 and JIS pair sets
  kCharsetSingleByteBit = 0x8000,  // a single-byte code page
  // Sets in which bytes above 0x7F are not all characters of their own (the
  // only ones that need more than the byte itself to decode).
  kCharsetMultiByteBits = kCharsetMultiByteBit | kCharsetJisPairBit,
};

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
  kCharsetIso2022KrAlt = 0x401B,  // announced as ISO-2022-KR; no name selects it
  kCharsetIso2022Jp = 0x401D,
  kCharsetUsAscii = 0x9000,    // the default
  kCharsetJisRoman = 0x9002,
  kCharsetCp1250 = 0x8001,
  kCharsetCp1251 = 0x800A,
  kCharsetKoi8 = 0x800B,
  kCharsetIso8859_1 = 0x800C,  // ISO 8859-1 to -9: 0x800C to 0x8014 in order
  kCharsetIso8859_2 = 0x800D,
  kCharsetIso8859_3 = 0x800E,
  kCharsetIso8859_4 = 0x800F,
  kCharsetIso8859_5 = 0x8010,
  kCharsetIso8859_6 = 0x8011,
  kCharsetIso8859_7 = 0x8012,
  kCharsetIso8859_8 = 0x8013,
  kCharsetIso8859_9 = 0x8014,
  kCharsetCp1252 = 0x8015,     // Windows 1252 to 1257: 0x8015 to 0x801A in order
  kCharsetCp1253 = 0x8016,
  kCharsetCp1254 = 0x8017,
  kCharsetCp1255 = 0x8018,
  kCharsetCp1256 = 0x8019,
  kCharsetCp1257 = 0x801A,
  kCharsetMacRoman = 0x801F,
  kCharsetMacTurkish = 0x8020,  // first of the Mac code pages 0x8020 to 0x8026
  kCharsetMacGreek = 0x8022,
  kCharsetMacCe = 0x8023,
  kCharsetMacLast = 0x8026,
  kCharsetThai = 0x8028,       // Windows 874, TIS-620, ISO 8859-11
};

// What a character that cannot be decoded becomes (0xFFFF is the end mark).
constexpr uint16_t kReplacementCharacter = 0xFFFD;

// Utf16Order: the byte order of UTF-16 input (the second byte of its mark).
enum Utf16OrderCode : uint16_t {
  kUtf16None = 0,             // not UTF-16
  kUtf16LittleEndian = 0xFE,
  kUtf16BigEndian = 0xFF,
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

// A character set that the document names for itself: it becomes the current
// set and is announced, unless the input is UTF-16 or UTF-8 by its start, in
// which case only a single-byte code page replaces it. BaseCharset stays.
void ApplyDeclaredCharset(uint16_t code, Proc *proc);

// The host code that Charset is announced as.
uint32_t HostCharsetCode(uint16_t charset);
// Stores the host code of Charset in SaveData and sends it (So slot 90).
void AnnounceCharset(Proc *proc);
// After a text character was emitted: ends a pending single shift.
void ReturnAfterCharacter(Proc *proc);
// At a line end (paragraph break): ends a line-long shift.
void ReturnAtLineEnd(Proc *proc);

}  // namespace hf
