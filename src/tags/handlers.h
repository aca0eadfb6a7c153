// The seam between the dispatcher and the tag handlers: the dispatcher routes
// a start or end tag that it does not handle itself to the handler that these
// tables give for its tag id. A null handler means the tag does nothing.
#pragma once
#include <stdint.h>

#include "frame/proc.h"

namespace hf {

using StartHandler = void (*)(TokenRecord *, Proc *);
using EndHandler = void (*)(TokenRecord *, Proc *);

// The start-tag handler of a tag id; null for tags without one.
StartHandler StartHandlerFor(uint8_t tag);
// The end-tag handler of a tag id; null for tags without one.
EndHandler EndHandlerFor(uint8_t tag);

// The generic path of the character formatting tags, for handlers that end
// in it: the style number from the tag table when the token has none yet,
// then MakeTagLevel.
void ApplyGenericPath(TokenRecord *token, Proc *proc);

}  // namespace hf
