// Text emission: document characters, Unicode code points bracketed by
// character-set switches, literal strings, and the paragraph break with the
// stop request it may carry; and the three paragraph closing rules.
#include "emit/emit.h"

#include "frame/so.h"
#include "input/decode.h"

namespace hf {
namespace {

// The single-byte Windows code pages: characters of 0x100 and above cannot be
// sent in them and go out as Unicode.
constexpr uint32_t kWindowsPagesFirst = 0x14E20100;
constexpr uint32_t kWindowsPagesLast = 0x14E90100;

}  // namespace

void EmitWideChar(uint16_t c, Proc *proc) {
  const uint32_t announced = proc->save.announcedCharset;
  if (announced < kWindowsPagesFirst || announced > kWindowsPagesLast)
    SoEmitChar(proc, c);
  else
    EmitUnicodeChar(c, proc);
}

void EmitUnicodeChar(uint16_t c, Proc *proc) {
  proc->save.paraFlags |= kParaText;
  const uint32_t announced = proc->save.announcedCharset;
  const bool bracket = announced != VW_HOST_CHARSET_UNICODE;
  if (bracket) SoCharset(proc, VW_HOST_CHARSET_UNICODE);
  SoEmitChar(proc, c);
  if (bracket) SoCharset(proc, announced);
}

void EmitTab(Proc *proc) {
  SoEmitControl(proc, SO_CONTROL_TAB);
  proc->save.paraFlags |= kParaText;
  proc->save.lastChar = 0x20;
}

void EmitString(const char *text, Proc *proc) {
  proc->save.paraFlags |= kParaText;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    if (*p == '\n') {
      SoEmitBreak(proc, SO_BREAK_PARAGRAPH, 0);  // its answer is not looked at
      proc->save.lastChar = 0x20;
    } else {
      proc->save.lastChar = *p;
      SoEmitChar(proc, *p);
    }
  }
  proc->save.lastChar = 0;
}

int16_t ParagraphBreak(Proc *proc) {
  proc->save.paraFlags &= ~(kParaText | kParaOpen | kParaHanging);
  proc->save.lastChar = 0;
  int16_t result = SoEmitBreak(proc, SO_BREAK_PARAGRAPH, 0);
  if (proc->save.modeFlags & kModeTable) {
    result = 0;  // a table row is the unit of stopping inside tables
  } else if (result == 1) {
    proc->inputFlags |= kInputStop;
  } else {
    result = 0;
  }
  if (proc->save.paraFlags & kParaLineShift) ReturnAtLineEnd(proc);
  return result;
}

void EndParagraphIfText(Proc *proc) {
  if (proc->save.paraFlags & kParaText) ParagraphBreak(proc);
}

void EndParagraphIfOpen(Proc *proc) {
  if (proc->save.paraFlags & (kParaText | kParaOpen)) ParagraphBreak(proc);
}

void CloseParagraphWithGap(Proc *proc) {
  const uint16_t flags = proc->save.paraFlags;
  if (!(flags & (kParaText | kParaOpen))) return;
  if (flags & kParaText) ParagraphBreak(proc);
  ParagraphBreak(proc);
}

}  // namespace hf
