// Placeholder bodies until the element stack and the levels are written;
// removed function by function as the real ones land.
#include "state/levels.h"
#include "state/stack.h"

namespace hf {
bool IsStacked(unsigned) { return false; }
int16_t PushElement(ElementEntry *, Proc *) { return -1; }
int16_t PopElement(ElementEntry *, Proc *) { return -1; }
int16_t PeekElement(uint8_t *, uint8_t *, int16_t *, uint8_t *, Proc *) { return -1; }
void RemoveElementAt(int, Proc *) {}
FormatLevel *CurrentLevel(Proc *) { return nullptr; }
void ApplyImpliedCloses(TokenRecord *, Proc *, uint32_t *closed) { *closed = 0; }
void CloseAllElements(Proc *) {}
FormatLevel *LevelRecord(int16_t, Proc *) { return nullptr; }
int16_t InternLevel(const FormatLevel *, Proc *) { return -1; }
void ApplyStyle(const FormatLevel *, FormatLevel *, Proc *) {}
void MakeTagLevel(TokenRecord *, Proc *) {}
void MakeCustomLevel(TokenRecord *, const FormatLevel *, Proc *) {}
void TransitionFormatting(int16_t, int16_t, uint32_t, Proc *) {}
void ReassertFormatting(Proc *) {}
void EmitAlignment(uint8_t, Proc *) {}
void UpdateIndents(Proc *) {}
uint8_t InternFontName(const char *, Proc *) { return 0xFF; }
void EmitFont(uint8_t, Proc *) {}
}  // namespace hf
