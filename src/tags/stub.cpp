// Placeholder bodies until the tag handlers are written; removed function by
// function as the real ones land.
#include "lists/lists.h"
#include "tags/handlers.h"
#include "tags/tags.h"

namespace hf {
StartHandler StartHandlerFor(uint8_t) { return nullptr; }
EndHandler EndHandlerFor(uint8_t) { return nullptr; }
uint16_t StartList(TokenRecord *, Proc *) { return 0; }
uint16_t StartListItem(Proc *) { return 0; }
void EmitItemLabel(uint16_t, Proc *) {}
}  // namespace hf
