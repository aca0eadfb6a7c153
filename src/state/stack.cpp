// The element stack in the save record: push and pop with the formatting
// transitions they cause, the implicit closes that a tag makes before it is
// handled (end tags of containers, list items, definition terms, anchors,
// table parts), and the closing of every open element at the end of input.
#include "state/stack.h"

#include <initializer_list>

#include "lexer/vocab.h"
#include "state/levels.h"
#include "tags/tags.h"

namespace hf {
namespace {

// The top index as far as it can be trusted: a save record from the host may
// hold anything, and an index outside the stack counts as an empty stack.
int16_t Top(const Proc *proc) {
  int16_t top = proc->save.elementTop;
  return (top >= 0 && top < kElementStackSize) ? top : int16_t(-1);
}

// Closing an entry: its end tag goes to the end-tag handler, then it is
// popped. False when the stack did not shrink (only the base entry was left,
// or the handler changed the stack), so that no caller's loop can stall.
bool CloseTop(Proc *proc, uint32_t *elementsClosed) {
  const int16_t before = Top(proc);
  if (before < 0) return false;
  const uint8_t tag = proc->save.elements[before].tag;
  TokenRecord end = {tag, kTokEnd, -1, 0, 0};
  HandleEndTag(&end, proc);
  *elementsClosed = 1;
  TokenRecord pop = {tag, kTokEnd, -1, 0, 0};
  PopElement(&pop, proc);
  return Top(proc) < before;
}

// Closes every entry above index `keep` (keep itself stays open).
void CloseAbove(int keep, Proc *proc, uint32_t *elementsClosed) {
  while (Top(proc) > keep)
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
  for (int i = Top(proc); i >= 0; --i) {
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

// Tags of class 0x08: each has its own rule.
void ApplyImpliedRule(TokenRecord *token, Proc *proc, uint32_t *elementsClosed) {
  const bool inTable = (proc->save.modeFlags & kModeTable) != 0;
  const bool endTag = (token->flags & kTokEnd) != 0;
  switch (token->tag) {
    case kTagA: {
      // Anchors never nest: the open one is ended before the new tag.
      const int found = FindEntry({kTagA}, {}, proc);
      if (found < 0) return;
      HandleEndTag(token, proc);
      // The handler may have changed the stack: remove the entry only while
      // it is still the anchor that was found.
      if (found <= Top(proc) && proc->save.elements[found].tag == kTagA) RemoveElementAt(found, proc);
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

bool IsStacked(unsigned tag) {
  return tag < unsigned(kTagCount) && !(TagClass(tag) & kClassEmpty) && tag != kTagP;
}

int16_t PushElement(ElementEntry *entry, Proc *proc) {
  int16_t top = Top(proc);
  if (top >= kElementStackSize - 1) return -1;
  int16_t below = -1;
  PeekElement(nullptr, nullptr, &below, nullptr, proc);
  if (entry->level == -1) entry->level = below;
  if (IsStacked(entry->tag)) {
    ++top;
    proc->save.elements[top] = *entry;
    proc->save.elementTop = top;
  }
  // Also for entries that are not stacked: an aligned p changes the
  // formatting in force until the next transition.
  if (entry->level != below) TransitionFormatting(below, entry->level, 0, proc);
  return top;
}

int16_t PopElement(ElementEntry *entry, Proc *proc) {
  ElementEntry top = {};
  int16_t index = PeekElement(&top.tag, &top.flags, &top.level, &top.style, proc);
  if (!entry || entry->tag != top.tag) return -1;
  if (index > 0) proc->save.elementTop = --index;
  int16_t now = -1;
  PeekElement(nullptr, nullptr, &now, nullptr, proc);
  if (now != top.level) TransitionFormatting(top.level, now, 0, proc);
  entry->tag = top.tag;
  entry->flags = top.flags;
  entry->level = top.level;
  entry->style = top.style;
  return index;
}

int16_t PeekElement(uint8_t *tag, uint8_t *flags, int16_t *level, uint8_t *style, Proc *proc) {
  int16_t top = Top(proc);
  ElementEntry e = {0, 0, -1, 0, 0};
  if (top >= 0) e = proc->save.elements[top];
  if (tag) *tag = e.tag;
  if (flags) *flags = e.flags;
  if (level) *level = e.level;
  if (style) *style = e.style;
  return top;
}

void RemoveElementAt(int index, Proc *proc) {
  int top = Top(proc);
  if (index < 0 || index > top) return;
  for (int i = index; i < top; ++i) proc->save.elements[i] = proc->save.elements[i + 1];
  proc->save.elementTop = int16_t(top - 1);
}

FormatLevel *CurrentLevel(Proc *proc) {
  int16_t level = -1;
  if (PeekElement(nullptr, nullptr, &level, nullptr, proc) < 0) return nullptr;
  return LevelRecord(level, proc);
}

void ApplyImpliedCloses(TokenRecord *token, Proc *proc, uint32_t *elementsClosed) {
  *elementsClosed = 0;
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
  for (int i = Top(proc); i >= 0; --i) {
    if (proc->save.elements[i].tag == token->tag) {
      CloseAbove(i - 1, proc, elementsClosed);
      return;
    }
  }
}

void CloseAllElements(Proc *proc) {
  // Bounded by the depth at entry, whatever the end-tag handlers do.
  for (int n = Top(proc); n >= 0; --n) {
    const int16_t top = Top(proc);
    if (top < 0) return;
    TokenRecord entry = {proc->save.elements[top].tag, kTokEnd, -1, 0, 0};
    if (PopElement(&entry, proc) != -1) HandleEndTag(&entry, proc);
  }
}

}  // namespace hf
