// The entry of every tag into the tag semantics: the start-tag dispatcher
// (the steps every start tag takes, the generic path of the character
// formatting tags, then the handler table) and the entry steps of the
// end-tag handler. The handlers themselves sit behind handlers.h.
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

uint16_t DispatchStartTag(TokenRecord *token, Proc *proc) {
  const uint8_t tag = token->tag;
  if (tag == kTagNone || tag >= kTagCount) return 0;
  proc->save.paraFlags &= ~kParaIgnoreEnd;  // end tags count again
  if (tag != kTagBody) {
    if ((proc->save.modeFlags & kModeFrameset) && !CountsInFrameset(tag)) return 0;
    if (TagClass(tag) & kClassFormatting) {
      ApplyGenericPath(token, proc);
      return 0;
    }
  }
  if (StartHandler handler = StartHandlerFor(tag)) handler(token, proc);
  return 0;
}

uint16_t HandleEndTag(TokenRecord *token, Proc *proc) {
  const uint8_t tag = token->tag;
  if (tag == kTagNone || tag >= kTagCount) return 0;
  if (proc->save.paraFlags & kParaIgnoreEnd) return 0;
  if ((proc->save.modeFlags & kModeFrameset) && tag != kTagFrameset) return 0;
  if (TagClass(tag) & kClassFormatting) return 0;  // its formatting goes with the pop
  if (EndHandler handler = EndHandlerFor(tag)) handler(token, proc);
  return 0;
}

}  // namespace hf
