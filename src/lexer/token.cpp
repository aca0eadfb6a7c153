// The token reader: text characters, references, start and end tags, and
// skipped markup; the tag text buffer; attribute positions and values. A
// construct that runs to the end of the input is read again as text; the
// markup scanner (scan.cpp) keeps that linear, and the look-ahead for text
// before a table tag has a file of its own (lookahead.cpp).
#include "lexer/token.h"

#include <cstring>

#include "input/decode_inline.h"
#include "lexer/chars.h"
#include "lexer/reference.h"
#include "lexer/scan.h"
#include "lexer/vocab.h"

// Functions kept out of line: their callers' common cases stay small.
#if defined(_MSC_VER)
#define HF_OUT_OF_LINE __declspec(noinline)
#else
#define HF_OUT_OF_LINE __attribute__((noinline))
#endif

namespace hf {

namespace {

// Room for the longest attribute name and its NUL, with some to spare, and
// the 16 bytes the wide lookup reads.
constexpr size_t kNameCaptureSize = 16;

// The attribute name as read, whatever room the tag text buffer had left.
struct NameCapture {
  char text[kNameCaptureSize];
  uint8_t len;
  bool tooLong;  // longer than any attribute name
  void Add(uint16_t c) {
    if (len < sizeof text - 1) {
      text[len++] = char(c);
      text[len] = 0;
    } else {
      tooLong = true;
    }
  }
  // The name as far as a NUL read in it, as a C string of it would be
  // (the 16 bytes of text can always be read).
  size_t TextLength() const {
#if defined(__SSE2__)
    // text[len] is always a NUL, and every byte of text is set: the first
    // NUL of the sixteen is the answer.
    static_assert(kNameCaptureSize == 16);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text));
    return size_t(__builtin_ctz(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())))));
#else
    size_t n = 0;
    while (n < len && text[n]) ++n;
    return n;
#endif
  }
  // Add for each of n bytes.
  void AddRun(const uint8_t *run, size_t n) {
    const size_t room = sizeof text - 1 - len;
    const size_t take = n < room ? n : room;
    if (take) CopyShort(text + len, run, take);
    len = uint8_t(len + take);
    text[len] = 0;
    if (n > room) tooLong = true;
  }
};

// Reads up to a character of class `stops`: kept (appended) or left to be
// read again. Every other character is appended while there is room.
void ReadUntil(TextBuf *b, uint16_t stops, bool keep, Proc *proc, NameCapture *name = nullptr) {
  StreamRecord *s = proc->stream;
  const uint16_t start = b->len;
  const bool bytes = ByteDecoding(proc);
  for (;;) {
    if (proc->inputFlags) break;
    if (bytes && s->remaining > 0) {
      // ASCII bytes are their own characters: straight from the buffer, up
      // to a stop, a byte of 0x80 or more, or the end of the buffer.
      const uint8_t *run = s->next;
      const uint8_t *end = run + s->remaining;
      const uint8_t *p = ScanRun(run, end, stops);
      if (p != run) {
        AppendRun(b, run, size_t(p - run));
        if (name) name->AddRun(run, size_t(p - run));
        s->next = p;
        s->remaining = int16_t(end - p);
      }
      if (p < end && *p < 0x80) {  // a stop
        if (keep) {
          ++s->next, --s->remaining;
          Append(b, *p);
        }
        break;
      }
    }
    const uint32_t before = Tell(s);
    const uint16_t c = TakeUnit(proc);
    if (proc->inputFlags || c == kEndOfData) break;
    if (HasClass(c, stops)) {
      if (keep) Append(b, c);
      else SeekTo(s, before);
      break;
    }
    Append(b, c);
    if (name) name->Add(c);
  }
  b->data[b->len] = 0;
  if (proc->inputFlags && !(proc->inputFlags & kInputStop)) DropSince(b, start);
}

void SkipBlanksSlow(TextBuf *b, Proc *proc) {
  StreamRecord *s = proc->stream;
  if (ByteDecoding(proc) && !proc->inputFlags && s->remaining > 0) {
    // Blanks straight from the buffer; done at the first other ASCII byte.
    const uint8_t *end = s->next + s->remaining;
    const uint8_t *p = ScanWhile(s->next, end, kClsBlank);
    if (p != s->next) {
      AppendRun(b, s->next, size_t(p - s->next));
      s->next = p;
      s->remaining = int16_t(end - p);
    }
    if (p < end && *p < 0x80) return;
  }
  while (!proc->inputFlags) {
    const uint16_t c = PeekUnit(proc);
    if (!HasClass(c, kClsBlank)) break;
    TakeUnit(proc);
    Append(b, c);
  }
}

// Most places have no blank at all, and most others one between two
// attributes: both are known from the next two bytes.
inline void SkipBlanks(TextBuf *b, Proc *proc) {
  StreamRecord *s = proc->stream;
  if (s->remaining > 0 && !proc->inputFlags && ByteDecoding(proc)) {
    const uint16_t first = kCharClasses.v[s->next[0]];
    if (!(first & (kClsBlank | kClsHigh))) return;
    if ((first & kClsBlank) && s->remaining > 1 && !(kCharClasses.v[s->next[1]] & (kClsBlank | kClsHigh))) {
      Append(b, s->next[0]);
      ++s->next, --s->remaining;
      return;
    }
  }
  SkipBlanksSlow(b, proc);
}

// A reference inside an attribute value is read with this limit: "&" and at
// most seven name characters.
constexpr uint16_t kValueReferenceLimit = 8;

// A reference inside an attribute value, its "&" consumed. Kept, the text is
// copied as written; otherwise the value goes in as one byte (its low 8
// bits, as all markup text).
void ReadValueReference(TextBuf *b, bool keep, Proc *proc) {
  StreamRecord *s = proc->stream;
  char scratch[kValueReferenceLimit + 1] = {};
  const uint32_t at = Tell(s);
  const uint16_t r = ReadReference(scratch, kValueReferenceLimit, proc);
  if (!keep) {
    Append(b, uint8_t(r));
  } else if (Tell(s) != at) {  // resolved (a failed reference leaves the stream)
    for (const char *p = scratch; *p; ++p) Append(b, uint8_t(*p));
  } else {
    Append(b, '&');
  }
}

// A quoted value, its quotes kept with `keep`. Twin: ScanStep's kSubQuoted
// (scan.cpp); the two change together.
void ReadQuotedValue(TextBuf *b, bool keep, Proc *proc) {
  const uint16_t q = PeekUnit(proc);
  if (!IsQuote(q)) return;
  TakeUnit(proc);
  if (keep) Append(b, q);
  const uint16_t runStops = q == '"' ? kClsDoubleRunStop : kClsSingleRunStop;
  StreamRecord *s = proc->stream;
  const bool bytes = ByteDecoding(proc);
  for (;;) {
    if (bytes && !proc->inputFlags && s->remaining > 0) {
      // A run that a stop in the buffer ends, straight from it as ReadUntil
      // would take it; the closing quote and line breaks dealt with here, a
      // reference below. Anything else is left to the reading below.
      const uint8_t *run = s->next;
      const uint8_t *end = run + s->remaining;
      const uint8_t *p = ScanQuotedRun(run, end, uint8_t(q));
      if (p < end && *p < 0x80) {
        if (p != run) {
          AppendRun(b, run, size_t(p - run));
          s->next = p;
          s->remaining = int16_t(end - p);
        }
        if (*p == q) {  // the closing quote, as TakeUnit below would take it
          ++s->next, --s->remaining;
          if (keep) Append(b, q);
          return;
        }
        if (*p != '&') {  // a line break, left out
          ++s->next, --s->remaining;
          continue;
        }
      }
    }
    const uint16_t c = PeekUnit(proc);
    if (proc->inputFlags || c == kEndOfData) return;
    if (c == '&') {
      TakeUnit(proc);
      if (proc->rawAttributeId) Append(b, '&');
      else ReadValueReference(b, keep, proc);
    } else if (c == q) {
      break;
    } else if (c == '\r' || c == '\n') {
      TakeUnit(proc);  // line breaks inside quotes are left out
    } else {
      ReadUntil(b, runStops, false, proc);
    }
  }
  TakeUnit(proc);
  if (keep) Append(b, q);
}

// A value after "=" and its blanks. Twin: ScanStep's kSubAfterEq and
// kSubValue (scan.cpp); the two change together.
void ReadAttributeValue(TextBuf *b, bool keep, Proc *proc) {
  uint16_t c = PeekUnit(proc);
  if (IsQuote(c) && (!b->any || HasClass(b->last, kClsBlankOrEq))) {
    ReadQuotedValue(b, keep, proc);
    return;
  }
  // Unquoted: up to a blank or ">"; a quote here is an ordinary character.
  while (!proc->inputFlags && c != '>' && !HasClass(c, kClsBlank)) {
    if (c == '&') {
      TakeUnit(proc);
      ReadValueReference(b, keep, proc);
    } else {
      ReadUntil(b, kClsUnquotedStop, false, proc);
    }
    c = PeekUnit(proc);
  }
}

// An attribute name up to what ends it: the usual one, ended by an ASCII
// byte in the stream buffer, here, giving the bytes it was taken from; any
// other by ReadUntil, from the start, giving null.
inline const uint8_t *ReadAttributeName(TextBuf *b, Proc *proc, NameCapture *name) {
  StreamRecord *s = proc->stream;
  if (s->remaining > 0 && !proc->inputFlags && ByteDecoding(proc)) {
    const uint8_t *run = s->next;
    const uint8_t *end = run + s->remaining;
    const uint8_t *p = ScanRun(run, end, kClsAttrNameStop);
    if (p < end && *p < 0x80) {
      if (p != run) {
        AppendRun(b, run, size_t(p - run));
        name->AddRun(run, size_t(p - run));
        s->next = p;
        s->remaining = int16_t(end - p);
      }
      b->data[b->len] = 0;
      return run;
    }
  }
  ReadUntil(b, kClsAttrNameStop, false, proc, name);
  return nullptr;
}

// The attributes of a tag, up to its ">". Twin: ScanStep's kSubAttr to
// kSubAfterAttrName and kSubAfterValue (scan.cpp); the two change together.
void ReadAttributes(TextBuf *b, uint16_t c, Proc *proc) {
  StreamRecord *s = proc->stream;
  while (!proc->inputFlags && c != '>') {
    NameCapture name{};
    const uint8_t *source = ReadAttributeName(b, proc, &name);
    // Looked up where the stream buffer has the name, as the tag name is.
    const char *at =
        source && SixteenInStreamBuffer(s, source) ? reinterpret_cast<const char *>(source) : name.text;
    const uint16_t id = name.len && !name.tooLong ? LookupAttributeNameWide(at, name.TextLength()) : 0;
    const bool record = proc->attributeCount < kMaxAttributes && id != 0;
    AttributeEntry *entry = record ? &proc->attributes[proc->attributeCount] : nullptr;
    if (entry) entry->id = id;
    SkipBlanks(b, proc);
    c = PeekUnit(proc);
    if (c == '=') {
      TakeUnit(proc);
      Append(b, '=');
      SkipBlanks(b, proc);
      if (entry) {
        entry->valuePos = Tell(s);
        ++proc->attributeCount;
      }
      ReadAttributeValue(b, true, proc);
      SkipBlanks(b, proc);
    } else {
      if (entry) {
        entry->valuePos = 0;
        ++proc->attributeCount;
      }
      if (c == '"') {
        TakeUnit(proc);
        Append(b, '"');
      } else if (name.len == 0) {
        ReadUntil(b, kClsGt, false, proc);  // skip what stands before the end of the tag
      }
    }
    c = PeekUnit(proc);
  }
}

// A start or end tag from its name on: the name, blanks, attributes, the
// closing ">". Twin: ScanStep's kSubTagName, kSubAfterName and kSubUntilGt
// (scan.cpp); the two change together.
uint8_t ReadTagRest(TextBuf *b, Proc *proc) {
  uint16_t start;
  const uint8_t *source = ReadNameFrom(b, kClsTagName, proc, &start);
  // The name is looked up where the stream buffer has it when it came from
  // there: words loaded from bytes just stored one by one would wait for the
  // stores.
  const size_t len = size_t(b->len - start);
  StreamRecord *s = proc->stream;
  const uint8_t id = source && SixteenInStreamBuffer(s, source)
                         ? LookupTagNameWide(reinterpret_cast<const char *>(source), len)
                         : LookupTagName(b->data + start, len);
  SkipBlanks(b, proc);
  const uint16_t c = PeekUnit(proc);
  if (c != '>' && c != '/') ReadAttributes(b, c, proc);
  if (s->remaining > 0 && *s->next == '>' && !proc->inputFlags && ByteDecoding(proc)) {
    ++s->next, --s->remaining;  // the usual end, as ReadUntil would take it
    Append(b, '>');
  } else {
    ReadUntil(b, kClsGt, true, proc);
  }
  return id;
}

// The first NUL among the len bytes of an attribute name (len when there is
// none), as NameCapture::TextLength gives it for a copy of them; 16 bytes can
// be read from name on.
inline size_t NameTextLength(const uint8_t *name, size_t len) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(name));
  const unsigned zeros = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
  return size_t(__builtin_ctz(zeros | (1u << len)));
#else
  size_t n = 0;
  while (n < len && name[n]) ++n;
  return n;
#endif
}

// Copies n bytes, n > 16: up to 64 of them as 16-byte copies that may
// overlap, more with memcpy (most tags are short).
HF_STEP void CopyUpTo64OrMore(char *to, const uint8_t *from, size_t n) {
#if defined(__SSE2__)
  if (n <= 64) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + n - 16));
    if (n > 32) {
      const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 16));
      const __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + n - 32));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(to + 16), second);
      _mm_storeu_si128(reinterpret_cast<__m128i *>(to + n - 32), third);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to), first);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to + n - 16), last);
    return;
  }
#endif
  std::memcpy(to, from, n);
}

// The blanks from p on, p < stop: most places have none or one.
HF_STEP const uint8_t *SkipBlankBytes(const uint8_t *p, const uint8_t *stop) {
  while (kCharClasses.v[*p] & kClsBlank)
    if (++p == stop) break;
  return p;
}

// A whole start or end tag in one pass over the stream buffer, from just
// after its "<" (its "/" included for an end tag, `skip` 1) to its ">": the
// usual tag, which lies in the buffer as ASCII, has no reference in a value
// and no line break inside quotes, and fits in the tag text. Its text is then
// its bytes as they stand, taken in one copy, and its attribute entries are
// noted on the way. Any other tag gives false, having changed nothing but
// attribute entries at and past attributeCount (still 0), which ReadTagRest
// then writes again as it reads. The same decisions as ReadTagRest,
// ReadAttributes and ReadAttributeValue; bytes decode as themselves
// (ByteDecoding) and nothing is pending (InputFlags 0).
inline __attribute__((always_inline)) bool ReadTagInBuffer(TextBuf *b, size_t skip, Proc *proc, uint8_t *tagId) {
  StreamRecord *s = proc->stream;
  const uint8_t *const from = s->next;
  const uint8_t *const end = from + s->remaining;
  // Every scan ends at `stop`: the end of the buffer, or where the tag text
  // would be cut. A tag that reaches it is left to the reader.
  const size_t room = size_t(b->limit - b->len);
  const uint8_t *const stop = size_t(end - from) < room ? end : from + room;
  if (size_t(stop - from) <= skip) return false;
  // Names are looked up where they lie, 16 bytes read from their start:
  // every place before `stop` lies among the bytes the host delivered, and
  // the buffer's tail lets 16 bytes be read from any of them.
  static_assert(kStreamBufferTail >= 15, "16-byte loads from the last delivered byte");
  const uint8_t *q = from + skip;
  const uint8_t *const name = q;
  q = ScanWhile(q, stop, kClsTagName);
  if (q == stop || *q >= 0x80) return false;
  const uint8_t id = LookupTagNameOfNameBytes(reinterpret_cast<const char *>(name), size_t(q - name));
  q = SkipBlankBytes(q, stop);
  if (q == stop || *q >= 0x80) return false;
  uint8_t c = *q;
  uint16_t count = 0;
  if (c != '>' && c != '/') {
    while (c != '>') {
      const uint8_t *const attr = q;
      // The usual name has tag-name bytes only, up to what ends a name: it
      // has no NUL and takes the cheaper case fold.
      q = ScanWhile(q, stop, kClsTagName);
      const bool nameBytes = q == stop || (kCharClasses.v[*q] & kClsAttrNameStop);
      if (!nameBytes) q = ScanRun(q, stop, kClsAttrNameStop);
      if (q == stop || *q >= 0x80) return false;
      const size_t len = size_t(q - attr);
      uint16_t attrId = 0;
      if (len != 0 && len < kNameCaptureSize) {  // longer names are no attribute's
        const char *const text = reinterpret_cast<const char *>(attr);
        attrId = nameBytes ? LookupAttributeNameOfNameBytes(text, len)
                           : LookupAttributeNameWide(text, NameTextLength(attr, len));
      }
      AttributeEntry *const entry = count < kMaxAttributes && attrId != 0 ? &proc->attributes[count] : nullptr;
      if (entry) entry->id = attrId;
      q = SkipBlankBytes(q, stop);
      if (q == stop || *q >= 0x80) return false;
      c = *q;
      if (c == '=') {
        if (++q == stop) return false;
        q = SkipBlankBytes(q, stop);
        if (q == stop || *q >= 0x80) return false;
        if (entry) {
          entry->valuePos = Tell(s) + uint32_t(q - from);
          ++count;
        }
        c = *q;
        if (IsQuote(c)) {
          // Up to the closing quote; "&", a line break or a byte of 0x80 or
          // more first is the reader's.
          const uint8_t *const r = ScanQuotedRun(q + 1, stop, c);
          if (r == stop || *r != c) return false;
          q = r + 1;
        } else {
          q = ScanRun(q, stop, kClsUnquotedStop);
          if (q == stop || *q >= 0x80 || *q == '&') return false;
        }
        if (q != stop) q = SkipBlankBytes(q, stop);
      } else {
        if (entry) {
          entry->valuePos = 0;
          ++count;
        }
        if (c == '"') ++q;
        else if (len == 0) q = ScanRun(q, stop, kClsGt);  // what stands before the end of the tag
      }
      if (q == stop || *q >= 0x80) return false;
      c = *q;
    }
  } else if (c == '/') {
    q = ScanRun(q, stop, kClsGt);
    if (q == stop || *q >= 0x80) return false;
  }
  ++q;  // the ">"
  // AppendRun's copy, the text known to fit.
  const size_t n = size_t(q - from);
  if (n <= 16) CopyShort(b->data + b->len, from, n);
  else CopyUpTo64OrMore(b->data + b->len, from, n);
  b->len = uint16_t(b->len + n);
  b->data[b->len] = 0;
  b->last = '>';
  b->any = true;
  s->next = q;
  s->remaining = int16_t(end - q);
  proc->attributeCount = count;
  *tagId = id;
  return true;
}

// A comment after its "<!--": it ends at the first ">" after the first "--"
// past the opening. Twin: ScanStep's kSubComment, kSubCommentDash and
// kSubUntilGt (scan.cpp); the two change together.
void ReadComment(TextBuf *b, Proc *proc) {
  uint16_t c;
  do {
    ReadUntil(b, kClsDash, true, proc);
    c = PeekUnit(proc);
  } while (c != '-' && c != kEndOfData && !proc->inputFlags);
  ReadUntil(b, kClsGt, true, proc);
}

// A declaration from its "!" on: its name, then everything up to a ">"
// outside quotes and brackets. Twin: ScanStep's kSubDecl and kSubDeclQuoted
// (scan.cpp); the two change together.
void ReadDeclaration(TextBuf *b, Proc *proc) {
  ReadName(b, kClsDeclName, proc);  // "!DOCTYPE"
  if (proc->inputFlags) return;
  uint8_t depth = 0;
  for (;;) {
    const uint16_t c = PeekUnit(proc);
    if (proc->inputFlags || c == kEndOfData) return;
    if (IsQuote(c)) {
      if (HasClass(b->last, kClsBlankOrEq)) {
        ReadQuotedValue(b, true, proc);
      } else {
        TakeUnit(proc);
        Append(b, c);
      }
      continue;
    }
    TakeUnit(proc);
    Append(b, c);
    if (c == '[') depth = NextDeclarationDepth(depth);
    else if (c == ']' && depth > 0) --depth;
    else if (c == '>' && depth == 0) return;
  }
}

// The "!--" of a comment, already peeked. Twin: ScanStep's kSubBang1 to
// kSubBang3 (scan.cpp).
void ConsumeBang(TextBuf *b, Proc *proc) {
  for (size_t i = 0; i < sizeof "!--" - 1; ++i) Append(b, TakeUnit(proc));
}

// The n-th character ahead, decoded, without consuming anything.
uint16_t PeekUnitAt(Proc *proc, uint32_t n) {
  if (proc->inputFlags) return 0;
  StreamRecord *s = proc->stream;
  const uint32_t at = Tell(s);
  uint16_t c = 0;
  for (uint32_t i = 0; i < n && !proc->inputFlags; ++i) c = TakeUnit(proc);
  SeekTo(s, at);
  return proc->inputFlags ? kEndOfData : c;
}

// What the "<" just read starts, by the characters after it. InitialScan
// (scan.cpp) gives the scanner's first state for each kind.
MarkupKind ClassifyMarkup(Proc *proc) {
  const uint16_t c = PeekUnit(proc);
  if (c == '!') {
    if (PeekUnitAt(proc, 2) == '-' && PeekUnitAt(proc, 3) == '-')
      return (proc->save.modeFlags & kLiteralCommentModes) ? kMarkupLiteralBang : kMarkupComment;
    return kMarkupDeclaration;
  }
  if (c == '/') return kMarkupEndTag;
  if (c == '?') return kMarkupPi;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return kMarkupStartTag;
  return kMarkupText;
}

// The "<" starts nothing after all: it is a text character, read on from
// just after it.
void Recover(TokenRecord *token, TextBuf *b, uint32_t afterLt, Proc *proc) {
  proc->inputFlags = 0;
  SeekTo(proc->stream, afterLt);
  token->tag = 0;
  token->flags = kTokChar;
  proc->attributeCount = 0;
  DropSince(b, b->len ? 1 : 0);
}

// The markup after a "<". The scanner is asked first whether the construct
// is already known to run to the end of the input; when the reader finds it
// does, the "<" is text and the scanner learns of it. `triedInBuffer`: the
// one pass of ReadTagInBuffer has already left this tag to the reader.
HF_OUT_OF_LINE void ReadMarkup(TokenRecord *token, char *buffer, uint16_t size, Proc *proc, bool triedInBuffer) {
  TextBuf text{buffer, 0, size, 0, false};
  TextBuf *b = &text;
  const uint32_t afterLt = Tell(proc->stream);
  Append(b, '<');
  proc->attributeCount = 0;
  const MarkupKind kind = ClassifyMarkup(proc);
  if (proc->inputFlags) {  // the input ends within the first characters
    Recover(token, b, afterLt, proc);
    return;
  }
  if (kind == kMarkupText) {
    token->flags = kTokChar;
    return;
  }
  // The scanner's first state for this construct, made where it is needed:
  // a prediction from failed scans behind this point, a failure to learn,
  // the fuzz build's self-check.
  const uint16_t textLen = b->len;
  const auto scanStart = [&] { return InitialScan(kind, textLen, b->limit, afterLt, proc); };
  const ScanOutcome known = PredictScan(kind, textLen, b->limit, afterLt, proc);
  if (known == kScanFails) {
    CheckScanPrediction(scanStart(), false, 0, proc);
    Recover(token, b, afterLt, proc);
    return;
  }
  if (!triedInBuffer && (kind == kMarkupStartTag || kind == kMarkupEndTag) && proc->stream->remaining > 0 &&
      ByteDecoding(proc)) {
    uint8_t id;
    if (ReadTagInBuffer(b, kind == kMarkupEndTag ? 1 : 0, proc, &id)) {
      token->tag = id;
      token->flags = kind == kMarkupEndTag ? kTokEnd : kTokStart;
      CheckScanPrediction(scanStart(), true, Tell(proc->stream), proc);
      return;
    }
  }
  switch (kind) {
    case kMarkupStartTag:
      token->tag = ReadTagRest(b, proc);
      token->flags = kTokStart;
      break;
    case kMarkupEndTag:
      Append(b, TakeUnit(proc));  // "/" (ScanStep's kSubEndSlash)
      token->tag = ReadTagRest(b, proc);
      token->flags = kTokEnd;
      break;
    case kMarkupPi:
      ReadUntil(b, kClsGt, true, proc);  // up to ">" (ScanStep's kSubUntilGt)
      break;
    case kMarkupLiteralBang:
      ConsumeBang(b, proc);
      token->tag = kTagBang;  // the comment's body is read as text
      break;
    case kMarkupComment:
      ConsumeBang(b, proc);
      ReadComment(b, proc);
      break;
    case kMarkupDeclaration:
      ReadDeclaration(b, proc);
      break;
    case kMarkupText:
      break;
  }
  const bool failed = proc->inputFlags != 0;
  CheckScanPrediction(scanStart(), !failed, Tell(proc->stream), proc);
  if (failed) {
    Recover(token, b, afterLt, proc);
    if (known == kScanUnknown) LearnScanFailure(scanStart(), proc);
  }
}

// The markup after a "<", the usual tag first: a start or end tag in the
// stream buffer where nothing is known of failed scans is read in one pass
// without the general reader's setup; anything else, and such a tag that
// the one pass leaves, is ReadMarkup's.
// `kBytesKnown`: the caller has found InputFlags 0 and ByteDecoding.
// Inline in NextToken, whose "<" case is most of its calls (kBytesKnown),
// out of line for ReadToken.
template <bool kBytesKnown>
HF_STEP void ReadTagBody(TokenRecord *token, char *buffer, uint16_t size, Proc *proc) {
  StreamRecord *s = proc->stream;
  if (size != 0 && s->remaining > 0 && (kBytesKnown || (!proc->inputFlags && ByteDecoding(proc)))) {
    const uint8_t c = *s->next;  // as ClassifyMarkup peeks it
    const bool endTag = c == '/';
    const uint32_t afterLt = Tell(s);
    if ((endTag || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && ScanMemoSilent(afterLt, proc)) {
      TextBuf text{buffer, 0, size, 0, false};
      Append(&text, '<');
      proc->attributeCount = 0;
      uint8_t id;
      if (ReadTagInBuffer(&text, endTag ? 1 : 0, proc, &id)) {
        token->tag = id;
        token->flags = endTag ? kTokEnd : kTokStart;
        CheckScanPrediction(InitialScan(endTag ? kMarkupEndTag : kMarkupStartTag, 1, size, afterLt, proc), true,
                            Tell(s), proc);
        return;
      }
      ReadMarkup(token, buffer, size, proc, true);
      return;
    }
  }
  ReadMarkup(token, buffer, size, proc, false);
}

template <bool kBytesKnown>
HF_OUT_OF_LINE void ReadTag(TokenRecord *token, char *buffer, uint16_t size, Proc *proc) {
  ReadTagBody<kBytesKnown>(token, buffer, size, proc);
}

// Clears the tag text a token left, up to its first NUL, without a length
// scan or a clearing call, which cost more than the clearing itself.
inline __attribute__((always_inline)) void ClearTagText(char *buffer, uint16_t size) {
  if (!buffer[0]) return;
  size_t i = 0;
  // Most texts end within 64 bytes: fixed stores clear them (and the
  // bytes after the NUL up to there, which no reader looks at); a longer
  // text is cleared on a word at a time.
  if (size >= 64) {
    const bool longer = buffer[63] != 0;
    std::memset(buffer, 0, 64);
    if (!longer) return;
    i = 64;
  }
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, buffer + i, 8);
    const uint64_t zeros = (word - kOnes) & ~word & kHighs;
    if (zeros) {
      // The lowest marked byte is the first NUL: the bytes before it are
      // cleared, it and those after it stay as they are.
      const unsigned before = unsigned(__builtin_ctzll(zeros)) >> 3;
      word &= ~0ull << (8 * before);
      std::memcpy(buffer + i, &word, 8);
      return;
    }
    std::memset(buffer + i, 0, 8);
  }
#endif
  for (; i < size && buffer[i]; ++i) buffer[i] = 0;
}

}  // namespace

void DropSince(TextBuf *b, uint16_t start) {
  if (b->len > start) std::memset(b->data + start, 0, b->len - start);
  b->len = start;
  b->data[start] = 0;
}

uint16_t ReadNameSlow(TextBuf *b, uint16_t nameClass, Proc *proc) {
  StreamRecord *s = proc->stream;
  const uint16_t start = b->len;
  const bool bytes = ByteDecoding(proc);
  uint32_t before = Tell(s);
  for (;;) {
    if (proc->inputFlags) break;
    if (bytes && s->remaining > 0) {
      // Name bytes straight from the buffer while there is room; the scan
      // ends at a byte of another class, a byte of 0x80 or more, the end of
      // the buffer or the limit.
      const uint8_t *run = s->next;
      const size_t room = size_t(b->limit - b->len);
      const size_t avail = size_t(s->remaining);
      const uint8_t *end = run + (avail < room ? avail : room);
      const uint8_t *p = ScanWhile(run, end, nameClass);
      if (p != run) {
        AppendRun(b, run, size_t(p - run));
        s->next = p;
        s->remaining = int16_t(s->remaining - (p - run));
      }
      // An ASCII byte in the buffer ended the name: it is simply not taken,
      // and the stream is where the name ends.
      if (s->remaining > 0 && *s->next < 0x80) {
        b->data[b->len] = 0;
        return start;
      }
    }
    before = Tell(s);
    const uint16_t c = TakeUnit(proc);
    if (proc->inputFlags || c == kEndOfData || b->len >= b->limit || !HasClass(c, nameClass)) break;
    Append(b, c);
  }
  b->data[b->len] = 0;
  if (proc->inputFlags && !(proc->inputFlags & kInputStop)) DropSince(b, start);
  SeekTo(s, before);  // exactly the bytes of the character that ended the name
  return start;
}

// ReadToken is kept out of NextToken, whose commonest tokens then need none
// of the setup of the readers below.

namespace {

// NextToken for every token: the end of the input, references, markup, and
// characters that take decoding or a refill of the buffer.
HF_OUT_OF_LINE uint16_t ReadToken(TokenRecord *token, char *buffer, uint16_t size, Proc *proc) {
  const uint16_t c = DecodeCharInline(proc);
  ClearTagText(buffer, size);
  if (proc->inputFlags || c == kEndOfData) return c;
  token->tag = 0;
  token->flags = 0;
  token->level = -1;
  token->style = 0;
  if (c == '&') {
    token->flags = kTokRef;
    const uint16_t r = ReadReference(buffer, size, proc);
    if (r != '&') return r;
    token->flags |= kTokChar;
    return '&';
  }
  if (c == '<') {
    ReadTag<false>(token, buffer, size, proc);
    return '<';
  }
  token->flags = kTokChar;
  return c;
}

}  // namespace

uint16_t NextToken(TokenRecord *token, char *buffer, uint16_t size, Proc *proc) {
  // A "<" in the buffer, tested first as it is one compare and leads to the
  // costliest work: ReadToken's case for it, without its setup. Then the
  // commonest token of text read token by token (the table pre-scan, the
  // look-aheads): an ASCII character in the buffer, after a token that left
  // the tag text buffer empty. It is ReadToken's last case.
  const StreamRecord *s = proc->stream;
  if (proc->inputFlags == 0 && s->remaining > 0 && ByteDecoding(proc)) {
    const uint8_t b = *s->next;
    if (b == '<') {
      GetByte(proc->stream);
      ClearTagText(buffer, size);
      token->tag = 0;
      token->flags = 0;
      token->level = -1;
      token->style = 0;
      ReadTagBody<true>(token, buffer, size, proc);
      return '<';
    }
    if (b < 0x80 && !EndsTextRun(b) && !buffer[0]) {
      GetByte(proc->stream);
      token->tag = 0;
      token->flags = kTokChar;
      token->level = -1;
      token->style = 0;
      return b;
    }
  }
  return ReadToken(token, buffer, size, proc);
}

namespace {

// The value is read again where the tag had it, whatever state the read
// call is in (a stop may already be requested), and everything is put back.
// ReadAttributeValueAgain's body.
inline void ReadValueAgain(const AttributeEntry *entry, char *buffer, uint16_t size, Proc *proc) {
  StreamRecord *s = proc->stream;
  const uint32_t into = entry->valuePos - s->bufferStart;
  if (s->remaining > 0 && entry->valuePos >= s->bufferStart && into < s->filled && ByteDecoding(proc)) {
    // The usual value lies in the buffer, with the stream: one scan for its
    // end and one copy, the stream left where it is, as ReadAttributeValue
    // would take it there. A value with a byte of 0x80 or more, a line
    // break inside quotes or a reference to resolve, or one that the
    // buffer ends first, is read below.
    const uint8_t *const from = s->buffer + into;
    const uint8_t *const end = s->buffer + s->filled;
    const uint8_t *begin = from, *r;
    if (IsQuote(*from)) {
      begin = from + 1;
      r = ScanQuotedRun(begin, end, *from);
      while (proc->rawAttributeId && r < end && *r == '&') r = ScanQuotedRun(r + 1, end, *from);  // "&" as it stands
      if (r == end || *r != *from) r = nullptr;
    } else {
      r = ScanRun(from, end, kClsUnquotedStop);  // up to a blank or ">"
      if (r == end || *r >= 0x80 || *r == '&') r = nullptr;
    }
    if (r) {
      const size_t n = size_t(r - begin);
      const size_t take = n < size_t(size - 1) ? n : size_t(size - 1);
      if (take > 16) CopyUpTo64OrMore(buffer, begin, take);
      else if (take) CopyShort(buffer, begin, take);
      buffer[take] = 0;
      return;
    }
  }
  const uint16_t flags = proc->inputFlags;
  const uint32_t here = Tell(s);
  proc->inputFlags = 0;
  SeekTo(s, entry->valuePos);
  TextBuf b{buffer, 0, uint16_t(size - 1), 0, false};
  ReadAttributeValue(&b, false, proc);
  SeekTo(s, here);
  proc->inputFlags = flags;
  buffer[b.len] = 0;
}

}  // namespace

void ReadAttributeValueAgain(const AttributeEntry *entry, char *buffer, uint16_t size, Proc *proc) {
  ReadValueAgain(entry, buffer, size, proc);
}

}  // namespace hf
