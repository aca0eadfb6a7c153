// Images and embedded objects: `img`, `image` and `fig` announce their image
// to the host (the filter never reads image data); an applet's content is
// suppressed, and nothing stands in for it.
#include "emit/emit.h"
#include "frame/arrays.h"
#include "frame/check.h"
#include "lexer/values.h"
#include "lexer/vocab.h"
#include "tags/handlers.h"

namespace hf {
namespace {

struct ImageSize {
  int32_t width = 0;
  int32_t height = 0;
};

// `width` and `height` in the unit that `units` names (pixels when it names
// none); 0 for a size not given.
ImageSize ReadImageSize(Proc *proc) {
  uint16_t unit = kUnitPixel;
  char units[4];
  if (ReadValue(kAttrUnits, units, sizeof units, proc))
    if (const uint16_t named = LookupUnit(units)) unit = named;
  ImageSize size;
  char value[32];
  if (ReadValue(kAttrWidth, value, sizeof value, proc)) size.width = ParseLength(value, unit, proc);
  if (ReadValue(kAttrHeight, value, sizeof value, proc)) size.height = ParseLength(value, unit, proc);
  return size;
}

// Whether a length parses at all: it starts (after an opening quote) with a
// digit, "#" or a hexadecimal letter. One that does not counts as absent.
bool IsLength(const char *text) {
  const char c = text[0] == '"' ? text[1] : text[0];
  return (c >= '0' && c <= '9') || c == '#' || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

void StartImg(TokenRecord *, Proc *proc) {
  proc->save.paraFlags |= kParaText;  // the paragraph counts as holding text
  char *buffer = AttributeBuffer(proc);
  if (HF_NEVER(!buffer) || !ReadValue(kAttrSrc, buffer, kBufferLimit, proc)) return;
  const ImageSize size = ReadImageSize(proc);
  int32_t border = kDefaultImageBorder;
  char value[32];
  if (ReadValue(kAttrBorder, value, sizeof value, proc) && IsLength(value))
    border = ParseLength(value, kUnitPixel, proc);
  // The alternative text is registered before the source is looked at; both
  // pass through the one attribute buffer, so the source is read again.
  int32_t altId = -1;
  if (ReadValue(kAttrAlt, buffer, kBufferLimit, proc)) altId = RegisterString(buffer, proc);
  if (!ReadValue(kAttrSrc, buffer, kBufferLimit, proc)) return;
  AnnounceGraphic(buffer, altId, border, size.width, size.height, proc);
}

void StartImage(TokenRecord *token, Proc *proc) {
  proc->save.paraFlags |= kParaText;
  char *src = AttributeBuffer(proc);
  if (!HF_NEVER(!src) && ReadValue(kAttrSrc, src, kBufferLimit, proc)) {
    const ImageSize size = ReadImageSize(proc);
    AnnounceGraphic(src, -1, kDefaultImageBorder, size.width, size.height, proc);
  }
  ApplyGenericPath(token, proc);
}

// A figure shows its image; the element itself carries no formatting.
void StartFigure(TokenRecord *, Proc *proc) {
  char *src = AttributeBuffer(proc);
  if (HF_NEVER(!src) || !ReadValue(kAttrSrc, src, kBufferLimit, proc)) return;
  const int32_t id = RegisterString(src, proc);
  const ImageSize size = ReadImageSize(proc);
  AnnounceGraphicById(id, -1, kDefaultImageBorder, size.width, size.height, proc);
}

// An applet's content (its parameters, the text for browsers without it) is
// not shown.
void StartApplet(TokenRecord *, Proc *proc) { proc->save.modeFlags |= kModeApplet; }

void EndApplet(TokenRecord *, Proc *proc) { proc->save.modeFlags &= ~kModeApplet; }

}  // namespace hf
