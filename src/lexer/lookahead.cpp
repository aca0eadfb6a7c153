// The look-ahead for text before a table tag: reads tokens ahead of the
// reading position without consuming them, and remembers its last answer for
// the stretch of tokens it passed over, so that a run of paragraph ends in a
// table cell does not read the same stretch again for each of them.
//
// The look-ahead reads under the character set and literal modes in force
// when it is called; the reader, passing over the same stretch later, handles
// its tags, and a tag may change either. A later call may reuse the answer
// only where the reader's tokens are the look-ahead's: where nothing could
// have changed the state, or where the stretch reads the same in every state.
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
  // A start from lookFrom to lookTo under lookCharset and lookModes: the
  // stretch holds no tag that could change them.
  kLookSameState = 1,
  // A start from lookFrom to lookTo in any state: the stretch is ASCII
  // without "<!--", which every decoding but UTF-16 and JIS pairs reads
  // alike and the literal modes do not touch.
  kLookAnyState = 2,
};

bool IsLookAheadBlank(uint16_t c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

// Tags whose handling can change how the bytes after them are cut into
// tokens (the literal modes and the character set).
bool ChangesTokenizing(uint8_t tag) {
  return tag == kTagListing || tag == kTagXmp || tag == kTagPlaintext || tag == kTagTitle || tag == kTagBody ||
         tag == kTagMeta;
}

// A shift returns to the base set at the next text character or line end:
// a change of state that no tag makes.
constexpr uint16_t kParaShifts = kParaSingleShift | kParaLineShift;

// Whether the bytes from `from` to `to` are all ASCII and hold no "<!--"
// (one that starts just before `to` counts too). Leaves the stream anywhere.
bool AsciiWithoutComment(StreamRecord *s, uint32_t from, uint32_t to) {
  constexpr uint32_t kCommentOpen = uint32_t('<') << 24 | uint32_t('!') << 16 | uint32_t('-') << 8 | '-';
  constexpr uint32_t kPatternTail = 3;  // bytes of "<!--" after its "<"
  SeekTo(s, from);
  uint32_t last4 = 0;
  for (uint32_t pos = from; pos < to + kPatternTail; ++pos) {
    const uint16_t b = GetByte(s);
    if (b == kEndOfData) break;
    if (b >= 0x80 && pos < to) return false;
    last4 = last4 << 8 | b;
    if (last4 == kCommentOpen) return false;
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
    if (memo.lookValid == kLookAnyState && charset != kCharsetJisPair) return memo.lookAnswer;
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
  uint32_t firstChange = UINT32_MAX;  // start of the first tag that may change the state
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
      if (ChangesTokenizing(token.tag) && firstChange == UINT32_MAX) firstChange = decidedAt;
    }
  }
  // The look-ahead leaves no trace: the end of the input it may have met
  // lies ahead of the reading position.
  proc->inputFlags = 0;
  std::memcpy(proc->attributes, saved, sizeof saved);
  proc->attributeCount = savedCount;

  // Past a tag that may change the state, the answer still holds for every
  // start of a stretch that every state reads alike: plain ASCII, read
  // neither as UTF-16 nor in JIS pairs, with no shift pending that could
  // return the reader to another set on the way. Otherwise it holds up to
  // that tag.
  const bool changes = firstChange != UINT32_MAX;
  const bool anyState = changes && !proc->utf16Order && charset != kCharsetJisPair &&
                        !(proc->save.paraFlags & kParaShifts) && AsciiWithoutComment(s, start, decidedAt);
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
