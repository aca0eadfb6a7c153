// The reading loop's interface to the exported entry points: section start
// with the built-in styles. VwStreamRead and VwStreamSection themselves are
// exported from here.
#pragma once
#include <stdint.h>

#include "frame/proc.h"

namespace hf {

// The 45 built-in style records, copied into the live style table at every
// section start.
extern const FormatLevel kDefaultStyles[kStyleCount];

// Resets the reading state, chooses the character set, sends the font table
// and the base formatting. Also run by the direct parse interface.
int16_t SectionStart(StreamRecord *stream, Proc *proc);

}  // namespace hf
