// The look-ahead for text before a table tag: reads tokens ahead of the
// reading position without consuming them, and remembers its last answer for
// the stretch of tokens it passed over, so that a run of paragraph ends in a
// table cell does not read the same stretch again for each of them.
#include "lexer/token.h"

#include <cstring>

#include "frame/arrays.h"
#include "input/decode_inline.h"
#include "lexer/scan.h"
#include "lexer/vocab.h"

namespace hf {
namespace {

bool IsLookAheadBlank(uint16_t c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

// Tags whose handling can change how the bytes after them are cut into
// tokens (the literal modes and the character set).
bool ChangesTokenizing(uint8_t tag) {
  return tag == kTagListing || tag == kTagXmp || tag == kTagPlaintext || tag == kTagTitle || tag == kTagBody ||
         tag == kTagMeta;
}

}  // namespace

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
