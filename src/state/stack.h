// The element stack: which elements are open, innermost on top, with the
// formatting level each put in force; the implicit closing rules; and the
// closing of every open element at the end of the input.
#pragma once
#include <stdint.h>

#include "frame/proc.h"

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
// The top index; each output may be null. Empty stack: 0, 0, -1, 0.
int16_t PeekElement(uint8_t *tag, uint8_t *flags, int16_t *level, uint8_t *style, Proc *proc);
// Removes one entry without any output call.
void RemoveElementAt(int index, Proc *proc);
// The formatting level of the top entry, or null.
FormatLevel *CurrentLevel(Proc *proc);
// Implicit closes before a tag token is handled; *elementsClosed becomes 1
// when it closed at least one element through the end-tag handler.
void ApplyImpliedCloses(TokenRecord *token, Proc *proc, uint32_t *elementsClosed);
// End of input: every entry from the top down to entry 0 is popped and then
// handed to the end-tag handler.
void CloseAllElements(Proc *proc);

}  // namespace hf
