// Framesets and footnotes: the frameset mode in which only frames count and
// text is dropped, the `noframes` part of a frameset kept apart as a hidden
// region, and footnotes, whose mark stands in the text and again at the start
// of the footnote's body, a hidden region of its own.
#include "emit/emit.h"
#include "frame/so.h"
#include "lexer/vocab.h"
#include "state/levels.h"
#include "state/stack.h"
#include "tags/handlers.h"

namespace hf {
namespace {

constexpr uint32_t kHiddenRangeEnd = 0xFFFFFFFF;

bool InFrameset(const Proc *proc) { return (proc->save.modeFlags & kModeFrameset) != 0; }

void OpenHiddenRegion(Proc *proc) {
  ++proc->save.annotationId;
  SoRangeBegin(proc, SO_RANGE_HIDDEN, proc->save.annotationId, nullptr);
}

// The decimal digits of a footnote number, most significant first.
void FootnoteMark(uint16_t number, char (&mark)[6]) {
  char digits[5];
  int n = 0;
  do {
    digits[n++] = char('0' + number % 10);
    number /= 10;
  } while (number);
  for (int i = 0; i < n; ++i) mark[i] = digits[n - 1 - i];
  mark[n] = 0;
}

// The mark as the text of a footnote element of its own, which carries no
// formatting but its container's; the body's copy first sends that
// formatting in full, since the body is a region of its own at the host.
void EmitFootnoteMark(const char *mark, bool fullFormatting, Proc *proc) {
  TokenRecord entry = {kTagFootnote, 0, -1, 0, 0};
  const bool pushed = PushElement(&entry, proc) >= 0;
  if (fullFormatting) ReassertFormatting(proc);
  EmitString(mark, proc);
  if (!pushed) return;  // a full stack: nothing of ours to take off it
  TokenRecord popped = {kTagFootnote, 0, -1, 0, 0};
  PopElement(&popped, proc);
}

}  // namespace

void StartFrameset(TokenRecord *, Proc *proc) {
  proc->save.modeFlags |= kModeFrameset;
  ++proc->save.framesetDepth;
}

void EndFrameset(TokenRecord *, Proc *proc) {
  SaveData &s = proc->save;
  if (InFrameset(proc)) {
    if (s.framesetDepth > 0) --s.framesetDepth;
    if (s.framesetDepth == 0) s.modeFlags &= ~kModeFrameset;
    return;
  }
  // Outside the mode inside a frameset: a noframes part left open ends here.
  if (s.framesetDepth == 0) return;
  SoRangeEnd(proc, SO_RANGE_HIDDEN, kHiddenRangeEnd);
  --s.framesetDepth;
  if (s.framesetDepth > 0) s.modeFlags |= kModeFrameset;
}

void StartNoframes(TokenRecord *, Proc *proc) {
  if (!InFrameset(proc)) return;  // outside a frameset its content is ordinary text
  proc->save.modeFlags &= ~kModeFrameset;
  OpenHiddenRegion(proc);
}

void EndNoframes(TokenRecord *, Proc *proc) {
  SaveData &s = proc->save;
  if (InFrameset(proc) || s.framesetDepth == 0) return;
  SoRangeEnd(proc, SO_RANGE_HIDDEN, kHiddenRangeEnd);
  s.modeFlags |= kModeFrameset;
}

void StartFootnote(TokenRecord *, Proc *proc) {
  SaveData &s = proc->save;
  // Footnotes do not nest: the body of an open one ends where the next
  // begins, so that every body region the host is given is also closed.
  if (s.modeFlags & kModeFootnote) SoRangeEnd(proc, SO_RANGE_HIDDEN, kHiddenRangeEnd);
  ++s.footnoteNumber;
  char mark[6];
  FootnoteMark(s.footnoteNumber, mark);
  s.modeFlags |= kModeFootnote;
  ++s.annotationId;
  SoNoteMark(proc, s.annotationId);
  // The reference in the text.
  SoRangeBegin(proc, SO_RANGE_FOOTNOTE, s.annotationId, nullptr);
  EmitFootnoteMark(mark, false, proc);
  SoRangeEnd(proc, SO_RANGE_FOOTNOTE, s.annotationId);
  // The body, which begins with the mark again; the content follows.
  SoRangeBegin(proc, SO_RANGE_HIDDEN, s.annotationId, nullptr);
  EmitFootnoteMark(mark, true, proc);
}

void EndFootnote(TokenRecord *, Proc *proc) {
  if (!(proc->save.modeFlags & kModeFootnote)) return;
  proc->save.modeFlags &= ~kModeFootnote;
  SoRangeEnd(proc, SO_RANGE_HIDDEN, kHiddenRangeEnd);
}

}  // namespace hf
