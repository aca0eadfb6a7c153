// Tag semantics, as the read loop (and the table caption replay) sees them:
// the start-tag dispatcher and the end-tag handler, through which every tag
// token reaches its handler; the implicit closes before a tag; the closes at
// the end of the input; and the bookmark of a tag's `id`.
#pragma once
#include <stdint.h>

#include "frame/proc.h"
#include "lexer/vocab.h"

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
// The part of ApplyImpliedCloses that searches the stack, for the tags that
// can close anything (and ids beyond the vocabulary); *elementsClosed is 0.
void ApplyImpliedClosesOf(TokenRecord *token, Proc *proc, uint32_t *elementsClosed);
// Most tags close nothing: a start tag without rules of its own, an end tag
// that neither ends a container nor formatting. They are told apart inline.
inline void ApplyImpliedCloses(TokenRecord *token, Proc *proc, uint32_t *elementsClosed) {
  *elementsClosed = 0;
  if (token->tag < kTagCount) {
    const uint8_t cls = TagClass(token->tag);
    if (!(cls & kClassImplied) && (!(token->flags & kTokEnd) || !(cls & (kClassContainer | kClassFormatting))))
      return;
  }
  ApplyImpliedClosesOf(token, proc, elementsClosed);
}
// End of input: every entry from the top down to entry 0 is popped and then
// handed to the end-tag handler.
void CloseAllElements(Proc *proc);
// A tag with a non-empty `id` marks its place with an empty bookmark range.
void MakeIdBookmark(Proc *proc);

}  // namespace hf
