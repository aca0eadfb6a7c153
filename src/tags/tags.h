// Tag semantics, as the read loop (and the table caption replay) sees them:
// the start-tag dispatcher and the end-tag handler, through which every tag
// token reaches its handler; the implicit closes before a tag; the closes at
// the end of the input; and the bookmark of a tag's `id`.
#pragma once
#include <stdint.h>

#include "frame/proc.h"

namespace hf {

// Turns one start tag into output calls and state changes; may set the
// token's style number and formatting level.
void DispatchStartTag(TokenRecord *token, Proc *proc);
// Undoes what a start tag began (only the tag id matters).
void HandleEndTag(TokenRecord *token, Proc *proc);
// Implicit closes before a tag token is handled; *elementsClosed becomes 1
// when it closed at least one element through the end-tag handler, and when
// an anchor end tag ended the open anchor (its own end handling and pop
// would then do nothing): either way the tag's own end handling is skipped.
void ApplyImpliedCloses(TokenRecord *token, Proc *proc, uint32_t *elementsClosed);
// End of input: every entry from the top down to entry 0 is popped and then
// handed to the end-tag handler.
void CloseAllElements(Proc *proc);
// A tag with a non-empty `id` marks its place with an empty bookmark range.
void MakeIdBookmark(Proc *proc);

}  // namespace hf
