// Character and entity references: "&name;", "&#123;", "&#x7B;".
#pragma once
#include <stdint.h>

#include "frame/proc.h"

namespace hf {

// Called with the '&' consumed; writes "&", the name and ";" into buffer
// (cleared by the caller), reading at most limit - 1 name characters. Returns
// the code point, or '&' with the stream back where it was.
uint16_t ReadReference(char *buffer, uint16_t limit, Proc *proc);
// The value of a name without its '&' ("amp", "#38", "#x26"); 0 when none.
uint16_t ReferenceValue(const char *name);

}  // namespace hf
