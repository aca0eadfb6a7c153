// The token reader's private toolkit: the byte-class table, the tag text
// buffer with its limit, and the character-level readers that the tag
// readers, the markup scanner and the reference reader share.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frame/proc.h"
#include "input/decode_inline.h"

namespace hf {

// The scans and copies below are the inner steps of the tag reader's one
// pass: kept inline wherever they are used, however large the caller.
#if defined(_MSC_VER)
#define HF_STEP __forceinline
#else
#define HF_STEP inline __attribute__((always_inline))
#endif

// Classes of the characters below 256 (a character of 256 or more has none).
enum CharClass : uint16_t {
  kClsBlank = 0x0001,          // space, tab, line feed, carriage return, backspace
  kClsAttrNameStop = 0x0002,   // ends an attribute name
  kClsUnquotedStop = 0x0004,   // ends a run of an unquoted value
  kClsDoubleRunStop = 0x0008,  // ends a run of a double-quoted value
  kClsSingleRunStop = 0x0010,  // ends a run of a single-quoted value
  kClsGt = 0x0020,             // ">"
  kClsDash = 0x0040,           // "-"
  kClsTagName = 0x0080,        // letters, digits and ":-_"
  kClsDeclName = 0x0100,       // letters, digits and "!:-_"
  kClsRefNumber = 0x0200,      // letters, digits and "#"
  kClsBlankOrEq = 0x0400,      // a blank or "="
  kClsHigh = 0x0800,           // a byte of 0x80 or more: not always a character of its own
};

constexpr uint16_t ClassOf(uint8_t c) {
  const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\b';
  const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  uint16_t cls = 0;
  if (blank) cls |= kClsBlank | kClsBlankOrEq | kClsUnquotedStop | kClsAttrNameStop;
  if (c == '"' || c == '=' || c == '>') cls |= kClsAttrNameStop;
  if (c == '&' || c == '>') cls |= kClsUnquotedStop;
  if (c == '"' || c == '&' || c == '\r' || c == '\n') cls |= kClsDoubleRunStop;
  if (c == '\'' || c == '&' || c == '\r' || c == '\n') cls |= kClsSingleRunStop;
  if (c == '>') cls |= kClsGt;
  if (c == '-') cls |= kClsDash;
  if (alnum || c == ':' || c == '-' || c == '_') cls |= kClsTagName;
  if (alnum || c == '!' || c == ':' || c == '-' || c == '_') cls |= kClsDeclName;
  if (alnum || c == '#') cls |= kClsRefNumber;
  if (c == '=') cls |= kClsBlankOrEq;
  if (c >= 0x80) cls |= kClsHigh;
  return cls;
}

struct CharClasses {
  uint16_t v[256];
  constexpr CharClasses() : v() {
    for (int i = 0; i < 256; ++i) v[i] = ClassOf(uint8_t(i));
  }
};

inline constexpr CharClasses kCharClasses{};

inline bool HasClass(uint16_t c, uint16_t cls) { return c < 256 && (kCharClasses.v[c] & cls) != 0; }

inline bool IsQuote(uint16_t c) { return c == '"' || c == '\''; }

// A byte buffer filled up to a limit: characters beyond it are dropped, and a
// NUL always follows the text (at index limit at the latest). `last` and
// `any` describe what was appended whether or not it fitted, so that the
// reader's decisions never depend on where the limit falls.
struct TextBuf {
  char *data;
  uint16_t len;
  uint16_t limit;
  uint8_t last;  // low 8 bits of the last character appended
  bool any;      // something was appended
};

inline void Append(TextBuf *b, uint16_t c) {
  b->last = uint8_t(c);
  b->any = true;
  if (b->len < b->limit) {
    b->data[b->len++] = char(c);
    b->data[b->len] = 0;
  }
}

// Copies n bytes, 1 <= n <= 16, as two fixed-size copies that may overlap:
// no call and no loop for the short runs of names and values.
HF_STEP void CopyShort(char *to, const uint8_t *from, size_t n) {
  if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    to[0] = char(from[0]);
    to[n / 2] = char(from[n / 2]);
    to[n - 1] = char(from[n - 1]);
  }
}

// Append for each of n bytes (n >= 1), in one copy.
HF_STEP void AppendRun(TextBuf *b, const uint8_t *run, size_t n) {
  b->last = run[n - 1];
  b->any = true;
  const size_t room = size_t(b->limit - b->len);
  const size_t take = n < room ? n : room;
  if (take == 0) return;
  if (take <= 16) {
    CopyShort(b->data + b->len, run, take);
  } else {
    std::memcpy(b->data + b->len, run, take);
  }
  b->len = uint16_t(b->len + take);
  b->data[b->len] = 0;
}

// True for the bytes that a character token cannot be: "<" and "&" may start
// markup or a reference, which only the token reader reads. Running text
// taken straight from the stream buffer ends at them.
inline bool EndsTextRun(uint8_t b) { return b == '<' || b == '&'; }

// The bytes from p on that are ASCII and of none of the classes `stops`, up
// to end: the run a byte-decoding reader takes straight from the buffer.
HF_STEP const uint8_t *ScanRun(const uint8_t *p, const uint8_t *end, uint16_t stops) {
  const uint16_t mask = uint16_t(stops | kClsHigh);
  while (end - p >= 4) {  // four at a time: one bound check for four bytes
    if (kCharClasses.v[p[0]] & mask) return p;
    if (kCharClasses.v[p[1]] & mask) return p + 1;
    if (kCharClasses.v[p[2]] & mask) return p + 2;
    if (kCharClasses.v[p[3]] & mask) return p + 3;
    p += 4;
  }
  while (p < end && !(kCharClasses.v[*p] & mask)) ++p;
  return p;
}

// The bytes from p on, up to end, that are of one of the classes `want`: a
// name or a run of blanks straight from the buffer.
HF_STEP const uint8_t *ScanWhile(const uint8_t *p, const uint8_t *end, uint16_t want) {
  while (end - p >= 4) {  // four at a time, as ScanRun
    if (!(kCharClasses.v[p[0]] & want)) return p;
    if (!(kCharClasses.v[p[1]] & want)) return p + 1;
    if (!(kCharClasses.v[p[2]] & want)) return p + 2;
    if (!(kCharClasses.v[p[3]] & want)) return p + 3;
    p += 4;
  }
  while (p < end && (kCharClasses.v[*p] & want)) ++p;
  return p;
}

// ScanRun for the run stops of a value quoted by `quote` ('"' or '\''): the
// quote, "&", a line break or a byte of 0x80 or more. Values are often long
// (addresses, lists of class names), so sixteen bytes are tested at a time
// where sixteen remain before end.
HF_STEP const uint8_t *ScanQuotedRun(const uint8_t *p, const uint8_t *end, uint8_t quote) {
#if defined(__SSE2__)
  const __m128i q = _mm_set1_epi8(char(quote));
  const __m128i amp = _mm_set1_epi8('&');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, q), _mm_cmpeq_epi8(v, amp)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
    // The sign bits: the stops and every byte of 0x80 or more.
    const unsigned mask = unsigned(_mm_movemask_epi8(_mm_or_si128(hit, v)));
    if (mask) return p + __builtin_ctz(mask);
    p += 16;
  }
#endif
  return ScanRun(p, end, quote == '"' ? kClsDoubleRunStop : kClsSingleRunStop);
}

// Takes back what was appended from `start` on (the bytes become zero).
void DropSince(TextBuf *b, uint16_t start);

// Every ASCII byte is a character of its own (no UTF-16, no JIS pairs).
inline bool ByteDecoding(const Proc *proc) {
  return !proc->utf16Order && proc->save.charset != kCharsetJisPair;
}

// The next character, decoded, without consuming it; 0 when InputFlags is
// already set, 0xFFFF (and the end mark) at the end of the input.
inline uint16_t PeekUnit(Proc *proc) {
  if (proc->inputFlags) return 0;
  const StreamRecord *s = proc->stream;
  if (s->remaining > 0 && *s->next < 0x80 && ByteDecoding(proc)) return *s->next;
  return PeekDecodedChar(proc);
}

inline uint16_t TakeUnit(Proc *proc) { return DecodeCharInline(proc); }

// Reads characters of class `nameClass` while the buffer has room; the
// character that ended the name is read again by the next reader (however
// many bytes it has). Returns the index where the name starts.
uint16_t ReadNameSlow(TextBuf *b, uint16_t nameClass, Proc *proc);

// The usual name, ended by an ASCII byte in the stream buffer, is read here
// and the bytes it was taken from are returned (b->len - *start of them);
// any other goes to ReadNameSlow, from the same place, and gives null.
inline const uint8_t *ReadNameFrom(TextBuf *b, uint16_t nameClass, Proc *proc, uint16_t *start) {
  StreamRecord *s = proc->stream;
  *start = b->len;
  if (s->remaining > 0 && !proc->inputFlags && ByteDecoding(proc)) {
    const uint8_t *run = s->next;
    const uint8_t *bufferEnd = run + s->remaining;
    const size_t room = size_t(b->limit - b->len);
    const uint8_t *end = size_t(bufferEnd - run) < room ? bufferEnd : run + room;
    const uint8_t *p = ScanWhile(run, end, nameClass);
    if (p < bufferEnd && *p < 0x80) {  // the limit or an ASCII byte ended it
      if (p != run) {
        AppendRun(b, run, size_t(p - run));
        s->next = p;
        s->remaining = int16_t(bufferEnd - p);
      }
      b->data[b->len] = 0;
      return run;
    }
  }
  *start = ReadNameSlow(b, nameClass, proc);
  return nullptr;
}

inline uint16_t ReadName(TextBuf *b, uint16_t nameClass, Proc *proc) {
  uint16_t start;
  ReadNameFrom(b, nameClass, proc, &start);
  return start;
}

// Whether 16 bytes can be read from p on within the stream buffer (bytes
// past what the host delivered are old, but there).
inline bool SixteenInStreamBuffer(const StreamRecord *s, const uint8_t *p) {
  const uintptr_t at = uintptr_t(p), begin = uintptr_t(s->buffer);
  return at >= begin && at + 16 <= begin + sizeof s->buffer;
}

}  // namespace hf
