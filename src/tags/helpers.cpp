// Helpers shared by the tag handlers: aligned levels, the span colour state,
// and the image that a heading or note may show before its text.
#include "emit/emit.h"
#include "frame/arrays.h"
#include "frame/check.h"
#include "lexer/values.h"
#include "lexer/vocab.h"
#include "state/levels.h"
#include "tags/handlers.h"

namespace hf {

void MakeAlignedLevel(TokenRecord *token, uint8_t style, uint8_t align, Proc *proc) {
  if (HF_NEVER(style >= kStyleCount)) return;  // callers pass style rows
  FormatLevel record = proc->styles[style];
  record.align = align;
  MakeCustomLevel(token, &record, proc);
}

bool SpanColourActive(Proc *proc) { return proc->save.spanColorActive != 0; }

void SetSpanColourActive(bool active, Proc *proc) { proc->save.spanColorActive = active ? 1 : 0; }

bool ShowSourceImage(Proc *proc) {
  char *src = AttributeBuffer(proc);
  if (!src || !ReadValue(kAttrSrc, src, kBufferLimit, proc)) return false;
  const int32_t id = RegisterString(src, proc);
  AnnounceGraphicById(id, -1, kDefaultImageBorder, 0, 0, proc);
  return true;
}

}  // namespace hf
