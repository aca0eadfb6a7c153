// The reading loop's interface to the rest of the filter: text emission,
// the three paragraph closing rules, section start with the built-in styles,
// and the description of link targets.
#pragma once
#include <stdint.h>

#include "frame/proc.h"

namespace hf {

// The 45 built-in style records, copied into the live style table at every
// section start.
extern const FormatLevel kDefaultStyles[kStyleCount];

// A decoded document character (So slot 1, or as Unicode under the
// single-byte Windows code pages for characters of 0x100 and above).
void EmitChar(uint16_t c, Proc *proc);
// A character given as a Unicode code point, bracketed by So slot 90 calls
// when the announced set is not Unicode. Marks the paragraph as holding text.
void EmitUnicodeChar(uint16_t c, Proc *proc);
// A tab (So slot 2 with 1) in text: it counts as text and as a space for
// the blanks that follow.
void EmitTab(Proc *proc);
// A literal 8-bit string; a line feed in it is a paragraph end.
void EmitString(const char *text, Proc *proc);
// So slot 5 (1, 0); outside tables a host answer of 1 requests a stop and is
// returned.
int16_t ParagraphBreak(Proc *proc);

// Closing rules shared by the tag handlers.
void EndParagraphIfText(Proc *proc);     // paragraph holds text: one break
void EndParagraphIfOpen(Proc *proc);     // holds text or is open: one break
void CloseParagraphWithGap(Proc *proc);  // text: two breaks; open: one

// Resets the reading state, chooses the character set, sends the font table
// and the base formatting. Also run by the direct parse interface.
int16_t SectionStart(StreamRecord *stream, Proc *proc);

// So slot 96, then So slot 99 (0xC1, kind, string id, 0) and (0xC2, 0, 0, 0).
// Returns what the host wrote for the target.
uint32_t DescribeTarget(uint32_t kind, uint32_t stringId, Proc *proc);

}  // namespace hf
