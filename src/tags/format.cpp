// Character formatting tags with handlers of their own: basefont and font
// (sizes relative to the base size, faces, colours), the span colour taken
// from a style attribute, quotation marks, and the document colours of body.
#include <cstring>

#include "emit/emit.h"
#include "frame/arrays.h"
#include "frame/so.h"
#include "lexer/token.h"
#include "lexer/values.h"
#include "lexer/vocab.h"
#include "state/levels.h"
#include "state/stack.h"
#include "tags/handlers.h"

namespace hf {
namespace {

constexpr uint8_t kStyleCustom = 42;  // style number of levels made by font and body
constexpr int kSizeSteps = 11;
constexpr uint8_t kSizeStep[kSizeSteps] = {12, 16, 20, 24, 32, 40, 48, 64, 72, 84, 96};
constexpr int kDefaultStep = 3;  // 24 half-points

constexpr uint16_t kColourValue = 15;  // limit of colour attributes
constexpr uint16_t kSizeValue = 31;
constexpr uint16_t kFaceValue = 64;
constexpr size_t kColourText = 32;  // working area of a colour taken from a style

constexpr uint16_t kOpenQuote = 0x201C;
constexpr uint16_t kCloseQuote = 0x201D;

uint32_t ClearTop(uint32_t colour) { return colour & kColourRgbMask; }

// A style record that changes nothing.
FormatLevel EmptyRecord() {
  FormatLevel record{};
  record.style = kStyleCustom;
  record.colour = kColourInherit;
  return record;
}

// The size step of the base font size; sizes between the steps count as
// the default step.
int StepOfBaseSize(uint16_t size) {
  for (int i = 0; i < kSizeSteps; ++i)
    if (kSizeStep[i] == size) return i;
  return kDefaultStep;
}

// The size step a font size value selects: "+n" and "-n" relative to the
// base size, a plain number absolute; -1 when it selects none.
int FontSizeStep(const char *value, Proc *proc) {
  const int64_t base = StepOfBaseSize(proc->save.baseFontSize);
  int64_t step;
  if (value[0] == '+') {
    step = base + ParseLength(value + 1, kUnitNone, proc);
    if (step > kSizeSteps - 1) step = kSizeSteps - 1;
  } else if (value[0] == '-') {
    step = base - ParseLength(value + 1, kUnitNone, proc);
    if (step < 0) step = 0;
  } else {
    step = ParseLength(value, kUnitNone, proc);
    step = step < 1 ? 1 : step > 7 ? 7 : step;
  }
  return step >= 0 && step < kSizeSteps ? int(step) : -1;
}

// The colour text of a span's style attribute (lower-cased in place): it
// begins six characters after the first "color" (the word and one
// separator) and any blanks, and ends at the first ';' after the word, or
// when there is none at the first '>', "'" or '"', or at the end. Cut to fit
// `out`. False when the style has no "color".
bool SpanColourText(char *style, char *out, size_t outSize) {
  for (char *p = style; *p; ++p)
    if (*p >= 'A' && *p <= 'Z') *p = char(*p - 'A' + 'a');
  const char *word = std::strstr(style, "color");
  if (!word) return false;
  const size_t length = std::strlen(word);
  const char *end = nullptr;
  static constexpr char kStops[] = {';', '>', '\'', '"'};
  for (char stop : kStops)
    if (!end) end = std::strchr(word, stop);
  if (!end) end = word + length;
  const char *begin = word + (length < 6 ? length : 6);
  while (begin < end && (*begin == ' ' || *begin == '\t' || *begin == '\r')) ++begin;
  size_t n = begin < end ? size_t(end - begin) : 0;
  if (n > outSize - 1) n = outSize - 1;
  std::memcpy(out, begin, n);
  out[n] = 0;
  return true;
}

}  // namespace

void StartBaseFont(TokenRecord *, Proc *proc) {
  char value[kSizeValue];
  if (!ReadValue(kAttrSize, value, sizeof value, proc)) return;
  const int32_t size = ParseLength(value, kUnitNone, proc);
  if (size >= 1 && size <= 7) proc->save.baseFontSize = kSizeStep[size];
}

void StartFont(TokenRecord *token, Proc *proc) {
  FormatLevel record = EmptyRecord();
  bool changes = false;

  char value[kFaceValue];
  if (ReadValue(kAttrSize, value, kSizeValue, proc)) {
    changes = true;
    const int step = FontSizeStep(value, proc);
    if (step >= 0) record.size = kSizeStep[step];
  }
  if (ReadValue(kAttrFace, value, sizeof value, proc)) {
    changes = true;
    // Only the first family of a list counts.
    for (char *p = value; *p; ++p) {
      if (*p == ',') {
        *p = 0;
        break;
      }
    }
    record.font = InternFontName(value, proc);
  }
  bool colourGiven = false;
  if (ReadValue(kAttrColor, value, kColourValue, proc)) {
    const uint32_t colour = ParseColor(value, proc);
    if (colour != record.colour) {
      record.colour = colour;
      colourGiven = true;
      changes = true;
    }
  }
  if (!changes) return;
  // An element that the full element stack cannot take, or that keeps its
  // parent's formatting past the last level number, sends no face and no
  // colour of its own: nothing would undo them at its end.
  if (ElementTop(proc) >= kElementStackSize - 1) return;
  if (!MakeCustomLevel(token, &record, proc)) return;
  // The face and the colour at once (making the level sends nothing). Font
  // 0 (the table is full) names no font; a number without a record (the
  // table could not grow) sends nothing, and the 255th name is sent as any
  // other.
  if (record.font != 0) EmitFont(record.font, proc);
  if (colourGiven) {
    proc->save.textColor = record.colour;
    SoTextColor(proc, 0, ClearTop(record.colour));
  }
}

void StartSpan(TokenRecord *, Proc *proc) {
  if (proc->utf16Order != 0) return;
  char *style = AttributeBuffer(proc);
  if (!style || !ReadValue(kAttrStyle, style, kBufferLimit, proc)) return;
  char text[kColourText];
  if (!SpanColourText(style, text, sizeof text)) return;
  const uint32_t colour = ParseColor(text, proc);
  if (colour == proc->save.textColor) return;
  // The colour is the host's only; the span end tag restores TextColor.
  SoTextColor(proc, 0, ClearTop(colour));
  SetSpanColourActive(true, proc);
}

void EndSpan(TokenRecord *, Proc *proc) {
  if (!SpanColourActive(proc)) return;
  SetSpanColourActive(false, proc);
  // Outside any colour TextColor holds the "leave as is" value, whose top
  // byte the host must not see.
  SoTextColor(proc, 0, ClearTop(proc->save.textColor));
}

void StartQuotation(TokenRecord *, Proc *proc) {
  EmitUnicodeChar(kOpenQuote, proc);
  proc->save.lastChar = kOpenQuote;  // a following space is kept
}

void EndQuotation(TokenRecord *, Proc *proc) {
  EmitUnicodeChar(kCloseQuote, proc);
  proc->save.lastChar = kCloseQuote;
}

void StartBody(TokenRecord *token, Proc *proc) {
  SaveData &s = proc->save;
  if (s.modeFlags & kModeTitle) CloseTitle(proc);

  char value[kColourValue];
  if (ReadValue(kAttrText, value, sizeof value, proc)) {
    const uint32_t colour = ParseColor(value, proc);
    if (colour != s.textColor || s.textColorKind != 0) {
      SoTextColor(proc, 0, ClearTop(colour));
      s.textColorKind = 0;
      s.textColor = colour;
      SoTextColor(proc, 0, ClearTop(colour));
      FormatLevel record = EmptyRecord();
      record.colour = colour;
      MakeCustomLevel(token, &record, proc);
    }
  }
  if (ReadValue(kAttrLink, value, sizeof value, proc)) s.linkColor = ParseColor(value, proc);
  // bgcolor, or rgb only when bgcolor is absent altogether.
  const uint16_t background = HasAttribute(kAttrBgcolor, proc) ? kAttrBgcolor : kAttrRgb;
  if (ReadValue(background, value, sizeof value, proc)) {
    const uint32_t colour = ParseColor(value, proc);
    if (colour != s.backColor) {
      SoValue(proc, SO_VALUE_BACKGROUND, colour, 0, 0);
      s.backColor = colour;
    }
  }
  s.modeFlags = (s.modeFlags & ~kModeHead) | kModeBody;
}

void EndBody(TokenRecord *, Proc *proc) { proc->save.modeFlags &= ~kModeBody; }

}  // namespace hf
