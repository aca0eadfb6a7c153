// The element stack in the save record: push and pop with the formatting
// transitions they cause, and the primitives with which the tag semantics
// close elements implicitly.
#include "state/stack.h"

#include "lexer/vocab.h"
#include "state/levels.h"

namespace hf {

bool IsStacked(unsigned tag) {
  return tag < unsigned(kTagCount) && !(TagClass(tag) & kClassEmpty) && tag != kTagP;
}

int16_t PushElement(ElementEntry *entry, Proc *proc) {
  SaveData &s = proc->save;
  int16_t top = ElementTop(proc);
  if (top >= kElementStackSize - 1) return -1;
  const int16_t below = top >= 0 ? s.elements[top].level : int16_t(-1);
  if (entry->level == -1) entry->level = below;
  if (IsStacked(entry->tag)) {
    ++top;
    s.elements[top] = *entry;
    s.elementTop = top;
    if (entry->tag == kTagA) ++proc->openAnchors;
  }
  // Also for entries that are not stacked: an aligned p changes the
  // formatting in force until the next transition.
  if (entry->level != below) TransitionFormatting(below, entry->level, 0, proc);
  return top;
}

namespace {

// Pops the top entry (index, or -1 for an empty stack), whose tag is the
// token's.
__attribute__((noinline)) int16_t PopTop(ElementEntry *entry, int16_t index, Proc *proc) {
  SaveData &s = proc->save;
  static constexpr ElementEntry kNone = {0, 0, -1, 0, 0};
  const ElementEntry top = index >= 0 ? s.elements[index] : kNone;
  if (index > 0) {
    s.elementTop = --index;
    if (top.tag == kTagA) --proc->openAnchors;
  }
  // The entry below, or the one entry left (which stays).
  const int16_t now = index >= 0 ? s.elements[index].level : int16_t(-1);
  if (now != top.level) TransitionFormatting(top.level, now, 0, proc);
  entry->tag = top.tag;
  entry->flags = top.flags;
  entry->level = top.level;
  entry->style = top.style;
  return index;
}

}  // namespace

// The tags are compared first, without any other work: an end tag whose
// element was closed already finds another on top.
int16_t PopElement(ElementEntry *entry, Proc *proc) {
  const int16_t index = ElementTop(proc);
  const uint8_t topTag = index >= 0 ? proc->save.elements[index].tag : uint8_t(0);
  if (!entry || entry->tag != topTag) return -1;
  return PopTop(entry, index, proc);
}

void RemoveElementAt(int index, Proc *proc) {
  int top = ElementTop(proc);
  if (index < 0 || index > top) return;
  if (proc->save.elements[index].tag == kTagA) --proc->openAnchors;
  for (int i = index; i < top; ++i) proc->save.elements[i] = proc->save.elements[i + 1];
  proc->save.elementTop = int16_t(top - 1);
}

void CountOpenAnchors(Proc *proc) {
  uint16_t count = 0;
  for (int i = ElementTop(proc); i >= 0; --i) count += proc->save.elements[i].tag == kTagA;
  proc->openAnchors = count;
}

}  // namespace hf
