// End tags that undo what their start tags began: paragraph ends with the
// right spacing, list ends, the closing rule of an admonition, the ends of
// modes and of title and comment ranges, span colours and quotation marks.
// Formatting itself is restored by the pop that follows.
#include "emit/emit.h"
#include "frame/so.h"
#include "lexer/token.h"
#include "lists/lists.h"
#include "state/levels.h"
#include "state/stack.h"
#include "tags/tag_handlers.h"

namespace hf {
namespace {

constexpr uint16_t kCloseQuote = 0x201D;
constexpr uint32_t kHiddenRangeEnd = 0xFFFFFFFF;

// The end of a dl, ul or ol: the last item's paragraph ends, an outermost
// list that is not compact is followed by an empty paragraph.
void CloseList(Proc *proc) {
  SaveData &s = proc->save;
  EndParagraphIfText(proc);
  if (s.listLevel == 0 && !(s.lists[0].kind & kListCompact)) ParagraphBreak(proc);
  LeaveListLevel(proc);
}

}  // namespace

void EndBlock(TokenRecord *, Proc *proc) {
  if (!(proc->save.paraFlags & kParaText)) return;
  ParagraphBreak(proc);
  proc->save.paraFlags |= kParaOpen;
}

void EndCenter(TokenRecord *token, Proc *proc) {
  if (proc->save.modeFlags & kModeTable) return;  // center is ignored in tables
  EndBlock(token, proc);
}

void EndBlockquote(TokenRecord *, Proc *proc) {
  if (proc->save.blockquoteDepth == 0) return;
  --proc->save.blockquoteDepth;
  CloseParagraphWithGap(proc);
}

void EndBody(TokenRecord *, Proc *proc) { proc->save.modeFlags &= ~kModeBody; }

void EndComment(TokenRecord *, Proc *proc) {
  if (!(proc->save.modeFlags & kModeComment)) return;
  proc->save.modeFlags &= ~kModeComment;
  SoRangeEnd(proc, SO_RANGE_HIDDEN, kHiddenRangeEnd);
}

void EndMenuOrDir(TokenRecord *, Proc *proc) {
  CloseParagraphWithGap(proc);
  LeaveListLevel(proc);
}

void EndList(TokenRecord *, Proc *proc) { CloseList(proc); }

void EndOrderedList(TokenRecord *, Proc *proc) {
  // A later ol with `continue` at this level goes on from here.
  if (ListLevelRecord *record = CurrentListRecord(proc)) record->lastCount = record->itemCount;
  CloseList(proc);
}

void EndFormOrOption(TokenRecord *, Proc *proc) { EndParagraphIfOpen(proc); }

void EndHeading(TokenRecord *, Proc *proc) { CloseParagraphWithGap(proc); }

void EndLine(TokenRecord *, Proc *proc) { EndParagraphIfText(proc); }

void EndNote(TokenRecord *, Proc *proc) {
  EndParagraphIfText(proc);
  EmitNoteRule(proc->save.noteKind, proc);  // matches the rule above the note
}

void EndParagraph(TokenRecord *, Proc *proc) {
  // The last paragraph of a table cell ends without a break of its own.
  if ((proc->save.modeFlags & kModeTable) && !HasTextBeforeTableTag(proc))
    proc->save.paraFlags &= ~(kParaText | kParaOpen);
  CloseParagraphWithGap(proc);
  // Ends the alignment that a p with align gave.
  if (const FormatLevel *level = CurrentLevel(proc)) EmitAlignment(level->align, proc);
}

void EndQuotation(TokenRecord *, Proc *proc) {
  EmitUnicodeChar(kCloseQuote, proc);
  proc->save.lastChar = kCloseQuote;
}

void EndScript(TokenRecord *, Proc *proc) { proc->save.modeFlags &= ~kModeScript; }

void EndSelect(TokenRecord *, Proc *proc) { proc->save.modeFlags &= ~kModeSelect; }

void EndSpan(TokenRecord *, Proc *proc) {
  if (!SpanColourActive(proc)) return;
  SetSpanColourActive(false, proc);
  // Outside any colour TextColor holds the "leave as is" value, whose top
  // byte the host must not see.
  SoTextColor(proc, 0, proc->save.textColor & 0x00FFFFFF);
}

void EndStyleSheet(TokenRecord *, Proc *proc) { proc->save.modeFlags &= ~kModeStyle; }

void EndTitle(TokenRecord *, Proc *proc) {
  if (proc->save.modeFlags & kModeTitle) CloseTitle(proc);
}

}  // namespace hf
