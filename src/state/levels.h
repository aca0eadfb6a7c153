// Formatting levels: complete records of the character and paragraph
// formatting in force inside an element, interned in a pool so that a stack
// entry needs only a 16-bit number. Transitions between two levels send the
// host exactly the differences. Also the paragraph indents, the alignment
// calls and the font-name table.
#pragma once
#include <stdint.h>

#include "frame/arrays.h"
#include "frame/proc.h"

namespace hf {

// Options of TransitionFormatting.
constexpr uint32_t kTransitionFromNone = 0x02;

inline FormatLevel *LevelRecord(int16_t level, Proc *proc) {
  if (level < 0) return nullptr;
  return static_cast<FormatLevel *>(ArrayGet(&proc->levelPool, uint32_t(level)));
}
// Frees the index over the level pool (at stream open and close).
void FreeLevelIndex(Proc *proc);
// Finds an equal level (all fields but the style number and spares) or adds
// one; -1 (and the out-of-memory mark) when the pool cannot grow.
int16_t InternLevel(const FormatLevel *record, Proc *proc);
// Forgets the remembered levels of MakeTagLevel (the style table changes, or
// the pool starts afresh).
void ForgetLevelMemo(Proc *proc);
// Merges a style record into a working copy of a level.
void ApplyStyle(const FormatLevel *style, FormatLevel *level, Proc *proc);
// The token's level from its style number (live style table row).
void MakeTagLevel(TokenRecord *token, Proc *proc);
// The token's level from an explicit style record; style number becomes
// kStyleExplicit. False when the pool could not take the level (it holds
// every level number there is, or memory ran out): the element then keeps
// its parent's formatting, and a handler sends none of its own at once.
bool MakeCustomLevel(TokenRecord *token, const FormatLevel *style, Proc *proc);
// Sends the differences between two levels.
void TransitionFormatting(int16_t from, int16_t to, uint32_t options, Proc *proc);
// The top element's formatting in full.
void ReassertFormatting(Proc *proc);
// So slot 99 (0x0C, code) and (0x14, 0, 0, 2) for alignments 2, 8, 4, 0x10.
void EmitAlignment(uint8_t alignment, Proc *proc);
// Modes whose text keeps its own spacing: no indents.
constexpr uint32_t kModeNoIndents = kModePre | kModeListing | kModeXmp | kModePlaintext | kModeIndentOff;
// The indents computed and sent when they differ from the remembered ones.
void SendIndents(Proc *proc);
// Sends the paragraph indents when they differ from the remembered ones.
// Inline: it runs after every tag, and mostly the indents are all 0 (no
// indented mode, no list, no block quote) and known to be so already.
inline void UpdateIndents(Proc *proc) {
  const SaveData &s = proc->save;
  const bool noMargins = (s.modeFlags & kModeNoIndents) ||
                         (!(s.modeFlags & kModeIndented) && s.listLevel < 0);
  if (noMargins && s.blockquoteDepth == 0 && (proc->indents[0] | proc->indents[1] | proc->indents[2]) == 0)
    return;
  SendIndents(proc);
}
// Font number (position + 1) of a name, adding it when new; 0 when the table
// is full, kFontFailed when it cannot grow.
uint8_t InternFontName(const char *name, Proc *proc);
constexpr uint8_t kFontFailed = 0xFF;
// So slot 31 for the built-in fonts, So slot 32 for named ones.
void EmitFont(uint8_t font, Proc *proc);

}  // namespace hf
