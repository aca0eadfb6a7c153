// The element stack: which elements are open, innermost on top, with the
// formatting level each put in force. The implicit closing rules, which hand
// the closed elements to the end-tag handler, belong to the tag semantics
// (tags/tags.h).
#pragma once
#include <stdint.h>

#include "frame/proc.h"
#include "state/levels.h"

namespace hf {

// True for tags that occupy a stack entry (ids below 125, not class 0x04,
// not p). Tag id 0 (the base entry) is stacked.
bool IsStacked(unsigned tag);

// Returns the new top index, or -1 when the stack is full. Fills in the
// entry's level from the top entry when it has none, and sends the
// formatting difference.
int16_t PushElement(ElementEntry *entry, Proc *proc);
// Pops the top entry when its tag id equals entry->tag; copies it into entry
// and sends the formatting difference. -1 when the tags differ.
int16_t PopElement(ElementEntry *entry, Proc *proc);
// The top index as far as it can be trusted: a save record from the host may
// hold anything, and an index outside the stack counts as an empty stack.
inline int16_t ElementTop(const Proc *proc) {
  const int16_t top = proc->save.elementTop;
  return (top >= 0 && top < kElementStackSize) ? top : int16_t(-1);
}
// The top index; each output may be null. Empty stack: 0, 0, -1, 0.
inline int16_t PeekElement(uint8_t *tag, uint8_t *flags, int16_t *level, uint8_t *style, Proc *proc) {
  const int16_t top = ElementTop(proc);
  ElementEntry e = {0, 0, -1, 0, 0};
  if (top >= 0) e = proc->save.elements[top];
  if (tag) *tag = e.tag;
  if (flags) *flags = e.flags;
  if (level) *level = e.level;
  if (style) *style = e.style;
  return top;
}
// Removes one entry without any output call.
void RemoveElementAt(int index, Proc *proc);
// Counts the anchors on the stack into proc->openAnchors, which push, pop and
// remove keep from then on.
void CountOpenAnchors(Proc *proc);
// The formatting level of the top entry, or null.
inline FormatLevel *CurrentLevel(Proc *proc) {
  int16_t level = -1;
  if (PeekElement(nullptr, nullptr, &level, nullptr, proc) < 0) return nullptr;
  return LevelRecord(level, proc);
}

}  // namespace hf
