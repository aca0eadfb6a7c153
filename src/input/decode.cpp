// Character decoding: bytes of the buffered stream to 16-bit characters in the
// current character set, the initial set from byte-order marks and file
// types, ISO 2022 escapes and shifts, and the announcement of every change.
#include "frame/so.h"
#include "input/decode.h"
#include "input/decode_inline.h"
#include "input/stream.h"

namespace hf {
namespace {

constexpr uint16_t kSO = 0x0E;
constexpr uint16_t kSI = 0x0F;
constexpr uint16_t kEsc = 0x1B;

// Code points of the bytes 0x80..0x9F while the set is US-ASCII (0x9000).
// 0 marks a byte that the read loop drops.
constexpr uint16_t kC1Map[32] = {
    0,      0,      0x201A, 0x0192, 0x201D, 0x2026, 0x2020, 0x2021,  // 80..87
    0x2038, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0,      0,       // 88..8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0,      0x0178,  // 98..9F
};

// UTF-8 sequence length by lead byte 0x80..0xFF, and the lead bits kept for
// each length.
constexpr uint8_t Utf8Length(uint16_t b) {
  return b < 0xC0 ? 0 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : b < 0xFC ? 5 : b < 0xFE ? 6 : 0;
}
constexpr uint8_t kUtf8LeadMask[7] = {0x00, 0x7F, 0x1F, 0x0F, 0x07, 0x03, 0x01};

// The next raw byte without taking it (0xFFFF at the end of the data).
uint16_t PeekRawByte(StreamRecord *s) {
  if (s->remaining > 0) return *s->next;
  const uint32_t at = Tell(s);
  const uint16_t b = GetByte(s);
  SeekTo(s, at);
  return b;
}

uint16_t DecodeUtf8(StreamRecord *s, uint16_t lead) {
  const uint8_t n = Utf8Length(lead);
  if (n == 0) return 0;  // a stray continuation byte, 0xFE or 0xFF
  uint32_t v = lead & kUtf8LeadMask[n];
  for (uint8_t i = 1; i < n; ++i) {
    // A byte that is not a continuation ends the sequence and is left for the
    // next character, so a broken sequence never swallows markup.
    const uint16_t t = PeekRawByte(s);
    if (t < 0x80 || t > 0xBF) return kReplacementCharacter;
    GetByte(s);
    v = v * 64 + (t & 0x3F);
  }
  if (n > 3 || v == kEndOfData) return kReplacementCharacter;  // 0xFFFF is reserved for the end
  return uint16_t(v);
}

bool IsDoubleByteLead(uint16_t charset, uint16_t b) {
  switch (charset) {
    case kCharsetShiftJis: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case kCharsetBig5: return (b >= 0xA1 && b <= 0xC6) || (b >= 0xC9 && b <= 0xF9);
    case kCharsetGb2312: return (b >= 0xA1 && b <= 0xA9) || (b >= 0xB0 && b <= 0xF7);
    case kCharsetEucKr: return (b >= 0xA1 && b <= 0xAC) || (b >= 0xB0 && b <= 0xC8) || (b >= 0xCA && b <= 0xFD);
    default: return false;
  }
}

// One row of the escape table: the bytes after ESC, what to do, the set.
struct EscapeRow {
  char sequence[4];  // NUL-terminated, 1..3 bytes
  uint16_t flags;
  uint16_t charset;
};

enum EscapeFlags : uint16_t {
  kDesignateG1 = 0x0001,
  kDesignateG2 = 0x0002,
  kDesignateG3 = 0x0004,
  kToBase = 0x0010,
  kToG1 = 0x0020,
  kToG2 = 0x0040,
  kToG3 = 0x0080,
  kSetLineShift = 0x0100,
  kSetSingleShift = 0x0200,
};

constexpr EscapeRow kEscapeTable[16] = {
    {"N", kSetSingleShift | kToG2, kCharsetNone},
    {"O", kSetSingleShift | kToG3, kCharsetNone},
    {"(B", kToBase, kCharsetNone},
    {"(J", kDesignateG1 | kToG1, kCharsetJisRoman},
    {"$@", kDesignateG1 | kToG1, kCharsetJisPair},
    {"$B", kDesignateG1 | kToG1, kCharsetJisPair},
    {"$)A", kDesignateG1, kCharsetGb2312},
    {"$)C", kDesignateG1 | kSetLineShift, kCharsetEucKr},
    {"$)E", kDesignateG1, kCharsetNone},
    {"$)G", kDesignateG1, kCharsetBig5},
    {"$*H", kDesignateG2, kCharsetBig5},
    {"$+I", kDesignateG3, kCharsetBig5},
    {"$+J", kDesignateG3, kCharsetBig5},
    {"$+K", kDesignateG3, kCharsetBig5},
    {"$+L", kDesignateG3, kCharsetBig5},
    {"$+M", kDesignateG3, kCharsetBig5},
};

// Length of the first row whose sequence starts the bytes, or 0.
const EscapeRow *MatchEscape(const uint16_t bytes[4], uint32_t *length) {
  for (const EscapeRow &row : kEscapeTable) {
    uint32_t k = 0;
    while (row.sequence[k] && bytes[k] == uint8_t(row.sequence[k])) ++k;
    if (row.sequence[k] == 0) {
      *length = k;
      return &row;
    }
  }
  return nullptr;
}

void HandleEscape(Proc *proc) {
  StreamRecord *s = proc->stream;
  const uint32_t start = Tell(s);
  uint16_t bytes[4] = {kEndOfData, kEndOfData, kEndOfData, kEndOfData};
  for (uint16_t &b : bytes) {
    b = GetByte(s);
    if (b == kEndOfData) break;
  }
  uint32_t length = 0;
  const EscapeRow *row = MatchEscape(bytes, &length);
  SeekTo(s, start + length);  // an unknown sequence is dropped: its bytes read on as text
  if (!row) return;

  SaveData &sv = proc->save;
  if (row->flags & kDesignateG1) sv.g1Set = row->charset;
  if (row->flags & kDesignateG2) sv.g2Set = row->charset;
  if (row->flags & kDesignateG3) sv.g3Set = row->charset;

  bool switched = true;
  if (row->flags & kToBase) sv.charset = proc->baseCharset;
  else if ((row->flags & kToG1) && sv.g1Set) sv.charset = sv.g1Set;
  else if ((row->flags & kToG2) && sv.g2Set) sv.charset = sv.g2Set;
  else if ((row->flags & kToG3) && sv.g3Set) sv.charset = sv.g3Set;
  else switched = false;

  if (row->flags & kSetSingleShift) sv.paraFlags |= kParaSingleShift;
  else if (row->flags & kSetLineShift) sv.paraFlags |= kParaLineShift;

  if (switched) AnnounceCharset(proc);
}

uint16_t CharsetOfFileType(uint16_t fileType, uint16_t current) {
  switch (fileType) {
    case VW_FILETYPE_HTML_CE: return kCharsetCp1250;
    case VW_FILETYPE_HTML_SJIS: return kCharsetShiftJis;
    case VW_FILETYPE_HTML_EUCJP: return kCharsetEucJp;
    case VW_FILETYPE_HTML_BIG5: return kCharsetBig5;
    case VW_FILETYPE_HTML_CNEUC: return kCharsetCnEuc;
    case VW_FILETYPE_HTML_GB: return kCharsetGb2312;
    case VW_FILETYPE_HTML_KOREAN: return kCharsetEucKr;
    case VW_FILETYPE_HTML_CP1251: return kCharsetCp1251;
    case VW_FILETYPE_HTML_KOI8R: return kCharsetKoi8;
    case VW_FILETYPE_HTML_JIS: return kCharsetJisPair;
    case VW_FILETYPE_XML_HTML: return kCharsetUsAscii;
    default: return current;
  }
}

}  // namespace

uint16_t JisToShiftJis(uint16_t j1, uint16_t j2) {
  uint16_t s1 = 0;
  if (j1 >= 0x21 && j1 <= 0x5E) s1 = uint16_t((j1 + 1) / 2 + 0x70);
  else if (j1 >= 0x5F && j1 <= 0x7E) s1 = uint16_t((j1 + 1) / 2 + 0xB0);
  uint16_t s2;
  if (j1 & 1) s2 = uint16_t(j2 > 0x5F ? j2 + 0x20 : j2 + 0x1F);
  else s2 = uint16_t(j2 + 0x7E);
  return uint16_t(s1 << 8 | (s2 & 0xFF));
}

uint16_t DecodeSlow(Proc *proc, uint16_t b) {
  if (b == kSO || b == kSI || b == kEsc) return b;  // switching is the read loop's
  StreamRecord *s = proc->stream;
  const uint16_t charset = proc->save.charset;
  if (!(charset & kCharsetMultiByteBits)) {
    if (charset == kCharsetUsAscii && b >= 0x80 && b <= 0x9F) return kC1Map[b - 0x80];
    return b;
  }
  switch (charset) {
    case kCharsetUtf8: return DecodeUtf8(s, b);
    case kCharsetJisPair: return JisToShiftJis(b, GetByte(s));
    case kCharsetEucJp:
      if (b >= 0xA1 && b <= 0xFE) return JisToShiftJis(uint16_t(b - 0x80), uint16_t(GetByte(s) - 0x80));
      return b;
    default:
      // A trail byte missing at the end pairs as 0xFF; the next call reports the end.
      if (IsDoubleByteLead(charset, b)) return uint16_t(b << 8 | (GetByte(s) & 0xFF));
      return b;
  }
}

uint16_t DecodeChar(Proc *proc) {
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

uint16_t PeekDecodedChar(Proc *proc) {
  StreamRecord *s = proc->stream;
  const uint32_t at = Tell(s);
  const uint16_t c = DecodeChar(proc);
  SeekTo(s, at);
  return proc->inputFlags ? kEndOfData : c;
}

uint16_t PeekChar(uint32_t n, Proc *proc) {
  if (proc->inputFlags || n == 0) return 0;
  StreamRecord *s = proc->stream;
  // The way back is an absolute position: exact even when the end was met
  // inside a UTF-16 unit.
  const uint32_t start = Tell(s);
  uint16_t unit = 0;
  for (uint32_t i = 0; i < n && !proc->inputFlags; ++i) {
    if (proc->utf16Order) {
      unit = DecodeCharInline(proc);
    } else {
      unit = GetByte(s);
      if (unit == kEndOfData) proc->inputFlags |= kInputEnd;
    }
  }
  SeekTo(s, start);
  return proc->inputFlags ? kEndOfData : unit;
}

void SwitchCodeSet(uint16_t ch, Proc *proc) {
  if (ch == kSI) {
    proc->save.charset = proc->baseCharset;
    AnnounceCharset(proc);
  } else if (ch == kSO) {
    proc->save.charset = proc->save.g1Set;
    AnnounceCharset(proc);
  } else if (ch == kEsc) {
    HandleEscape(proc);
  }
}

void SelectInitialCharset(Proc *proc) {
  StreamRecord *s = proc->stream;
  proc->baseCharset = kCharsetUsAscii;
  proc->utf16Order = kUtf16None;

  // Raw bytes: the marks are looked for before any decoding.
  const uint16_t b1 = PeekByte(proc, 1), b2 = PeekByte(proc, 2);
  if (b1 == 0xEF && b2 == 0xBB && PeekByte(proc, 3) == 0xBF) {
    GetByte(s), GetByte(s), GetByte(s);
    proc->baseCharset = kCharsetUtf8;
  } else if ((b1 == 0xFF || b1 == 0xFE) && (b2 == 0xFF || b2 == 0xFE)) {
    GetByte(s), GetByte(s);
    proc->utf16Order = b2;  // FF FE is little-endian, FE FF big-endian
    proc->baseCharset = kCharsetUnicode;
  }

  if (proc->fileType == VW_FILETYPE_HTML_UTF16) {
    // A leading zero byte means big-endian UTF-16 without a mark; a UTF-16
    // mark already fixed the byte order and is not second-guessed.
    if (!proc->utf16Order && PeekByte(proc, 1) == 0) {
      proc->utf16Order = kUtf16BigEndian;
      proc->baseCharset = kCharsetUnicode;
    }
  } else {
    proc->baseCharset = CharsetOfFileType(proc->fileType, proc->baseCharset);
  }

  proc->save.charset = proc->baseCharset;
  proc->save.g1Set = proc->save.g2Set = proc->save.g3Set = 0;
}

void ApplyDeclaredCharset(uint16_t code, Proc *proc) {
  // UTF-16 input is read as 16-bit units whatever a declaration says, so no
  // declared set can describe its characters. A UTF-8 start gives way to a
  // single-byte code page only.
  if (proc->utf16Order != kUtf16None) return;
  if (proc->baseCharset == kCharsetUtf8 && !(code & kCharsetSingleByteBit)) return;
  proc->save.charset = code;
  AnnounceCharset(proc);
}

uint32_t HostCharsetCode(uint16_t charset) {
  if (charset & kCharsetUnicodeBit) return VW_HOST_CHARSET_UNICODE;
  switch (charset) {
    case kCharsetEucJp:
    case kCharsetShiftJis:
    case kCharsetJisPair: return 0x13A40000u;  // Japanese, in Shift_JIS codes
    case kCharsetBig5: return 0x13B60000u;
    case kCharsetGb2312: return 0x13A80000u;
    case kCharsetEucKr: return 0x13B50000u;
    case kCharsetIso2022Kr:
    case kCharsetIso2022KrAlt: return 0x15510000u;
    case kCharsetIso2022Jp: return 0x0F0C0000u;
    case kCharsetCp1250: return 0x14E20100u;
    case kCharsetCp1251: return 0x14E30100u;
    case kCharsetKoi8: return 0x000A0101u;
    case kCharsetMacRoman: return 0x80000100u;
    case kCharsetThai: return 0x136A0100u;
    default: break;
  }
  // Runs of codes whose host codes follow in order.
  if (charset >= kCharsetIso8859_1 && charset <= kCharsetIso8859_9)
    return 0x00080101u + (charset - kCharsetIso8859_1);
  if (charset >= kCharsetCp1252 && charset <= kCharsetCp1257)
    return 0x14E40100u + (uint32_t(charset - kCharsetCp1252) << 16);
  static constexpr uint32_t kMac[kCharsetMacLast - kCharsetMacTurkish + 1] = {
      0x80030100u, 0x80050100u, 0x80060100u, 0x80070100u, 0x80080100u, 0x80090100u, 0x800A0100u};
  if (charset >= kCharsetMacTurkish && charset <= kCharsetMacLast) return kMac[charset - kCharsetMacTurkish];
  return VW_HOST_CHARSET_UNICODE;
}

void AnnounceCharset(Proc *proc) {
  const uint32_t code = HostCharsetCode(proc->save.charset);
  proc->save.announcedCharset = code;
  SoCharset(proc, code);
}

void ReturnAfterCharacter(Proc *proc) {
  if (!(proc->save.paraFlags & kParaSingleShift)) return;
  proc->save.charset = proc->baseCharset;
  AnnounceCharset(proc);
  proc->save.paraFlags &= uint16_t(~(kParaSingleShift | kParaLineShift));
}

void ReturnAtLineEnd(Proc *proc) {
  if (!(proc->save.paraFlags & kParaLineShift)) return;
  proc->save.charset = proc->baseCharset;
  AnnounceCharset(proc);
  proc->save.paraFlags &= uint16_t(~kParaLineShift);
}

}  // namespace hf
