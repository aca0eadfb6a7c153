// How elements end. The end-tag handler's entry steps, which hand an end tag
// to the handler of its tag (each beside its start tag's handler) to undo
// what the start tag began; formatting itself is restored by the pop that
// follows. The implicit closes that a tag makes before it is handled (end
// tags of containers, list items, definition terms, anchors, table parts),
// and the closing of every open element at the end of the input: both hand
// each element they close to the end-tag handler before popping it.
#include <initializer_list>

#include "frame/check.h"
#include "lexer/vocab.h"
#include "state/stack.h"
#include "tags/handlers.h"
#include "tags/tags.h"

namespace hf {
namespace {

// Closing an entry: its end tag goes to the end-tag handler, then it is
// popped. False when the stack did not shrink (only the base entry was left,
// or the handler changed the stack), so that no caller's loop can stall.
bool CloseTop(Proc *proc, uint32_t *elementsClosed) {
  const int16_t before = ElementTop(proc);
  if (HF_NEVER(before < 0)) return false;  // callers close only entries above another
  const uint8_t tag = proc->save.elements[before].tag;
  TokenRecord end = {tag, kTokEnd, -1, 0, 0};
  HandleEndTag(&end, proc);
  *elementsClosed = 1;
  TokenRecord pop = {tag, kTokEnd, -1, 0, 0};
  PopElement(&pop, proc);
  return ElementTop(proc) < before;
}

// Closes every entry above index `keep` (keep itself stays open).
void CloseAbove(int keep, Proc *proc, uint32_t *elementsClosed) {
  while (ElementTop(proc) > keep)
    if (!CloseTop(proc, elementsClosed)) break;
}

bool OneOf(uint8_t tag, std::initializer_list<uint8_t> tags) {
  for (uint8_t t : tags)
    if (tag == t) return true;
  return false;
}

// Innermost entry whose tag is one of `wanted`, searching from the top down
// and giving up at any of `stops`; -1 when none.
int FindEntry(std::initializer_list<uint8_t> wanted, std::initializer_list<uint8_t> stops,
              const Proc *proc) {
  for (int i = ElementTop(proc); i >= 0; --i) {
    const uint8_t tag = proc->save.elements[i].tag;
    if (OneOf(tag, wanted)) return i;
    if (OneOf(tag, stops)) return -1;
  }
  return -1;
}

// Innermost entry that is one of `stops`, walking down from the top; -1 when
// none.
int FindStop(std::initializer_list<uint8_t> stops, const Proc *proc) { return FindEntry(stops, {}, proc); }

void ClearParagraphState(Proc *proc) { proc->save.paraFlags &= ~(kParaOpen | kParaText); }

// Tags of class kClassImplied: each has its own rule.
void ApplyImpliedRule(TokenRecord *token, Proc *proc, uint32_t *elementsClosed) {
  const bool inTable = (proc->save.modeFlags & kModeTable) != 0;
  const bool endTag = (token->flags & kTokEnd) != 0;
  switch (token->tag) {
    case kTagA: {
      // Anchors never nest: the open one is ended before the new tag.
      if (!proc->openAnchors) return;
      const int found = FindEntry({kTagA}, {}, proc);
      if (found < 0) return;
      HandleEndTag(token, proc);
      // The handler may have changed the stack: remove the entry only while
      // it is still the anchor that was found.
      if (found <= ElementTop(proc) && proc->save.elements[found].tag == kTagA) RemoveElementAt(found, proc);
      // An end tag is then done with: its handler has run and, with no
      // anchor left open, its pop would find none. It counts as closing.
      if (endTag && !proc->openAnchors) *elementsClosed = 1;
      return;
    }
    case kTagDd:
    case kTagDt: {
      const int found = FindEntry({kTagDd, kTagDt}, {kTagDl}, proc);
      if (found >= 0) RemoveElementAt(found, proc);
      return;
    }
    case kTagLh:
    case kTagLi: {
      const int found = FindEntry({kTagLh, kTagLi}, {kTagOl, kTagUl, kTagDir, kTagMenu}, proc);
      if (found >= 0) RemoveElementAt(found, proc);
      return;
    }
    case kTagTable: {
      if (!endTag || !inTable) return;
      ClearParagraphState(proc);
      const int found = FindEntry({kTagTable}, {}, proc);
      if (found >= 0) CloseAbove(found - 1, proc, elementsClosed);
      return;
    }
    case kTagTd:
    case kTagTh: {
      if (!inTable) return;
      ClearParagraphState(proc);
      const int stop = FindStop({kTagTable, kTagTr}, proc);
      if (stop >= 0) CloseAbove(stop, proc, elementsClosed);
      return;
    }
    case kTagTr: {
      if (!inTable) return;
      if (endTag && (proc->save.modeFlags & kModeCell)) return;
      ClearParagraphState(proc);
      const int stop = FindStop({kTagTable}, proc);
      if (stop >= 0) CloseAbove(stop, proc, elementsClosed);
      return;
    }
    default:
      return;
  }
}

}  // namespace

void HandleEndTag(TokenRecord *token, Proc *proc) {
  const uint8_t tag = token->tag;
  if (tag == kTagNone || tag >= kTagCount) return;
  if (proc->save.paraFlags & kParaIgnoreEnd) return;
  if ((proc->save.modeFlags & kModeFrameset) && tag != kTagFrameset) return;
  if (TagClass(tag) & kClassFormatting) return;  // its formatting goes with the pop
  if (EndHandler handler = EndHandlerFor(tag)) handler(token, proc);
}

void ApplyImpliedClosesOf(TokenRecord *token, Proc *proc, uint32_t *elementsClosed) {
  if (token->tag >= kTagCount) {
    token->tag = kTagNone;
    return;
  }
  const uint8_t cls = TagClass(token->tag);
  if (cls & kClassImplied) {
    ApplyImpliedRule(token, proc, elementsClosed);
    return;
  }
  if (!(token->flags & kTokEnd) || !(cls & (kClassContainer | kClassFormatting))) return;
  for (int i = ElementTop(proc); i >= 0; --i) {
    if (proc->save.elements[i].tag == token->tag) {
      CloseAbove(i - 1, proc, elementsClosed);
      return;
    }
  }
}

void CloseAllElements(Proc *proc) {
  // Bounded by the depth at entry, whatever the end-tag handlers do.
  for (int n = ElementTop(proc); n >= 0; --n) {
    const int16_t top = ElementTop(proc);
    if (top < 0) return;
    TokenRecord entry = {proc->save.elements[top].tag, kTokEnd, -1, 0, 0};
    if (PopElement(&entry, proc) != -1) HandleEndTag(&entry, proc);
  }
  // A link or bookmark whose element found no room on the stack still ends
  // with the document.
  if (proc->save.modeFlags & (kModeLink | kModeBookmark)) EndAnchor(nullptr, proc);
}

}  // namespace hf
