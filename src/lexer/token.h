// The token reader: cuts the decoded character stream into text characters,
// references, start tags, end tags and skipped markup, keeps the raw text of
// a tag in the caller's buffer and records where each known attribute's value
// starts, so that handlers can read it back on demand.
#pragma once
#include <stdint.h>

#include "frame/proc.h"

namespace hf {

// Reads one token. Returns the character (character tokens), the code point
// (resolved reference), '&' (unresolved), '<' (tags and skipped markup), or
// 0xFFFF at the end of the input, leaving the token untouched. buffer holds
// size + 2 bytes.
uint16_t NextToken(TokenRecord *token, char *buffer, uint16_t size, Proc *proc);
// The value of `entry`, one of the last tag's attribute entries with a
// value, read again into buffer (NUL-terminated, at most size - 1 bytes,
// size > 0).
void ReadAttributeValueAgain(const AttributeEntry *entry, char *buffer, uint16_t size, Proc *proc);

// The first of the last tag's attribute entries for `id` with a value, or
// null. Inline with its callers: most questions find no attribute, and the
// search is cheaper than a call.
inline const AttributeEntry *FindAttributeWithValue(uint16_t id, const Proc *proc) {
  const uint16_t count = proc->attributeCount < kMaxAttributes ? proc->attributeCount : kMaxAttributes;
  for (uint16_t i = 0; i < count; ++i) {
    const AttributeEntry *entry = &proc->attributes[i];
    if (entry->id == id && entry->valuePos != 0) return entry;
  }
  return nullptr;
}

// 1 and the value (NUL-terminated, at most size - 1 bytes) when the last tag
// carried the attribute with a value; 0 and an empty buffer otherwise.
inline uint16_t GetAttribute(uint16_t id, char *buffer, uint16_t size, Proc *proc) {
  if (size == 0) return 0;
  buffer[0] = 0;
  const AttributeEntry *entry = FindAttributeWithValue(id, proc);
  if (!entry) return 0;
  ReadAttributeValueAgain(entry, buffer, size, proc);
  return 1;
}

// 1 when the last tag carried the attribute, with or without a value.
inline uint16_t HasAttribute(uint16_t id, const Proc *proc) {
  const uint16_t count = proc->attributeCount < kMaxAttributes ? proc->attributeCount : kMaxAttributes;
  for (uint16_t i = 0; i < count; ++i)
    if (proc->attributes[i].id == id) return 1;
  return 0;
}
// 1 when visible text follows before the next table, td or tr tag.
uint16_t HasTextBeforeTableTag(Proc *proc);

}  // namespace hf
