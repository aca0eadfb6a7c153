// The markup scanner and its memory of failed scans.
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
#include "lexer/scan.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "frame/check.h"
#include "input/decode.h"
#include "input/decode_inline.h"
#include "input/stream.h"
#include "lexer/chars.h"

namespace hf {
namespace {

// One character of the construct, exactly as the readers of token.cpp treat
// it. The tag grammar is written twice, here and in those readers (each case
// group below names its reader, and each reader names its cases here): the
// two change together, and the fuzz build's self-check compares them.
inline __attribute__((always_inline)) void ScanStep(ScanShadow *st, uint16_t c) {
  const bool blank = HasClass(c, kClsBlank);
  for (;;) {
    switch (st->sub) {
      // The tag name and what follows it: ReadTagRest (an end tag's "/" is
      // appended by ReadTag before it).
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
      // Attribute names: ReadAttributes.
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
      // Values: ReadAttributeValue and ReadQuotedValue (references inside a
      // value never take a quote, blank or ">", so they need no state here).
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
      // Everything up to ">": ReadUntil with kClsGt kept, after a tag's
      // attributes, in a processing instruction and at a comment's end.
      case kSubUntilGt:
        if (c == '>') st->sub = kSubTerm;
        return;
      // Comments: ConsumeBang, then ReadComment.
      case kSubBang1: st->sub = kSubBang2; return;
      case kSubBang2: st->sub = kSubBang3; return;
      case kSubBang3: st->sub = kSubComment; return;
      case kSubComment:
        if (c == '-') st->sub = kSubCommentDash;
        return;
      case kSubCommentDash:
        st->sub = c == '-' ? kSubUntilGt : kSubComment;
        return;
      // Declarations: ReadDeclaration.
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
  return !sh.utf16Order && (!(sh.charset & kCharsetMultiByteBits) || sh.charset == kCharsetUtf8);
}

// Such facts about what is missing from the rest of the input ("no >", "no
// ]") stay where they were found and hold for every later position.
bool IsFixedFact(const ScanShadow &sh) {
  return (sh.sub == kSubUntilGt || sh.sub == kSubNoClose) && GtAnywhere(sh);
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
          if (HF_NEVER(sh.sub == kSubTerm)) {  // a true shadow never closes
            lost = true;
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
      lost = HF_NEVER(sh.sub == kSubTerm);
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
          beside[n++] = m.shadows[i];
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

  // The shadows in the memory stay where they were brought, just after the
  // start: the copies that ran beside the scan went past where later scans
  // begin, and a shadow out of step with this scan may be in step with the
  // next one.
  if (reachedEnd) {
    RecordFailure(m, start, afterLastGt, opened, afterLastClose);
    return kScanFails;
  }
  if (!doomed) return kScanSucceeds;
  if (start.pos < m.regionStart) m.regionStart = start.pos;
  // Doomed by what lies far ahead, the start is as much a failed scan as one
  // that read to the end: a later scan that meets it stops there instead of
  // reading the same stretch again.
  if (steps > kStepsWorthRemembering) AddShadow(m, start);
  return kScanFails;
}

}  // namespace

void ResetScanMemo(ScanMemo &m, const StreamRecord *stream) {
  // Words from lookStartWords on are 0 already.
  constexpr uint32_t kWords = kLookStartBits / 64;
  std::memset(m.lookStarts, 0, std::min(m.lookStartWords, kWords) * sizeof m.lookStarts[0]);
  static_assert(offsetof(ScanMemo, lookStarts) + sizeof m.lookStarts == sizeof(ScanMemo));
  std::memset(static_cast<void *>(&m), 0, offsetof(ScanMemo, lookStarts));
  m.stream = stream;
}

ScanMemo &ScanMemoOf(Proc *proc) {
  ScanMemo &m = proc->scanMemo;
  if (m.stream != proc->stream) ResetScanMemo(m, proc->stream);
  return m;
}

ScanOutcome PredictFromMemo(const ScanShadow &start, Proc *proc) {
  if (start.sub == kSubTerm) return kScanUnknown;
  return RunScan(start, false, proc);
}

// Where ">" and "]" are bytes of their own, the facts come from the bytes
// alone.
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
namespace {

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

}  // namespace

void CheckScanPrediction(const ScanShadow &start, bool closed, uint32_t end, Proc *proc) {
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
}
#endif  // HF_SCAN_SELF_CHECK

}  // namespace hf
