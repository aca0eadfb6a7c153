// Modes and ranges opened by start tags without visible content of their
// own: script and style (their text dropped, their tags still handled), the
// title's document property range, and comment regions kept apart as hidden
// text.
#include "frame/so.h"
#include "input/decode.h"
#include "tags/handlers.h"

namespace hf {
namespace {

constexpr uint32_t kPropertyTitle = 6;
constexpr uint32_t kHiddenRangeEnd = 0xFFFFFFFF;  // the number that closes a hidden region

// The paragraph state after a property range: nothing emitted, no text.
void ClearParagraph(Proc *proc) {
  proc->save.paraFlags &= ~(kParaText | kParaOpen);
  proc->save.lastChar = 0;
}

}  // namespace

void StartScript(TokenRecord *, Proc *proc) { proc->save.modeFlags |= kModeScript; }

void EndScript(TokenRecord *, Proc *proc) { proc->save.modeFlags &= ~kModeScript; }

void StartStyleSheet(TokenRecord *, Proc *proc) { proc->save.modeFlags |= kModeStyle; }

void EndStyleSheet(TokenRecord *, Proc *proc) { proc->save.modeFlags &= ~kModeStyle; }

void StartTitle(TokenRecord *, Proc *proc) {
  SaveData &s = proc->save;
  s.modeFlags |= kModeTitle;
  ClearParagraph(proc);
  ++s.annotationId;
  const uint32_t property = kPropertyTitle;
  SoRangeBegin(proc, SO_RANGE_PROPERTY, s.annotationId, &property);
  AnnounceCharset(proc);
}

void CloseTitle(Proc *proc) {
  SoRangeEnd(proc, SO_RANGE_PROPERTY, proc->save.annotationId);
  proc->save.modeFlags &= ~kModeTitle;
  ClearParagraph(proc);
}

void EndTitle(TokenRecord *, Proc *proc) {
  if (proc->save.modeFlags & kModeTitle) CloseTitle(proc);
}

void StartComment(TokenRecord *, Proc *proc) {
  SaveData &s = proc->save;
  s.modeFlags |= kModeComment;
  ++s.annotationId;
  SoRangeBegin(proc, SO_RANGE_HIDDEN, s.annotationId, nullptr);
}

void EndComment(TokenRecord *, Proc *proc) {
  if (!(proc->save.modeFlags & kModeComment)) return;
  proc->save.modeFlags &= ~kModeComment;
  SoRangeEnd(proc, SO_RANGE_HIDDEN, kHiddenRangeEnd);
}

}  // namespace hf
