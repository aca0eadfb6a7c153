// The look-ahead for text before a table tag: reads tokens ahead of the
// reading position without consuming them, and remembers its last answer for
// the stretch of tokens it passed over, so that a run of paragraph ends in a
// table cell does not read the same stretch again for each of them.
//
// The look-ahead reads under the character set and literal modes in force
// when it is called; the reader, passing over the same stretch later, handles
// its tags, and a tag may change either. A later call may reuse the answer
// only where the reader's tokens are the look-ahead's: where no tag could
// have changed the state, or where every state the tags can lead to reads
// the stretch alike.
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
  // A start from lookFrom to lookTo under lookCharset and lookModes.
  kLookSameState = 1,
  // A start from lookFrom to lookTo in whatever state the reader is.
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

// Whether the bytes from `from` to `to` are all ASCII. Leaves the stream
// anywhere.
bool AllAscii(StreamRecord *s, uint32_t from, uint32_t to) {
  SeekTo(s, from);
  for (uint32_t pos = from; pos < to; ++pos) {
    const uint16_t b = GetByte(s);
    if (b == kEndOfData) break;
    if (b >= 0x80) return false;
  }
  return true;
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
  if (memo.lookFrom <= start && start <= memo.lookTo) {
    if (memo.lookValid == kLookSameState && memo.lookCharset == charset && memo.lookModes == modes)
      return memo.lookAnswer;
    if (memo.lookValid == kLookAnyState) return memo.lookAnswer;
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
  // Starts of the first tag that may change the literal modes and of the
  // first that may change the character set; whether a token after the
  // first read "<!--", which the modes read differently.
  uint32_t firstModeTag = UINT32_MAX, firstCharsetTag = UINT32_MAX;
  bool commentAfterModeTag = false;
  for (;;) {
    decidedAt = Tell(s);
    TokenRecord token{};
    const uint16_t c = NextToken(&token, text, kBufferLimit, proc);
    if (proc->inputFlags) break;
    if (c == '<' && firstModeTag != UINT32_MAX && !commentAfterModeTag)
      commentAfterModeTag = StartsWithCommentOpen(decidedAt, proc);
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

  // Up to the first tag that may change the state, the reader reads in this
  // state. Past it, in any state the tags lead to: what the modes read
  // differently is "<!--" at the start of a token; the character set changes
  // nothing in UTF-16 (which keeps the units), nor in plain ASCII read in
  // any set but JIS pairs (which no tag selects), unless a shift pending now
  // returns the reader to its base set on the way.
  const uint32_t firstChange = std::min(firstModeTag, firstCharsetTag);
  const bool modesAlike = firstModeTag == UINT32_MAX || !commentAfterModeTag;
  const bool charsetsAlike = firstCharsetTag == UINT32_MAX || proc->utf16Order ||
                             (charset != kCharsetJisPair && AllAscii(s, firstCharsetTag, decidedAt));
  const bool anyState = firstChange != UINT32_MAX && modesAlike && charsetsAlike &&
                        !(proc->save.paraFlags & kParaShifts);
  proc->inputFlags = 0;
  SeekTo(s, start);
  memo.lookValid = anyState ? kLookAnyState : kLookSameState;
  memo.lookFrom = start;
  memo.lookTo = anyState ? decidedAt : std::min(decidedAt, firstChange);
  memo.lookModes = modes;
  memo.lookCharset = charset;
  memo.lookAnswer = result;
  return result;
}

}  // namespace hf
