// The start-tag dispatcher: the steps every start tag takes, the generic
// path of the character formatting tags, then the handler table. The
// handlers themselves sit behind handlers.h; the end-tag handler's entry is
// in end_tags.cpp.
#include "lexer/vocab.h"
#include "state/levels.h"
#include "tags/handlers.h"
#include "tags/tags.h"

namespace hf {

// The generic path: the style number from the tag table unless a handler
// chose one, then the level made from that style.
void ApplyGenericPath(TokenRecord *token, Proc *proc) {
  if (token->style == 0) token->style = TagStyle(token->tag);
  MakeTagLevel(token, proc);
}

namespace {

bool CountsInFrameset(uint8_t tag) {
  return tag == kTagFrame || tag == kTagFrameset || tag == kTagNoframes;
}

}  // namespace

void DispatchStartTag(TokenRecord *token, Proc *proc) {
  const uint8_t tag = token->tag;
  if (tag == kTagNone || tag >= kTagCount) return;
  proc->save.paraFlags &= ~kParaIgnoreEnd;  // end tags count again
  if (tag != kTagBody) {
    if ((proc->save.modeFlags & kModeFrameset) && !CountsInFrameset(tag)) return;
    if (TagClass(tag) & kClassFormatting) {
      ApplyGenericPath(token, proc);
      return;
    }
  }
  if (StartHandler handler = StartHandlerFor(tag)) handler(token, proc);
}

}  // namespace hf
