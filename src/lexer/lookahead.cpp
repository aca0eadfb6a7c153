// The look-ahead for text before a table tag: reads tokens ahead of the
// reading position without consuming them, and remembers its last answer for
// the stretch of tokens it passed over, so that a run of paragraph ends in a
// table cell does not read the same stretch again for each of them.
//
// The look-ahead reads under the character set and literal modes in force
// when it is called; the reader, passing over the same stretch later, handles
// its tags, and a tag may change either. A later call may reuse the answer
// where the reader's tokens up to it were the look-ahead's and, from there
// on, would be the look-ahead's in the reader's state. The literal modes
// read only "<!--" at the start of a token differently; the character set
// only non-ASCII bytes (in UTF-16 nothing). Beyond the first place that may
// read differently, the answer still holds where the reader, in the
// look-ahead's state, starts a token that the look-ahead started too: the
// positions of those starts are kept beside the answer.
#include "lexer/token.h"

#include <algorithm>
#include <cstring>

#include "frame/arrays.h"
#include "input/decode_inline.h"
#include "lexer/scan.h"
#include "lexer/vocab.h"

namespace hf {
namespace {

// What the remembered answer holds for (ScanMemo::lookValid).
enum LookMemo : uint8_t {
  kLookNone = 0,
  // A start from lookFrom to lookTo under lookCharset and lookModes: up to
  // there no tag met reads differently in another state.
  kLookSameState = 1,
  // A start from lookFrom to lookTo in whatever state the reader is: the
  // whole stretch reads alike in every state its tags may lead to.
  kLookAnyState = 2,
};

bool IsLookAheadBlank(uint16_t c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

// Tags whose handling can change the literal modes, which decide how "<!--"
// is read.
bool ChangesModes(uint8_t tag) {
  return tag == kTagListing || tag == kTagXmp || tag == kTagPlaintext || tag == kTagTitle || tag == kTagBody;
}

// A shift returns to the base set at the next text character or line end:
// a change of the character set that no tag makes.
constexpr uint16_t kParaShifts = kParaSingleShift | kParaLineShift;

// Whether the token that starts at `at` (a "<") starts with "<!--". Leaves
// the stream where it was.
bool StartsWithCommentOpen(uint32_t at, Proc *proc) {
  StreamRecord *s = proc->stream;
  const uint32_t here = Tell(s);
  SeekTo(s, at);
  bool open = true;
  for (const char *p = "<!--"; *p && open; ++p) open = DecodeCharInline(proc) == uint16_t(*p);
  proc->inputFlags = 0;
  SeekTo(s, here);
  return open;
}

// The position of the first byte from `from` to `to` that is not ASCII, or
// UINT32_MAX. Leaves the stream anywhere.
uint32_t FirstNonAscii(StreamRecord *s, uint32_t from, uint32_t to) {
  SeekTo(s, from);
  for (uint32_t pos = from; pos < to; ++pos) {
    const uint16_t b = GetByte(s);
    if (b == kEndOfData) break;
    if (b >= 0x80) return pos;
  }
  return UINT32_MAX;
}

// The token starts of the look-ahead's reading, from lookFrom on.
bool IsLookStart(const ScanMemo &memo, uint32_t pos) {
  const uint32_t i = pos - memo.lookFrom;
  return i < kLookStartBits && (memo.lookStarts[i / 64] >> (i % 64) & 1);
}
void MarkLookStart(ScanMemo &memo, uint32_t pos) {
  const uint32_t i = pos - memo.lookFrom;
  if (i >= kLookStartBits) return;
  memo.lookStarts[i / 64] |= uint64_t(1) << (i % 64);
  memo.lookStartWords = std::max(memo.lookStartWords, i / 64 + 1);
}
// Only the words the last reading set: a short reading clears little.
void ClearLookStarts(ScanMemo &memo) {
  std::memset(memo.lookStarts, 0, memo.lookStartWords * sizeof memo.lookStarts[0]);
  memo.lookStartWords = 0;
}

}  // namespace

uint16_t HasTextBeforeTableTag(Proc *proc) {
  if (proc->inputFlags) return 0;
  StreamRecord *s = proc->stream;
  const uint32_t start = Tell(s);
  ScanMemo &memo = ScanMemoOf(proc);
  const uint32_t modes = proc->save.modeFlags & kLiteralCommentModes;
  const uint16_t charset = proc->save.charset;
  // Called again for a later token of the same passed-over stretch, the
  // look-ahead would read the same tokens to the same deciding one.
  if (memo.lookValid != kLookNone && memo.lookFrom <= start) {
    const bool sameState = memo.lookCharset == charset && memo.lookModes == modes;
    if (start <= memo.lookTo && (sameState || memo.lookValid == kLookAnyState)) return memo.lookAnswer;
    // Further on the reader may have read other tokens; but where it starts
    // a token that the look-ahead started too, in the state the look-ahead
    // read in, the same tokens follow to the same deciding one.
    if (sameState && start <= memo.lookDecided && IsLookStart(memo, start)) return memo.lookAnswer;
  }

  // The caller's tag keeps its attribute entries.
  AttributeEntry saved[kMaxAttributes];
  std::memcpy(saved, proc->attributes, sizeof saved);
  const uint16_t savedCount = proc->attributeCount;

  char local[kScratchSize];
  char *text = proc->attrBuffer ? reinterpret_cast<char *>(proc->attrBuffer) : local;
  if (!proc->attrBuffer) local[0] = 0;
  uint16_t result = 0;
  uint32_t decidedAt = start;
  // Starts of the first tag that may change the literal modes, of the first
  // that may change the character set, and of the first token after the
  // former that starts with "<!--".
  uint32_t firstModeTag = UINT32_MAX, firstCharsetTag = UINT32_MAX, commentAfterModeTag = UINT32_MAX;
  ClearLookStarts(memo);
  memo.lookValid = kLookNone;
  memo.lookFrom = start;
  for (;;) {
    decidedAt = Tell(s);
    MarkLookStart(memo, decidedAt);
    TokenRecord token{};
    const uint16_t c = NextToken(&token, text, kBufferLimit, proc);
    if (proc->inputFlags) break;
    if (c == '<' && firstModeTag != UINT32_MAX && commentAfterModeTag == UINT32_MAX &&
        StartsWithCommentOpen(decidedAt, proc))
      commentAfterModeTag = decidedAt;
    if (token.flags & (kTokChar | kTokRef)) {
      if (!IsLookAheadBlank(c)) {
        result = 1;
        break;
      }
    } else if (token.flags & (kTokStart | kTokEnd)) {
      if (token.tag == kTagTable || token.tag == kTagTd || token.tag == kTagTr) break;
      if (ChangesModes(token.tag) && firstModeTag == UINT32_MAX) firstModeTag = decidedAt;
      if (token.tag == kTagMeta && firstCharsetTag == UINT32_MAX) firstCharsetTag = decidedAt;
    }
  }
  // The look-ahead leaves no trace: the end of the input it may have met
  // lies ahead of the reading position.
  proc->inputFlags = 0;
  std::memcpy(proc->attributes, saved, sizeof saved);
  proc->attributeCount = savedCount;

  // Where the stretch starts to read differently in a state its tags may lead
  // to: at "<!--" after a tag that may change the modes; after a tag that may
  // change the character set, at the first non-ASCII byte (in JIS pairs,
  // which no tag selects, at once; in UTF-16, which keeps its units, never).
  // Up to there the reader reads what the look-ahead read whatever its tags
  // did. A shift pending now may return the reader to its base set at any
  // blank: then only the stretch before the first such tag is known.
  const uint32_t firstChange = std::min(firstModeTag, firstCharsetTag);
  uint32_t differs = commentAfterModeTag;
  if (firstCharsetTag != UINT32_MAX && !proc->utf16Order)
    differs = std::min(differs, charset == kCharsetJisPair ? firstCharsetTag
                                                            : FirstNonAscii(s, firstCharsetTag, decidedAt));
  if (proc->save.paraFlags & kParaShifts) differs = std::min(differs, firstChange);
  proc->inputFlags = 0;
  SeekTo(s, start);
  const bool anyState = firstChange != UINT32_MAX && differs == UINT32_MAX;
  memo.lookValid = anyState ? kLookAnyState : kLookSameState;
  memo.lookTo = std::min(decidedAt, differs);
  memo.lookDecided = decidedAt;
  memo.lookModes = modes;
  memo.lookCharset = charset;
  memo.lookAnswer = result;
  return result;
}

}  // namespace hf
