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
// 1 and the value (NUL-terminated, at most size - 1 bytes) when the last tag
// carried the attribute with a value; 0 and an empty buffer otherwise.
uint16_t GetAttribute(uint16_t id, char *buffer, uint16_t size, Proc *proc);
// 1 when the last tag carried the attribute, with or without a value.
uint16_t HasAttribute(uint16_t id, Proc *proc);
// 1 when visible text follows before the next table, td or tr tag.
uint16_t HasTextBeforeTableTag(Proc *proc);

}  // namespace hf
