// Lists: ordered, unordered, menu and directory lists and their item labels.
#pragma once
#include <stdint.h>

#include "frame/proc.h"

namespace hf {

// Bullet code points.
constexpr uint16_t kBulletDisc = 0x2022;
constexpr uint16_t kBulletCircle = 0x25CB;
constexpr uint16_t kBulletSquare = 0x25AA;

// List kind bits of a ListLevelRecord.
enum ListKindBits : uint16_t {
  kListUnordered = 0x0001,
  kListOrdered = 0x0002,
  kListMenu = 0x0004,
  kListDir = 0x0008,
  kListDefinition = 0x0010,
  kListKindMask = 0x001F,
  kListUnknownType = 0x0040,
  kListDecimal = 0x0080,
  kListUpperAlpha = 0x0100,
  kListLowerAlpha = 0x0200,
  kListUpperRoman = 0x0400,
  kListLowerRoman = 0x0800,
  kListHeader = 0x1000,
  kListHierarchical = 0x2000,
  kListCompact = 0x4000,
};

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

// For ol, ul, menu and dir start tags. Returns 0.
uint16_t StartList(TokenRecord *token, Proc *proc);
// For li start tags. Returns 0.
uint16_t StartListItem(Proc *proc);
// Emits the current item's label: a bullet code point, or any non-zero
// value for an ordered list's number.
void EmitItemLabel(uint16_t label, Proc *proc);

}  // namespace hf
