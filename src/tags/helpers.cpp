// Helpers shared by the tag handlers: attribute values read with their
// references kept as written, the reference of a dingbat value, aligned
// levels, and the image that a heading or note may show before its text.
#include "emit/emit.h"
#include "frame/arrays.h"
#include "lexer/reference.h"
#include "lexer/token.h"
#include "lexer/values.h"
#include "lexer/vocab.h"
#include "state/levels.h"
#include "tags/tag_handlers.h"

namespace hf {

uint16_t ReadValue(uint16_t id, char *buffer, uint16_t size, Proc *proc) {
  return GetAttribute(id, buffer, size, proc) && buffer[0] != 0;
}

uint16_t GetRawAttribute(uint16_t id, char *buffer, uint16_t size, Proc *proc) {
  // While RawAttributeId is set, the quoted-value reader copies "&" as it
  // stands instead of resolving the reference.
  const uint16_t saved = proc->rawAttributeId;
  proc->rawAttributeId = id;
  const uint16_t found = ReadValue(id, buffer, size, proc);
  proc->rawAttributeId = saved;
  return found;
}

uint16_t DingbatReference(char *value, uint32_t scan) {
  if (value[0] != '&') return 0;
  for (uint32_t i = 0; i < scan && value[i]; ++i) {
    if (value[i] == ';') {
      value[i] = 0;
      break;
    }
  }
  return ReferenceValue(value + 1);
}

void MakeAlignedLevel(TokenRecord *token, uint8_t style, uint8_t align, Proc *proc) {
  if (style >= kStyleCount) return;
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
  AnnounceGraphicById(id, -1, 30, 0, 0, proc);
  return true;
}

}  // namespace hf
