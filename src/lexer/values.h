// Parsers for attribute values: lengths, colours, the align keyword, and the
// text of a list item's number.
#pragma once
#include <stdint.h>

#include "frame/proc.h"

namespace hf {

// Alignment codes of ParseAlign (and of style records).
enum AlignCode : uint8_t {
  kAlignNone = 0,
  kAlignFromAttribute = 1,
  kAlignLeft = 2,
  kAlignCenter = 4,
  kAlignRight = 8,
  kAlignJustify = 0x10,
};

// Twips, a negated percentage, relative hundredths, or a plain number.
int32_t ParseLength(const char *text, uint16_t defaultUnit, Proc *proc);
// 0x00BBGGRR.
uint32_t ParseColor(const char *text, Proc *proc);
// The align attribute of the last tag; 0 when absent.
uint16_t ParseAlign(Proc *proc);
// Appends the current item number of list level `level` (0-based) to the
// NUL-terminated text in buffer, keeping the whole within size - 1.
void NumberText(int level, char *buffer, uint16_t size, Proc *proc);

}  // namespace hf
