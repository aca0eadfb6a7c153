// The token reader: text characters, references, start and end tags, and
// skipped markup; the tag text buffer; attribute positions and values; and
// the look-ahead for text before a table tag. Unterminated markup is read
// again as text; the markup scanner below keeps that linear.
#include "lexer/token.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "frame/arrays.h"
#include "input/decode_inline.h"
#include "lexer/reference.h"
#include "lexer/scan.h"
#include "lexer/vocab.h"

namespace hf {

namespace {

// The attribute name as read, whatever room the tag text buffer had left.
struct NameCapture {
  char text[16];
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
};

// Reads up to a character of class `stops`: kept (appended) or left to be
// read again. Every other character is appended while there is room.
void ReadUntil(TextBuf *b, uint16_t stops, bool keep, Proc *proc, NameCapture *name = nullptr) {
  StreamRecord *s = proc->stream;
  const uint16_t start = b->len;
  const bool bytes = ByteDecoding(proc);
  for (;;) {
    if (proc->inputFlags) break;
    if (bytes) {
      // ASCII bytes are their own characters: straight from the buffer.
      bool stopped = false;
      while (s->remaining > 0 && *s->next < 0x80) {
        const uint8_t c = *s->next;
        if (kCharClasses.v[c] & stops) {
          stopped = true;
          if (keep) {
            ++s->next, --s->remaining;
            Append(b, c);
          }
          break;
        }
        ++s->next, --s->remaining;
        Append(b, c);
        if (name) name->Add(c);
      }
      if (stopped) break;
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

uint16_t SkipBlanks(TextBuf *b, Proc *proc) {
  uint16_t c = 0;
  while (!proc->inputFlags) {
    c = PeekUnit(proc);
    if (!HasClass(c, kClsBlank)) break;
    TakeUnit(proc);
    Append(b, c);
  }
  return c;
}

bool IsQuote(uint16_t c) { return c == '"' || c == '\''; }

// Brackets of a declaration count up to this depth; deeper ones are taken as
// ordinary characters, so the scanner's state stays small.
constexpr uint8_t kMaxDeclarationDepth = 4;

uint8_t NextDeclarationDepth(uint8_t depth) { return depth < kMaxDeclarationDepth ? depth + 1 : depth; }

// A reference inside an attribute value, its "&" consumed: at most seven
// name characters. Kept, the text is copied as written; otherwise the value
// goes in as one byte.
void ReadValueReference(TextBuf *b, bool keep, Proc *proc) {
  StreamRecord *s = proc->stream;
  char scratch[9] = {};
  const uint32_t at = Tell(s);
  const uint16_t r = ReadReference(scratch, 8, proc);
  if (!keep) {
    Append(b, r & 0xFF);
  } else if (Tell(s) != at) {  // resolved (a failed reference leaves the stream)
    for (const char *p = scratch; *p; ++p) Append(b, uint8_t(*p));
  } else {
    Append(b, '&');
  }
}

void ReadQuotedValue(TextBuf *b, bool keep, Proc *proc) {
  const uint16_t q = PeekUnit(proc);
  if (!IsQuote(q)) return;
  TakeUnit(proc);
  if (keep) Append(b, q);
  const uint16_t runStops = q == '"' ? kClsDoubleRunStop : kClsSingleRunStop;
  for (;;) {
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

// The ids of the last few names looked up in one tag. A tag that runs on
// (one left open to the end of the input, read before it is known to be
// open) repeats a handful of names many times over.
struct NameIds {
  static constexpr int kSize = 4;
  char text[kSize][sizeof NameCapture::text];
  uint8_t len[kSize];
  uint16_t id[kSize];
  int count, next;

  // The capture was just written byte by byte: it is compared the same way.
  static bool Same(const char *a, const char *b, uint8_t n) {
    for (uint8_t i = 0; i < n; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }

  uint16_t Lookup(const NameCapture &name) {
    for (int i = 0; i < count; ++i)
      if (len[i] == name.len && Same(text[i], name.text, name.len)) return id[i];
    const uint16_t found = LookupAttribute(name.text);
    std::memcpy(text[next], name.text, name.len);
    len[next] = name.len;
    id[next] = found;
    next = (next + 1) % kSize;
    if (count < kSize) ++count;
    return found;
  }
};

void ReadAttributes(TextBuf *b, uint16_t c, Proc *proc) {
  StreamRecord *s = proc->stream;
  NameIds ids;
  ids.count = ids.next = 0;
  while (!proc->inputFlags && c != '>') {
    NameCapture name{};
    ReadUntil(b, kClsAttrNameStop, false, proc, &name);
    const uint16_t id = name.len && !name.tooLong ? ids.Lookup(name) : 0;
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

// A start or end tag after its name: blanks, attributes, the closing ">".
uint8_t ReadTagRest(TextBuf *b, Proc *proc) {
  const uint16_t start = ReadName(b, kClsTagName, proc);
  const uint8_t id = LookupTag(b->data + start);
  SkipBlanks(b, proc);
  const uint16_t c = PeekUnit(proc);
  if (c != '>' && c != '/') ReadAttributes(b, c, proc);
  ReadUntil(b, kClsGt, true, proc);
  return id;
}

void ReadComment(TextBuf *b, Proc *proc) {
  // Ends at the first ">" after the first "--" past the opening.
  uint16_t c;
  do {
    ReadUntil(b, kClsDash, true, proc);
    c = PeekUnit(proc);
  } while (c != '-' && c != kEndOfData && !proc->inputFlags);
  ReadUntil(b, kClsGt, true, proc);
}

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

void ConsumeBang(TextBuf *b, Proc *proc) {
  for (int i = 0; i < 3; ++i) Append(b, TakeUnit(proc));  // "!--"
}

// ---------------------------------------------------------------------------
// The markup scanner
//
// When a tag, comment or declaration runs to the end of the input, its "<"
// becomes text and everything after it is read again, so every later "<"
// may start another scan to the end: quadratic on "<a<a<a..." read naively.
// The scanner is the reader's decision procedure reduced to what decides
// where a construct ends: a small state per character (the reader's decisions
// never depend on the tag text limit, except the tag name's own length). A
// failed scan leaves "shadows" in the instance: configurations at stream
// positions that are known to reach the end without closing. A later scan
// that meets a shadow in the same or a weaker state at the same position
// fails too, without reading further. Two shadows are facts about what the
// rest of the input lacks: no ">" at all (which dooms every construct) and
// no "]" (which dooms a declaration inside brackets). Every construct keeps
// its ">"; only a declaration's bracket depth is capped, to keep the state
// small.
// ---------------------------------------------------------------------------

enum MarkupKind : uint8_t {
  kMarkupText,  // the "<" starts nothing
  kMarkupStartTag,
  kMarkupEndTag,
  kMarkupPi,
  kMarkupLiteralBang,  // "<!--" in the literal modes: the token is "<!--" alone
  kMarkupComment,
  kMarkupDeclaration,
};

enum ScanSub : uint8_t {
  kSubTerm,            // the construct has ended (after its ">")
  kSubTagName,         // reading the tag name
  kSubEndSlash,        // the "/" of an end tag
  kSubAfterName,       // blanks after the tag name
  kSubAttr,            // where an attribute name may start
  kSubAttrName,        // inside an attribute name
  kSubAfterEmptyName,  // blanks after an empty attribute name
  kSubAfterAttrName,   // blanks after an attribute name
  kSubAfterEq,         // blanks after "="
  kSubValue,           // inside an unquoted value
  kSubQuoted,          // inside a quoted value
  kSubAfterValue,      // blanks after a value
  kSubUntilGt,         // everything up to the next ">"
  kSubBang1,           // the "!--" of a comment
  kSubBang2,
  kSubBang3,
  kSubComment,         // comment body, before its first "--"
  kSubCommentDash,     // a "-" of the comment body was read
  kSubDecl,            // declaration, outside quotes
  kSubDeclQuoted,      // declaration, inside quotes
  kSubNoClose,         // shadows only: no "]" follows, so no bracket closes
};

constexpr uint32_t kLiteralCommentModes = kModeListing | kModeXmp | kModePlaintext | kModeTitle;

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

ScanShadow InitialScan(MarkupKind kind, uint16_t textLen, uint16_t limit, uint32_t pos, Proc *proc) {
  ScanShadow st{};
  st.pos = pos;
  st.charset = proc->save.charset;
  st.utf16Order = proc->utf16Order;
  st.nameLen = textLen;
  st.limit = limit;
  switch (kind) {
    case kMarkupStartTag: st.sub = kSubTagName; break;
    case kMarkupEndTag: st.sub = kSubEndSlash; break;
    case kMarkupPi: st.sub = kSubUntilGt; break;
    case kMarkupComment: st.sub = kSubBang1; break;
    case kMarkupDeclaration: st.sub = kSubDecl; break;
    default: st.sub = kSubTerm; break;  // nothing to scan
  }
  return st;
}

// One character of the construct, exactly as the readers above treat it.
inline __attribute__((always_inline)) void ScanStep(ScanShadow *st, uint16_t c) {
  const bool blank = HasClass(c, kClsBlank);
  for (;;) {
    switch (st->sub) {
      case kSubTagName:
        if (st->nameLen < st->limit && HasClass(c, kClsTagName)) {
          ++st->nameLen;
          return;
        }
        st->sub = kSubAfterName;
        continue;
      case kSubEndSlash:
        if (st->nameLen < st->limit) ++st->nameLen;
        st->sub = kSubTagName;
        return;
      case kSubAfterName:
        if (blank) return;
        st->sub = (c == '>' || c == '/') ? kSubUntilGt : kSubAttr;
        continue;
      case kSubAttr:
        if (c == '>') {
          st->sub = kSubTerm;
          return;
        }
        st->sub = HasClass(c, kClsAttrNameStop) ? kSubAfterEmptyName : kSubAttrName;
        if (st->sub == kSubAfterEmptyName) continue;
        return;
      case kSubAttrName:
        if (!HasClass(c, kClsAttrNameStop)) return;
        st->sub = kSubAfterAttrName;
        continue;
      case kSubAfterEmptyName:
      case kSubAfterAttrName:
        if (blank) return;
        if (c == '=') {
          st->sub = kSubAfterEq;
          return;
        }
        if (c == '"') {
          st->sub = kSubAttr;
          return;
        }
        st->sub = st->sub == kSubAfterEmptyName ? kSubUntilGt : kSubAttr;
        continue;
      case kSubAfterEq:
        if (blank) return;
        if (IsQuote(c)) {
          st->sub = kSubQuoted;
          st->quote = uint8_t(c);
          return;
        }
        if (c == '>') {
          st->sub = kSubTerm;
          return;
        }
        st->sub = kSubValue;
        return;
      case kSubValue:
        if (c == '>') st->sub = kSubTerm;
        else if (blank) st->sub = kSubAfterValue;
        return;
      case kSubQuoted:
        if (c == st->quote) {
          st->sub = kSubAfterValue;
          st->quote = 0;
        }
        return;
      case kSubAfterValue:
        if (blank) return;
        st->sub = kSubAttr;
        continue;
      case kSubUntilGt:
        if (c == '>') st->sub = kSubTerm;
        return;
      case kSubBang1: st->sub = kSubBang2; return;
      case kSubBang2: st->sub = kSubBang3; return;
      case kSubBang3: st->sub = kSubComment; return;
      case kSubComment:
        if (c == '-') st->sub = kSubCommentDash;
        return;
      case kSubCommentDash:
        st->sub = c == '-' ? kSubUntilGt : kSubComment;
        return;
      case kSubDecl:
        if (IsQuote(c)) {
          if (st->flag) {
            st->sub = kSubDeclQuoted;
            st->quote = uint8_t(c);
          }
          st->flag = 0;
          return;
        }
        if (c == '[') st->depth = NextDeclarationDepth(st->depth);
        else if (c == ']' && st->depth > 0) --st->depth;
        else if (c == '>' && st->depth == 0) {
          st->sub = kSubTerm;
          return;
        }
        st->flag = HasClass(uint8_t(c), kClsBlankOrEq);
        return;
      case kSubDeclQuoted:
        if (c == st->quote) {
          st->sub = kSubDecl;
          st->quote = 0;
          st->flag = 0;
        }
        return;
      default:
        return;
    }
  }
}

// A doomed configuration `shadow` at the same position dooms `st`: the same
// state, or a declaration with at least as many brackets to close, or any
// state at all when no ">" follows.
bool Dominates(const ScanShadow &shadow, const ScanShadow &st) {
  if (shadow.sub == kSubUntilGt) return true;
  if (shadow.sub == kSubNoClose) return (st.sub == kSubDecl || st.sub == kSubDeclQuoted) && st.depth > 0;
  if (shadow.sub != st.sub || shadow.quote != st.quote) return false;
  switch (shadow.sub) {
    case kSubTagName:
    case kSubEndSlash: return shadow.nameLen == st.nameLen && shadow.limit == st.limit;
    case kSubDecl: return shadow.flag == st.flag && st.depth >= shadow.depth;
    case kSubDeclQuoted: return st.depth >= shadow.depth;
    default: return true;
  }
}

bool SameDecoding(const ScanShadow &a, const ScanShadow &b) {
  return a.charset == b.charset && a.utf16Order == b.utf16Order;
}

// Decodings in which a ">" byte is a ">" character wherever decoding starts
// (single-byte sets and UTF-8): there "no > from here on" holds for every
// later position too, and such a shadow never has to be moved.
bool GtAnywhere(const ScanShadow &sh) {
  return !sh.utf16Order && (!(sh.charset & 0x6000) || sh.charset == kCharsetUtf8);
}

// Such facts about what is missing from the rest of the input ("no >", "no
// ]") stay where they were found and hold for every later position.
bool IsFixedFact(const ScanShadow &sh) {
  return (sh.sub == kSubUntilGt || sh.sub == kSubNoClose) && GtAnywhere(sh);
}

ScanMemo &ScanMemoOf(Proc *proc) {
  ScanMemo &m = proc->scanMemo;
  if (m.stream != proc->stream) {
    m = ScanMemo{};
    m.stream = proc->stream;
  }
  return m;
}

void RemoveShadow(ScanMemo &m, int i) {
  m.shadows[i] = m.shadows[--m.count];
  if (m.next >= m.count) m.next = 0;
}

void AddShadow(ScanMemo &m, const ScanShadow &sh) {
  for (int i = 0; i < m.count; ++i) {
    const ScanShadow &o = m.shadows[i];
    if (o.pos != sh.pos || !SameDecoding(o, sh)) continue;
    if (Dominates(o, sh)) return;
    if (Dominates(sh, o)) RemoveShadow(m, i--);
  }
  if (m.count < kScanShadowCount) {
    m.shadows[m.count++] = sh;
  } else {
    m.shadows[m.next] = sh;
    m.next = uint8_t((m.next + 1) % kScanShadowCount);
  }
}

// Takes the next character for the scanner: an ASCII byte straight from the
// buffer where bytes are characters, otherwise through the decoder. Returns
// false at the end of the input (InputFlags is then set).
inline __attribute__((always_inline)) bool ScanTake(Proc *proc, bool bytes, uint16_t *c, uint32_t *pos) {
  StreamRecord *s = proc->stream;
  if (bytes && s->remaining > 0 && *s->next < 0x80) {
    *c = *s->next++;
    --s->remaining;
    ++*pos;
    return true;
  }
  *c = TakeUnit(proc);
  if (proc->inputFlags) return false;
  *pos = Tell(s);
  return true;
}

// Moves the shadows of this decoding that lie behind `target` up to it (they
// stay doomed), and drops those that another one at the same place dooms.
void BringShadowsForward(ScanMemo &m, const ScanShadow &like, uint32_t target, Proc *proc) {
  StreamRecord *s = proc->stream;
  const bool bytes = ByteDecoding(proc);
  for (int i = 0; i < m.count; ++i) {
    ScanShadow sh = m.shadows[i];
    if (!SameDecoding(sh, like) || sh.pos >= target || IsFixedFact(sh)) continue;
    SeekTo(s, sh.pos);
    bool lost = false;
    uint16_t c;
    while (sh.pos < target && !lost) {
      if (bytes && s->remaining > 0 && *s->next < 0x80) {
        // A run of ASCII bytes, stepped straight from the buffer.
        const uint8_t *p = s->next;
        const uint8_t *end = p + std::min(uint32_t(s->remaining), target - sh.pos);
        for (; p < end && *p < 0x80; ++p) {
          ScanStep(&sh, *p);
          if (sh.sub == kSubTerm) {
            lost = true;  // cannot happen to a true shadow
            break;
          }
        }
        const uint32_t taken = uint32_t(p - s->next);
        s->next = p;
        s->remaining = int16_t(s->remaining - taken);
        sh.pos += taken;
        continue;
      }
      if (!ScanTake(proc, bytes, &c, &sh.pos)) break;
      ScanStep(&sh, c);
      lost = sh.sub == kSubTerm;  // cannot happen to a true shadow
    }
    lost = lost || proc->inputFlags;
    proc->inputFlags = 0;
    if (lost) RemoveShadow(m, i--);
    else m.shadows[i] = sh;
  }
  for (int i = 0; i < m.count; ++i)
    for (int j = 0; j < m.count; ++j)
      if (i != j && m.shadows[i].pos == m.shadows[j].pos && SameDecoding(m.shadows[i], m.shadows[j]) &&
          Dominates(m.shadows[i], m.shadows[j])) {
        RemoveShadow(m, j);
        if (i >= m.count) break;
        j = -1;
      }
}

enum ScanOutcome : uint8_t { kScanUnknown, kScanFails, kScanSucceeds };

// A scan from `start` reached the end: it becomes a shadow, with the facts
// of what the rest of the input lacks.
void RecordFailure(ScanMemo &m, const ScanShadow &start, uint32_t afterLastGt, bool opened,
                   uint32_t afterLastClose) {
  if (m.count == 0 || start.pos < m.regionStart) m.regionStart = start.pos;
  ScanShadow fact = start;
  fact.sub = kSubUntilGt;
  fact.pos = afterLastGt;
  AddShadow(m, fact);
  if (opened) {
    fact.sub = kSubNoClose;
    fact.pos = afterLastClose;
    AddShadow(m, fact);
  }
  if (afterLastGt != start.pos) AddShadow(m, start);
}

// The first characters of a scan are read beside the fixed facts alone:
// most scans in a failed stretch are doomed (or done) that soon, and the
// moving shadows need not be brought up to them.
constexpr int kStepsBeforeShadows = 4;

// A scan doomed later than this leaves its start as a shadow. Scans doomed
// sooner cost little and would only crowd the pool.
constexpr int kStepsWorthRemembering = 64;

// Runs the scanner from `start` beside the shadows. Ends early when a shadow
// dooms it; reaching the end of the input is a new fact, which is kept. The
// fixed facts reduce to two positions: from `gtFrom` on no ">" follows, from
// `closeFrom` on no "]".
ScanOutcome RunScan(const ScanShadow &start, bool learning, Proc *proc) {
  StreamRecord *s = proc->stream;
  ScanMemo &m = ScanMemoOf(proc);
  ScanShadow beside[kScanShadowCount];
  int index[kScanShadowCount];
  int n = 0;
  bool moving = false, facts = false;
  uint32_t gtFrom = UINT32_MAX, closeFrom = UINT32_MAX;
  for (int i = 0; i < m.count; ++i) {
    const ScanShadow &sh = m.shadows[i];
    if (!SameDecoding(sh, start)) continue;
    if (!IsFixedFact(sh)) {
      moving = true;
      continue;
    }
    facts = true;
    if (sh.sub == kSubUntilGt) {
      if (!learning && sh.pos <= start.pos) return kScanFails;  // no ">" ahead
      if (sh.pos < gtFrom) gtFrom = sh.pos;
    } else if (sh.pos < closeFrom) {
      closeFrom = sh.pos;
    }
  }
  if (!facts && !moving && !learning) return kScanUnknown;

  SeekTo(s, start.pos);
  const bool bytes = ByteDecoding(proc);
  ScanShadow cur = start;
  uint32_t afterLastGt = start.pos, afterLastClose = start.pos;
  bool opened = false, doomed = false, reachedEnd = false;
  int steps = 0;
  for (;; ++steps) {
    const uint32_t x = cur.pos;
    if (moving && steps == kStepsBeforeShadows) {
      // A shadow that dooms the scan earlier still dooms it here.
      BringShadowsForward(m, start, x, proc);
      for (int i = 0; i < m.count; ++i)
        if (SameDecoding(m.shadows[i], start) && !IsFixedFact(m.shadows[i]) && m.shadows[i].pos >= x &&
            n < kScanShadowCount) {
          beside[n] = m.shadows[i];
          index[n++] = i;
        }
      moving = false;
      SeekTo(s, x);
    }
    doomed = x >= gtFrom ||
             (x >= closeFrom && (cur.sub == kSubDecl || cur.sub == kSubDeclQuoted) && cur.depth > 0);
    for (int k = 0; k < n && !doomed; ++k) doomed = beside[k].pos == x && Dominates(beside[k], cur);
    if (doomed) break;
    uint16_t c;
    uint32_t nx = x;
    if (!ScanTake(proc, bytes, &c, &nx)) {
      reachedEnd = true;
      break;
    }
    ScanStep(&cur, c);
    cur.pos = nx;
    for (int k = 0; k < n; ++k)
      if (beside[k].pos == x) {
        ScanStep(&beside[k], c);
        beside[k].pos = nx;
      }
    if (c == '>') afterLastGt = nx;
    else if (c == ']') afterLastClose = nx;
    else if (c == '[') opened = true;
    if (cur.sub == kSubTerm) break;
  }
  proc->inputFlags = 0;
  SeekTo(s, start.pos);

  if (reachedEnd) {
    // The shadows stay where they were: the run above took them to the end.
    RecordFailure(m, start, afterLastGt, opened, afterLastClose);
    return kScanFails;
  }
  for (int k = 0; k < n; ++k) m.shadows[index[k]] = beside[k];
  if (n > 0)
    for (int i = m.count - 1; i >= 0; --i)
      if (m.shadows[i].sub == kSubTerm) RemoveShadow(m, i);  // cannot happen to a true shadow
  if (!doomed) return kScanSucceeds;
  if (start.pos < m.regionStart) m.regionStart = start.pos;
  // Doomed by what lies far ahead, the start is as much a failed scan as one
  // that read to the end: a later scan that meets it stops there instead of
  // reading the same stretch again.
  if (steps > kStepsWorthRemembering) AddShadow(m, start);
  return kScanFails;
}

// Before the reader scans: what the shadows already tell about this scan.
ScanOutcome PredictScan(const ScanShadow &start, Proc *proc) {
  if (start.sub == kSubTerm) return kScanUnknown;
  const ScanMemo &m = ScanMemoOf(proc);
  if (m.count == 0 || start.pos < m.regionStart) return kScanUnknown;
  return RunScan(start, false, proc);
}

// After the reader found the end of the input inside the construct. Where
// ">" and "]" are bytes of their own, the facts come from the bytes alone.
void LearnScanFailure(const ScanShadow &start, Proc *proc) {
  if (start.sub == kSubTerm) return;
  if (!GtAnywhere(start)) {
    RunScan(start, true, proc);
    return;
  }
  StreamRecord *s = proc->stream;
  SeekTo(s, start.pos);
  uint32_t afterLastGt = start.pos, afterLastClose = start.pos;
  bool opened = false;
  for (;;) {
    if (s->remaining <= 0) {
      const uint16_t b = GetByte(s);
      if (b == kEndOfData) break;
      SeekTo(s, Tell(s) - 1);  // the buffer holds it now
      continue;
    }
    const uint8_t *p = s->next, *end = s->next + s->remaining;
    for (; p < end; ++p) {
      const uint32_t after = s->bufferStart + uint32_t(p - s->buffer) + 1;
      if (*p == '>') afterLastGt = after;
      else if (*p == ']') afterLastClose = after;
      else if (*p == '[') opened = true;
    }
    s->next = end;
    s->remaining = 0;
  }
  proc->inputFlags = 0;
  SeekTo(s, start.pos);
  RecordFailure(ScanMemoOf(proc), start, afterLastGt, opened, afterLastClose);
}

#ifdef HF_SCAN_SELF_CHECK
// The self-check reads each construct again from its start, without the
// shadows: on a long unterminated stretch that alone is quadratic, and would
// hide the reader's own time from a fuzzer looking for slow inputs. Per
// stream it reads at most an allowance plus a few characters per byte of the
// input reached; past that, constructs go unchecked.
struct SelfCheckBudget {
  const StreamRecord *stream;
  uint64_t spent;
  uint32_t farthest;
};
SelfCheckBudget selfCheck;
constexpr uint64_t kSelfCheckAllowance = uint64_t(1) << 20;
constexpr uint64_t kSelfCheckPerByte = 16;
#endif

// Self-check of the fuzz build: the scanner alone must agree with the reader
// (and with every prediction) on whether and where the construct ends.
void CheckScanPrediction(const ScanShadow &start, bool closed, uint32_t end, Proc *proc) {
#ifdef HF_SCAN_SELF_CHECK
  if (start.sub == kSubTerm) return;
  StreamRecord *s = proc->stream;
  const uint32_t here = Tell(s);
  if (selfCheck.stream != s) selfCheck = SelfCheckBudget{s, 0, 0};
  selfCheck.farthest = std::max(selfCheck.farthest, here);
  const uint64_t budget = kSelfCheckAllowance + kSelfCheckPerByte * selfCheck.farthest;
  const uint16_t flags = proc->inputFlags;
  proc->inputFlags = 0;
  SeekTo(s, start.pos);
  ScanShadow cur = start;
  bool truth = false, decided = true;
  for (;;) {
    if (++selfCheck.spent > budget) {
      decided = false;
      break;
    }
    const uint16_t c = TakeUnit(proc);
    if (proc->inputFlags) break;
    ScanStep(&cur, c);
    if (cur.sub == kSubTerm) {
      truth = true;
      break;
    }
  }
  const uint32_t truthEnd = Tell(s);
  proc->inputFlags = flags;
  SeekTo(s, here);
  if (decided && (truth != closed || (closed && truthEnd != end))) std::abort();
#else
  (void)start, (void)closed, (void)end, (void)proc;
#endif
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

void ReadTag(TokenRecord *token, TextBuf *b, Proc *proc) {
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
  const ScanShadow start = InitialScan(kind, b->len, b->limit, afterLt, proc);
  const ScanOutcome known = PredictScan(start, proc);
  if (known == kScanFails) {
    CheckScanPrediction(start, false, 0, proc);
    Recover(token, b, afterLt, proc);
    return;
  }
  switch (kind) {
    case kMarkupStartTag:
      token->tag = ReadTagRest(b, proc);
      token->flags = kTokStart;
      break;
    case kMarkupEndTag:
      Append(b, TakeUnit(proc));  // "/"
      token->tag = ReadTagRest(b, proc);
      token->flags = kTokEnd;
      break;
    case kMarkupPi:
      ReadUntil(b, kClsGt, true, proc);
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
  CheckScanPrediction(start, !failed, Tell(proc->stream), proc);
  if (failed) {
    Recover(token, b, afterLt, proc);
    if (known == kScanUnknown) LearnScanFailure(start, proc);
  }
}

void ClearTagText(char *buffer, uint16_t size) {
  if (!buffer[0]) return;
  if (size > 1 && !buffer[1]) buffer[0] = 0;  // a one-character text, the usual "<" or "&"
  else std::memset(buffer, 0, strnlen(buffer, size));
}

bool IsLookAheadBlank(uint16_t c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

// Tags whose handling can change how the bytes after them are cut into
// tokens (the literal modes and the character set).
bool ChangesTokenizing(uint8_t tag) {
  return tag == kTagListing || tag == kTagXmp || tag == kTagPlaintext || tag == kTagTitle || tag == kTagBody ||
         tag == kTagMeta;
}

}  // namespace

void DropSince(TextBuf *b, uint16_t start) {
  if (b->len > start) std::memset(b->data + start, 0, b->len - start);
  b->len = start;
  b->data[start] = 0;
}

uint16_t ReadName(TextBuf *b, uint16_t nameClass, Proc *proc) {
  StreamRecord *s = proc->stream;
  const uint16_t start = b->len;
  const bool bytes = ByteDecoding(proc);
  uint32_t before = Tell(s);
  for (;;) {
    if (proc->inputFlags) break;
    if (bytes) {
      while (s->remaining > 0 && *s->next < 0x80 && b->len < b->limit && (kCharClasses.v[*s->next] & nameClass)) {
        Append(b, *s->next);
        ++s->next, --s->remaining;
      }
      // An ASCII byte in the buffer ended the name: it is simply not taken.
      if (s->remaining > 0 && *s->next < 0x80) {
        before = Tell(s);
        break;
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

uint16_t NextToken(TokenRecord *token, char *buffer, uint16_t size, Proc *proc) {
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
    TextBuf b{buffer, 0, size, 0, false};
    ReadTag(token, &b, proc);
    return '<';
  }
  token->flags = kTokChar;
  return c;
}

uint16_t GetAttribute(uint16_t id, char *buffer, uint16_t size, Proc *proc) {
  if (size == 0) return 0;
  buffer[0] = 0;
  const uint16_t count = proc->attributeCount < kMaxAttributes ? proc->attributeCount : kMaxAttributes;
  const AttributeEntry *entry = nullptr;
  for (uint16_t i = 0; i < count && !entry; ++i)
    if (proc->attributes[i].id == id && proc->attributes[i].valuePos != 0) entry = &proc->attributes[i];
  if (!entry) return 0;
  // The value is read again where the tag had it, whatever state the read
  // call is in (a stop may already be requested), and everything is put back.
  StreamRecord *s = proc->stream;
  const uint16_t flags = proc->inputFlags;
  const uint32_t here = Tell(s);
  proc->inputFlags = 0;
  SeekTo(s, entry->valuePos);
  TextBuf b{buffer, 0, uint16_t(size - 1), 0, false};
  ReadAttributeValue(&b, false, proc);
  SeekTo(s, here);
  proc->inputFlags = flags;
  buffer[b.len] = 0;
  return 1;
}

uint16_t HasAttribute(uint16_t id, Proc *proc) {
  const uint16_t count = proc->attributeCount < kMaxAttributes ? proc->attributeCount : kMaxAttributes;
  for (uint16_t i = 0; i < count; ++i)
    if (proc->attributes[i].id == id) return 1;
  return 0;
}

uint16_t HasTextBeforeTableTag(Proc *proc) {
  if (proc->inputFlags) return 0;
  StreamRecord *s = proc->stream;
  const uint32_t start = Tell(s);
  ScanMemo &memo = ScanMemoOf(proc);
  const uint32_t modes = proc->save.modeFlags & kLiteralCommentModes;
  // Called again for a later token of the same passed-over stretch, the
  // look-ahead would read the same tokens to the same deciding one.
  if (memo.lookValid && memo.lookCharset == proc->save.charset && memo.lookModes == modes &&
      memo.lookFrom <= start && start <= memo.lookTo)
    return memo.lookAnswer;

  // The caller's tag keeps its attribute entries.
  AttributeEntry saved[kMaxAttributes];
  std::memcpy(saved, proc->attributes, sizeof saved);
  const uint16_t savedCount = proc->attributeCount;

  char local[kScratchSize];
  char *text = proc->attrBuffer ? reinterpret_cast<char *>(proc->attrBuffer) : local;
  if (!proc->attrBuffer) local[0] = 0;
  uint16_t result = 0;
  bool memoable = true;
  uint32_t decidedAt = start;
  for (;;) {
    decidedAt = Tell(s);
    TokenRecord token{};
    const uint16_t c = NextToken(&token, text, kBufferLimit, proc);
    if (proc->inputFlags) break;
    if (token.flags & (kTokChar | kTokRef)) {
      if (!IsLookAheadBlank(c)) {
        result = 1;
        break;
      }
    } else if (token.flags & (kTokStart | kTokEnd)) {
      if (token.tag == kTagTable || token.tag == kTagTd || token.tag == kTagTr) break;
      if (ChangesTokenizing(token.tag)) memoable = false;
    }
  }
  SeekTo(s, start);
  // The look-ahead leaves no trace: the end of the input it may have met
  // lies ahead of the reading position.
  proc->inputFlags = 0;
  std::memcpy(proc->attributes, saved, sizeof saved);
  proc->attributeCount = savedCount;

  memo.lookValid = memoable;
  memo.lookFrom = start;
  memo.lookTo = decidedAt;
  memo.lookModes = modes;
  memo.lookCharset = proc->save.charset;
  memo.lookAnswer = result;
  return result;
}

}  // namespace hf
