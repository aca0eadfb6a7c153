// The read loop behind VwStreamRead: re-sends the formatting in force, then
// turns tokens into output calls (whitespace, literal and hidden modes,
// references, markup shown as text, id bookmarks, the element stack and the
// dispatcher) until the host asks for a stop, a top-level table begins or the
// input ends; at the end of the input it closes every element.
#include "emit/emit.h"
#include "frame/arrays.h"
#include "frame/so.h"
#include "input/decode.h"
#include "input/stream.h"
#include "lexer/text_run.h"
#include "lexer/token.h"
#include "lexer/vocab.h"
#include "state/levels.h"
#include "state/stack.h"
#include "tables/tables.h"
#include "tags/tags.h"

namespace hf {
namespace {

constexpr uint16_t kEsc = 0x1B;
constexpr uint16_t kShiftOut = 0x0E;
constexpr uint16_t kShiftIn = 0x0F;

// Modes in which tags (but the one ending the mode) are shown as text.
constexpr uint32_t kMarkupAsText = kModeListing | kModeXmp | kModePlaintext | kModeTitle;

bool IsBlank(uint16_t c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

// ESC, SO and SI switch the character set.
bool IsShift(uint16_t c) { return c == kEsc || c == kShiftOut || c == kShiftIn; }

bool DropsText(const Proc *proc) { return (proc->save.modeFlags & kModeDropText) != 0; }

// After a character token produced output: a pending single shift ends.
void AfterEmitted(Proc *proc) {
  if (proc->save.paraFlags & kParaSingleShift) ReturnAfterCharacter(proc);
}

void HandleCharacter(uint16_t c, Proc *proc) {
  if (IsShift(c)) {
    SwitchCodeSet(c, proc);
    return;
  }
  if (DropsText(proc)) return;
  SaveData &s = proc->save;
  if (!(s.modeFlags & kModeLiteralMask)) {
    if (IsBlank(c)) {
      // Runs of blanks, and blanks at the start of a paragraph, collapse.
      if (s.lastChar == 0x20 || s.lastChar == 0) return;
      SoEmitChar(proc, 0x20);
      s.lastChar = 0x20;
      AfterEmitted(proc);
      return;
    }
    if (c < 0x20) return;
    EmitChar(c, proc);
    s.paraFlags |= kParaText;
    s.lastChar = c;
    AfterEmitted(proc);
    return;
  }
  if (c == '\t') {
    EmitTab(proc);
    AfterEmitted(proc);
    return;
  }
  if (c == '\n') {
    ParagraphBreak(proc);
    return;
  }
  if (c < 0x20) return;
  EmitChar(c, proc);
  if (c != ' ') s.paraFlags |= kParaText;
  s.lastChar = c;
  AfterEmitted(proc);
}

// Running text, straight from the stream buffer, handled exactly as the
// character tokens it consists of would be (HandleCharacter), a loop for
// each kind of mode, which no character changes. The run stops before the
// first character that needs the token reader, and after any character
// that may change how the bytes after it decode or that may end the read
// call: ESC, SO and SI, and a line feed in the literal modes (a paragraph
// break, which may ask for a stop or end a line-long shift). A pending
// single shift ends after the next emitted character; that one is left to
// the token loop.
//
// The loops walk the buffer with a pointer of their own and write the
// stream position back before every call out, so that the host and the
// decoder always find the stream just past the character at hand; a byte
// of 0x80 or more goes to the decoder, which may take the bytes after it
// (and refill the buffer), and the walk goes on from where it left the
// stream.
class TextWalk {
 public:
  explicit TextWalk(StreamRecord *st) : st_(st), p_(st->next), rem_(st->remaining) {}
  bool More() const { return rem_ > 0; }
  uint8_t Byte() const { return *p_; }
  // Takes the byte at hand without telling the stream (no call follows
  // before the next Sync).
  void Skip() {
    ++p_;
    --rem_;
  }
  // Takes the byte at hand and tells the stream, before a call out.
  void Take() {
    Skip();
    Sync();
  }
  void Sync() {
    st_->next = p_;
    st_->remaining = int16_t(rem_);
  }
  // The byte taken last.
  uint8_t Last() const { return p_[-1]; }
  // After a call that may have moved the stream (the decoder).
  void Reload() {
    p_ = st_->next;
    rem_ = st_->remaining;
  }

 private:
  StreamRecord *const st_;
  const uint8_t *p_;
  int32_t rem_;
};

// A run of printable ASCII characters, the first of them at hand: one host
// call each, with the stream just past the character; the paragraph holds
// text and the last of them is the last character sent once the run ends.
inline void EmitPrintableRun(TextWalk *w, Proc *proc) {
  uint8_t b = w->Byte();
  do {
    w->Take();
    SoEmitChar(proc, b);
    if (!w->More()) break;
    b = w->Byte();
  } while (kTextRunKinds.v[b] == kRunPrintable);
  proc->save.paraFlags |= kParaText;
  proc->save.lastChar = w->Last();
}

// Hidden text: nothing is sent, so the walk only looks for the end of the
// run and for a shift.
void DropTextRun(Proc *proc) {
  TextWalk w(proc->stream);
  while (w.More()) {
    const uint8_t b = w.Byte();
    const uint8_t kind = kTextRunKinds.v[b];
    if (kind == kRunEnd) break;
    if (kind == kRunHigh) {
      w.Take();
      const uint16_t c = DecodeSlow(proc, b);
      if (IsShift(c)) {
        SwitchCodeSet(c, proc);
        return;
      }
      w.Reload();
      continue;
    }
    if (kind == kRunShift) {
      w.Take();
      SwitchCodeSet(b, proc);
      return;
    }
    w.Skip();
  }
  w.Sync();
}

// A decoded character of a literal mode; true when the run ends after it.
bool LiteralCharacter(uint16_t c, Proc *proc) {
  SaveData &s = proc->save;
  if (c >= 0x20) {
    EmitChar(c, proc);
    if (c != ' ') s.paraFlags |= kParaText;
    s.lastChar = c;
  } else if (c == '\t') {
    EmitTab(proc);
  } else if (c == '\n') {
    ParagraphBreak(proc);
    return true;
  } else if (IsShift(c)) {
    SwitchCodeSet(c, proc);
    return true;
  }
  return false;
}

// Pre, listing, xmp, plaintext and lit: blanks and line ends as written.
void LiteralTextRun(Proc *proc) {
  SaveData &s = proc->save;
  TextWalk w(proc->stream);
  while (w.More()) {
    const uint8_t b = w.Byte();
    const uint8_t kind = kTextRunKinds.v[b];
    if (kind == kRunPrintable) {
      EmitPrintableRun(&w, proc);
      continue;
    }
    if (kind == kRunSpace) {  // sent, but not text of the paragraph
      w.Take();
      SoEmitChar(proc, b);
      s.lastChar = b;
      continue;
    }
    if (kind == kRunEnd) break;
    if (kind == kRunControl || kind == kRunReturn) {
      w.Skip();
      continue;
    }
    w.Take();
    if (kind == kRunHigh) {
      if (LiteralCharacter(DecodeSlow(proc, b), proc)) return;
      w.Reload();
      continue;
    }
    if (LiteralCharacter(b, proc)) return;  // tab, line feed, shift
  }
  w.Sync();
}

// A decoded character of running text; true when the run ends after it.
bool RunningCharacter(uint16_t c, Proc *proc) {
  SaveData &s = proc->save;
  if (c > 0x20) {
    EmitChar(c, proc);
    s.paraFlags |= kParaText;
    s.lastChar = c;
  } else if (IsBlank(c)) {
    if (s.lastChar == 0x20 || s.lastChar == 0) return false;
    SoEmitChar(proc, 0x20);
    s.lastChar = 0x20;
  } else if (IsShift(c)) {
    SwitchCodeSet(c, proc);
    return true;
  }
  return false;
}

void ReadText(Proc *proc) {
  if (!TextRunPossible(proc) || (proc->save.paraFlags & kParaSingleShift)) return;
  SaveData &s = proc->save;
  const uint32_t modes = s.modeFlags;
  if (modes & kModeDropText) return DropTextRun(proc);
  if (modes & kModeLiteralMask) return LiteralTextRun(proc);
  TextWalk w(proc->stream);
  while (w.More()) {
    const uint8_t b = w.Byte();
    const uint8_t kind = kTextRunKinds.v[b];
    if (kind == kRunPrintable) {
      EmitPrintableRun(&w, proc);
      continue;
    }
    if (kind <= kRunReturn) {
      // Runs of blanks, and blanks at the start of a paragraph, collapse.
      if (s.lastChar == 0x20 || s.lastChar == 0) {
        w.Skip();
        continue;
      }
      w.Take();
      SoEmitChar(proc, 0x20);
      s.lastChar = 0x20;
      continue;
    }
    if (kind == kRunEnd) break;
    if (kind == kRunControl) {
      w.Skip();
      continue;
    }
    w.Take();
    if (kind == kRunShift) {
      SwitchCodeSet(b, proc);
      return;
    }
    if (RunningCharacter(DecodeSlow(proc, b), proc)) return;
    w.Reload();
  }
  w.Sync();
}

void HandleReference(uint16_t c, const char *tagText, Proc *proc) {
  if (DropsText(proc)) return;
  SaveData &s = proc->save;
  if (c != ' ') s.paraFlags |= kParaText;
  if (s.modeFlags & (kModeXmp | kModePlaintext)) {
    EmitString(tagText, proc);  // the reference as it was written
    return;
  }
  EmitUnicodeChar(c, proc);
  s.lastChar = c;
}

// In the modes that show markup as text, only the tag that ends the mode
// (and, in a title, body) is handled.
bool HandledInMarkupMode(const TokenRecord &token, uint32_t modes) {
  if (modes & kModePlaintext) return false;
  const bool end = (token.flags & kTokEnd) != 0;
  if ((modes & kModeXmp) && end && token.tag == kTagXmp) return true;
  if ((modes & kModeListing) && end && token.tag == kTagListing) return true;
  if (modes & kModeTitle) {
    if (end && token.tag == kTagTitle) return true;
    if (!end && token.tag == kTagBody) return true;
  }
  return false;
}

// While a caption is pending, only tr (which ends the wait) and the caption
// end tag get through; everything else is skipped.
bool PassesPendingCaption(const TokenRecord &token, Proc *proc) {
  if (!(proc->save.modeFlags & kModeCaption)) return true;
  // A caption left open ends with the table too, not at the end of the
  // document.
  if (token.tag == kTagTr || (token.tag == kTagTable && (token.flags & kTokEnd))) {
    proc->save.modeFlags &= ~kModeCaption;
    return true;
  }
  return token.tag == kTagCaption && (token.flags & kTokEnd);
}

void HandleTag(TokenRecord *token, const char *tagText, Proc *proc) {
  const uint32_t modes = proc->save.modeFlags;
  if ((modes & kMarkupAsText) && !HandledInMarkupMode(*token, modes)) {
    EmitString(tagText, proc);
    return;
  }
  if (!PassesPendingCaption(*token, proc)) return;
  // Tags are passed over only inside a table nested too deep, which a table
  // start tag begins: any other tag outside one is not asked about.
  if ((proc->ignoredTables || token->tag == kTagTable) && IsIgnoredTableTag(*token, proc)) return;
  // Most tags carry no id: the attribute entries say so without reading
  // anything. The look-up that fails leaves an empty attribute buffer.
  if (proc->attributeCount && HasAttribute(kAttrId, proc)) MakeIdBookmark(proc);
  else proc->attrBuffer[0] = 0;
  if (token->tag == kTagNone) return;

  uint32_t closed = 0;
  ApplyImpliedCloses(token, proc, &closed);
  if (token->tag == kTagNone) return;
  if (token->flags & kTokStart) {
    DispatchStartTag(token, proc);
    // A handler that takes its element's end tag with it (a table without
    // cells) leaves nothing to stack.
    if (token->tag != kTagNone) PushElement(token, proc);
  } else if (!closed) {
    HandleEndTag(token, proc);
    PopElement(token, proc);
  }
  UpdateIndents(proc);
  // A dt end tag that popped no dt element (a successful pop replaces the
  // token with the popped start entry).
  if (token->tag == kTagDt && (token->flags & kTokEnd)) {
    if (proc->save.dtAtTopLevel)
      proc->save.dtAtTopLevel = 0;
    else
      proc->save.paraFlags &= ~kParaHanging;
  }
}

void HandleToken(TokenRecord *token, uint16_t c, const char *tagText, Proc *proc) {
  if (token->flags & kTokChar) {
    HandleCharacter(c, proc);
  } else if (token->flags == kTokRef) {
    HandleReference(c, tagText, proc);
  } else if (token->flags & (kTokStart | kTokEnd)) {
    HandleTag(token, tagText, proc);
  } else if (token->tag == kTagBang && (proc->save.modeFlags & kMarkupAsText)) {
    // The comment opener of the literal modes: shown as text, and the
    // comment's body follows as ordinary text.
    EmitString(tagText, proc);
  }
}

// Sends the whole formatting state in force, so that a host resuming at a
// saved point starts from the right output state.
void ResendState(Proc *proc) {
  const SaveData &s = proc->save;
  ReassertFormatting(proc);
  AnnounceCharset(proc);
  if (s.modeFlags & kModeLink) {
    // Link text is coloured and underlined by calls of the link's own, which
    // no formatting level carries: a reading resumed inside a link sends both.
    SoTextColor(proc, 0, s.linkColor & kColourRgbMask);
    SoValue(proc, SO_VALUE_ATTRIBUTE, SO_ATTR_UNDERLINE, 1, 0);
  } else {
    SoTextColor(proc, s.textColorKind, s.textColor & kColourRgbMask);
  }
  if (s.backColor != kNoBackground) SoValue(proc, SO_VALUE_BACKGROUND, s.backColor, 0, 0);
  UpdateIndents(proc);
  if (s.rightToLeft) SoValue(proc, SO_VALUE_RTL, 1, 0, 0);
}

// The read call's scratch block `which` (0: the tag text buffer, 1: the
// attribute value buffer). A block kept by an earlier call of this document
// is used again without clearing it: the tag text buffer is clean between
// tokens, and a value is always read into the attribute buffer before it is
// looked at. The request still goes to the allocation layer, so that a
// failing layer fails the call exactly as it fails a fresh block.
uint8_t *TakeScratch(Proc *proc, int which) {
  StreamRecord *s = proc->stream;
  uint8_t *kept = s->keptScratch[which];
  if (!kept) return ScratchAlloc(proc, kScratchSize);
  s->keptScratch[which] = nullptr;
  if (!GrantScratch(proc)) {
    ScratchFree(kept);
    return nullptr;
  }
  return kept;
}

void KeepScratch(Proc *proc, int which, uint8_t *block) {
  uint8_t *&slot = proc->stream->keptScratch[which];
  if (slot) ScratchFree(block);  // a read call within a read call: keep one
  else slot = block;
}

// A read call that could not have both blocks gives back what it got.
void FreeBuffers(char *tagText, Proc *proc) {
  ReleaseArrays(proc);
  ScratchFree(tagText);
  ScratchFree(proc->attrBuffer);
  proc->attrBuffer = nullptr;
}

// The end of a read call: the blocks are kept for the next one.
void KeepBuffers(char *tagText, Proc *proc) {
  ReleaseArrays(proc);
  KeepScratch(proc, 0, reinterpret_cast<uint8_t *>(tagText));
  KeepScratch(proc, 1, proc->attrBuffer);
  proc->attrBuffer = nullptr;
}

}  // namespace

}  // namespace hf

using namespace hf;

extern "C" VW_EXPORT int16_t VW_CALL VwStreamRead(StreamRecord *stream, Proc *proc) {
  if (!proc || !stream) return 0;
  proc->stream = stream;
  // A fresh start, except for an out-of-memory mark that the section start
  // left: its font table or base level is missing, and this call reports it.
  proc->inputFlags &= kInputNoMemory;
  proc->ignoredTables = 0;
  CountOpenAnchors(proc);
  for (int32_t &indent : proc->indents) indent = -1;

  char *tagText = reinterpret_cast<char *>(TakeScratch(proc, 0));
  proc->attrBuffer = tagText ? TakeScratch(proc, 1) : nullptr;
  if (!tagText || !proc->attrBuffer) {
    // Nothing can be read without the buffers. Returning without progress
    // would keep a host calling forever while memory stays short, so the
    // call says why and ends the document as at the end of the input.
    proc->inputFlags |= kInputNoMemory;
    SoFail(proc, 0);
    CloseAllElements(proc);
    int16_t ended = 0;
    if (proc->directParse)
      ended = -1;
    else
      SoEmitBreak(proc, SO_BREAK_DOCUMENT, 0);
    FreeBuffers(tagText, proc);
    proc->inputFlags &= ~kInputNoMemory;  // reported: a later call starts afresh
    return ended;
  }

  ResendState(proc);
  if ((proc->save.modeFlags & kModeTable) && ResumeTable(proc)) {
    KeepBuffers(tagText, proc);
    return 0;
  }

  TokenRecord token;
  while (proc->inputFlags == 0) {
    ReadText(proc);
    if (proc->inputFlags != 0) break;
    // A token the reader leaves untouched (end of input) must not replay the
    // previous one.
    token = {0, 0, -1, 0, 0};
    const uint16_t c = NextToken(&token, tagText, kBufferLimit, proc);
    if (proc->inputFlags != 0) break;
    HandleToken(&token, c, tagText, proc);
  }

  int16_t result = 0;
  const bool reported = (proc->inputFlags & kInputNoMemory) != 0;
  if (reported) SoFail(proc, 0);
  if (!(proc->inputFlags & kInputStop)) {
    CloseAllElements(proc);
    // Closing can run short as well (a caption replayed at the end of its
    // table needs a buffer): what it could not send is reported too.
    if (!reported && (proc->inputFlags & kInputNoMemory)) SoFail(proc, 0);
    if (proc->directParse)
      result = -1;
    else
      SoEmitBreak(proc, SO_BREAK_DOCUMENT, 0);
  }
  KeepBuffers(tagText, proc);
  proc->inputFlags &= ~kInputNoMemory;  // reported: the next call starts afresh
  return result;
}
