// Attribute values for the tag handlers and lists: reading a value the way
// every handler does, and parsing lengths, colours and the align keyword.
#pragma once
#include <stdint.h>

#include "frame/proc.h"
#include "lexer/token.h"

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

// The instance's attribute value buffer (2102 bytes, held during a read
// call), or null outside one.
inline char *AttributeBuffer(Proc *proc) { return reinterpret_cast<char *>(proc->attrBuffer); }
// Reads an attribute's value for a handler: 1 only when the last tag carried
// the attribute with a non-empty value. A missing or empty attribute makes
// the handler skip the step that needs it.
inline uint16_t ReadValue(uint16_t id, char *buffer, uint16_t size, Proc *proc) {
  return GetAttribute(id, buffer, size, proc) && buffer[0] != 0;
}
// Reads an attribute whose value keeps "&" as written (for dingbat values,
// whose references the handler resolves itself). 1 when it has a non-empty
// value.
uint16_t GetRawAttribute(uint16_t id, char *buffer, uint16_t size, Proc *proc);
// The code point of a dingbat value that begins with "&": the value is cut at
// the first ';' found within `scan` bytes and the name after the "&" looked
// up; 0 when it names nothing.
uint16_t DingbatReference(char *value, uint32_t scan);

// Twips, a negated percentage, relative hundredths, or a plain number.
int32_t ParseLength(const char *text, uint16_t defaultUnit, Proc *proc);
// 0x00BBGGRR.
uint32_t ParseColor(const char *text, Proc *proc);
// The align attribute of the last tag; 0 when absent.
uint16_t ParseAlign(Proc *proc);

}  // namespace hf
