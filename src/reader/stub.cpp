// Placeholder bodies until the reading loop is written; removed function by
// function as the real ones land.
#include "reader/reader.h"

namespace hf {
const FormatLevel kDefaultStyles[kStyleCount] = {};
void EmitChar(uint16_t, Proc *) {}
void EmitUnicodeChar(uint16_t, Proc *) {}
void EmitString(const char *, Proc *) {}
int16_t ParagraphBreak(Proc *) { return 0; }
void EndParagraphIfText(Proc *) {}
void EndParagraphIfOpen(Proc *) {}
void CloseParagraphWithGap(Proc *) {}
int16_t SectionStart(StreamRecord *, Proc *) { return 0; }
uint32_t DescribeTarget(uint32_t, uint32_t, Proc *) { return 0; }
}  // namespace hf

extern "C" {
VW_EXPORT int16_t VW_CALL VwStreamSection(StreamRecord *stream, Proc *proc) { return 0; }
VW_EXPORT int16_t VW_CALL VwStreamRead(StreamRecord *stream, Proc *proc) { return 0; }
}
