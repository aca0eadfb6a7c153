// Lists: ordered, unordered, menu and directory lists, their starts and ends,
// their items and item labels, and the list-level records that definition
// lists share with them.
#pragma once
#include <stdint.h>

#include "frame/proc.h"

namespace hf {

// Bullet code points.
constexpr uint16_t kBulletDisc = 0x2022;
constexpr uint16_t kBulletCircle = 0x25CB;
constexpr uint16_t kBulletSquare = 0x25AA;

// The record of list level `level`, or null outside levels 0..9 (deeper lists
// have none, and a save record from the host may hold any level).
inline ListLevelRecord *ListRecordAt(int level, Proc *proc) {
  return level >= 0 && level < kListLevels ? &proc->save.lists[level] : nullptr;
}
inline ListLevelRecord *CurrentListRecord(Proc *proc) { return ListRecordAt(proc->save.listLevel, proc); }
// A list opens one level deeper (also past the records) or closes one.
inline void EnterListLevel(Proc *proc) {
  if (proc->save.listLevel < INT16_MAX) ++proc->save.listLevel;
}
inline void LeaveListLevel(Proc *proc) {
  if (proc->save.listLevel >= 0) --proc->save.listLevel;
}
inline void SetKindBit(uint16_t *kind, uint16_t bit, bool on) {
  *kind = on ? uint16_t(*kind | bit) : uint16_t(*kind & ~bit);
}

// Start tags of ol, ul, menu and dir.
void StartList(TokenRecord *token, Proc *proc);
// Start tags of li.
void StartListItem(Proc *proc);
// End tags: ol (which remembers its count for a later `continue`), ul, and
// menu and dir.
void EndOrderedList(TokenRecord *token, Proc *proc);
void EndUnorderedList(TokenRecord *token, Proc *proc);
void EndMenuOrDir(TokenRecord *token, Proc *proc);
// The end of a dl, ul or ol: the last item's paragraph ends, an outermost
// list that is not compact is followed by an empty paragraph, and the list
// level is left.
void CloseList(Proc *proc);

// Emits the current item's label: a bullet code point, or any non-zero
// value for an ordered list's number.
void EmitItemLabel(uint16_t label, Proc *proc);
// Appends the current item number of list level `level` (0-based) to the
// NUL-terminated text in buffer, keeping the whole within size - 1.
void NumberText(int level, char *buffer, uint16_t size, Proc *proc);

}  // namespace hf
