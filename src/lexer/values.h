// Parsers for attribute values: lengths, colours, the align keyword, the text
// of a list item's number, and the registration of a text with the host.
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
// Registers an 8-bit text with the host (So slot 51); the host's id, or -1
// for an empty text or when no temporary block can be had.
int32_t RegisterString(const char *text, Proc *proc);

}  // namespace hf
