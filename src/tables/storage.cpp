// Table storage: the growable vector, the cell maps built on it with their
// index by position, the table records in the instance's table array with
// their index by start position, and the small readers the table passes
// share. Records only ever grow in number while the stream is open, so a
// table number saved by the host stays valid.
#include <cstring>

#include "frame/alloc.h"
#include "frame/arrays.h"
#include "frame/check.h"
#include "frame/so.h"
#include "lexer/token.h"
#include "lexer/values.h"
#include "lexer/vocab.h"
#include "tables/tables_int.h"

namespace hf {

// ---------------------------------------------------------------------------
// Growable vector
// ---------------------------------------------------------------------------

GrowVector *CreateGrowVector(uint16_t kind, uint32_t baseIndex, uint32_t elementSize, uint32_t capacity,
                             uint32_t step) {
  auto *v = static_cast<GrowVector *>(MemAlloc(sizeof(GrowVector)));
  if (!v) return nullptr;
  uint8_t *block = nullptr;
  if (capacity) {
    block = static_cast<uint8_t *>(MemAlloc(size_t(capacity) * elementSize));
    if (!block) {
      MemFree(v);
      return nullptr;
    }
  }
  v->headerSize = 48;
  v->kind = kind;
  v->step = step;
  v->elementSize = elementSize;
  v->capacity = capacity;
  v->free = capacity;
  v->baseIndex = baseIndex;
  v->reserved = 0;
  v->data = block;
  v->next = block;
  v->self = v;
  v->block = block;
  return v;
}

int32_t ResizeGrowVector(GrowVector *v, uint32_t capacity) {
  const uint64_t bytes = uint64_t(capacity) * v->elementSize;
  if (bytes > 0x7FFFFFFF) return 0;
  auto *block = static_cast<uint8_t *>(MemRealloc(v->block, size_t(bytes)));
  if (!block) return 0;
  if (capacity >= v->capacity) {
    v->free += capacity - v->capacity;
  } else {
    const uint32_t drop = v->capacity - capacity;
    v->free = v->free > drop ? v->free - drop : 0;
  }
  v->capacity = capacity;
  v->block = block;
  v->data = block;
  v->next = block + size_t(capacity - v->free) * v->elementSize;
  return 1;
}

int32_t AppendGrowVector(GrowVector *v, const void *element) {
  if (v->free == 0) {
    if (v->capacity > UINT32_MAX - v->step || !ResizeGrowVector(v, v->capacity + v->step)) return -1;
    if (v->free == 0) return -1;  // a growth step of 0 gives no room
  }
  if (element) std::memcpy(v->next, element, v->elementSize);
  v->next += v->elementSize;
  --v->free;
  return int32_t(v->baseIndex + v->capacity - v->free - 1);
}

void DestroyGrowVector(GrowVector *v) {
  if (!v) return;
  MemFree(v->block);
  MemFree(v->self);
}

// ---------------------------------------------------------------------------
// Cell map
// ---------------------------------------------------------------------------

namespace {

// Maps up to this many entries are searched in order; past it the index
// pays for itself.
constexpr uint32_t kCellIndexFrom = 32;

uint32_t CellHash(uint32_t row, uint32_t column) {
  uint32_t h = row * 0x9E3779B1u ^ column * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  return h ^ (h >> 13);
}

CellEntry *EntryAt(CellMap *map, uint32_t position) {
  return reinterpret_cast<CellEntry *>(map->entries->data) + position;
}

void DropCellIndex(CellMap *map) {
  MemFree(map->slots);
  map->slots = nullptr;
  map->capacity = 0;
}

void IndexCell(CellMap *map, uint32_t position) {
  const CellEntry *e = EntryAt(map, position);
  const uint32_t mask = map->capacity - 1;
  const uint32_t hash = CellHash(e->row, e->column);
  uint32_t at = hash & mask;
  while (map->slots[at].position) at = (at + 1) & mask;
  map->slots[at] = {position + 1, hash};
}

// Rebuilds the index at twice the entry count or more. Without memory for
// it the map is searched in order: slower, never wrong.
void RebuildCellIndex(CellMap *map) {
  const uint32_t count = CellEntryCount(map);
  uint32_t capacity = 64;
  while (capacity < count * 2) capacity *= 2;
  auto *slots = static_cast<CellIndexSlot *>(MemAlloc(size_t(capacity) * sizeof(CellIndexSlot)));
  DropCellIndex(map);
  if (!slots) return;
  map->slots = slots;
  map->capacity = capacity;
  for (uint32_t i = 0; i < count; ++i) IndexCell(map, i);
}

}  // namespace

uint32_t CellEntryCount(const CellMap *map) {
  return map && map->entries ? map->entries->capacity - map->entries->free : 0;
}

CellMap *CreateCellMap(Proc *proc) {
  auto *map = static_cast<CellMap *>(MemAlloc(sizeof(CellMap)));
  GrowVector *entries = map ? CreateGrowVector(0, 0, sizeof(CellEntry), 4, 4) : nullptr;
  if (!entries) {
    MemFree(map);
    proc->inputFlags |= kInputNoMemory;
    return nullptr;
  }
  map->entries = entries;
  return map;
}

uint8_t *FindCellEntry(CellMap *map, uint32_t row, uint32_t column) {
  if (!map) return nullptr;
  // Each position has at most one entry, so the one the index finds is the
  // first a search in order would find.
  if (map->capacity) {
    const uint32_t mask = map->capacity - 1;
    const uint32_t hash = CellHash(row, column);
    for (uint32_t at = hash & mask; map->slots[at].position; at = (at + 1) & mask) {
      if (map->slots[at].hash != hash) continue;
      CellEntry *e = EntryAt(map, map->slots[at].position - 1);
      if (e->row == row && e->column == column) return &e->bits;
    }
    return nullptr;
  }
  const uint32_t count = CellEntryCount(map);
  for (uint32_t i = 0; i < count; ++i) {
    CellEntry *e = EntryAt(map, i);
    if (e->row == row && e->column == column) return &e->bits;
  }
  return nullptr;
}

void MarkCell(CellMap *map, uint32_t row, uint32_t column, uint8_t bits, Proc *proc) {
  if (!map) return;
  if (uint8_t *found = FindCellEntry(map, row, column)) {
    *found |= bits;
    return;
  }
  const CellEntry entry = {row, column, bits, {0, 0, 0}};
  const int32_t index = AppendGrowVector(map->entries, &entry);
  if (index < 0) {
    proc->inputFlags |= kInputNoMemory;
    return;
  }
  const uint32_t count = CellEntryCount(map);
  if (count >= kCellIndexFrom && count * 2 > map->capacity)
    RebuildCellIndex(map);  // covers the new entry too
  else if (map->capacity)
    IndexCell(map, count - 1);
}

bool TestCell(const TableRecord *table, uint32_t row, uint32_t column, uint8_t mask) {
  const uint8_t *bits = FindCellEntry(table->cellMap, row, column);
  return bits && (*bits & mask);
}

void DestroyCellMap(TableRecord *table) {
  if (CellMap *map = table->cellMap) {
    DestroyGrowVector(map->entries);
    DropCellIndex(map);
    MemFree(map);
  }
  table->cellMap = nullptr;
}

void DestroyTagNote(TableRecord *table) {
  MemFree(table->tagNote.entries);
  table->tagNote = {};
}

void ReleaseTableStorage(TableRecord *table) {
  DestroyCellMap(table);
  DestroyTagNote(table);
  MemFree(table->columnWidths);  // the one block of the three column arrays
  table->columnWidths = nullptr;
  table->columnBackgrounds = nullptr;
  table->columnCellFlags = nullptr;
  table->columnInputs = nullptr;
  table->inputsKept = 0;
  table->columnCapacity = 0;
}

// ---------------------------------------------------------------------------
// Column arrays
// ---------------------------------------------------------------------------

// The three arrays of a record live in one block, widths first, then
// backgrounds, then flags, each as long as the columns held (and for a
// nested table that keeps its column inputs, their five arrays before the
// flags). A table takes the memory of the columns it has, not of the widest
// grid there can be: most tables have a few columns, and a document may
// have thousands of tables.
bool HoldColumns(TableRecord *rec, uint32_t columns, Proc *proc) {
  if (columns > uint32_t(kMaxColumns)) columns = kMaxColumns;
  const uint32_t held = rec->columnCapacity;
  if (columns <= held) return true;
  uint32_t capacity = held * 2 > columns ? held * 2 : columns;
  if (capacity < 4) capacity = 4;
  if (capacity > uint32_t(kMaxColumns)) capacity = kMaxColumns;
  // Room for the kept column inputs too, when the record keeps them: five
  // more arrays, between the backgrounds and the flags.
  const bool inputs = rec->keepsInputs && (held == 0 || rec->columnInputs);
  const size_t bytes = size_t(capacity) * ((inputs ? 7 : 2) * sizeof(uint32_t) + sizeof(uint16_t));
  auto *block = static_cast<uint8_t *>(MemAlloc(bytes));  // zero-filled
  if (!block) {
    proc->inputFlags |= kInputNoMemory;
    return false;
  }
  auto *widths = reinterpret_cast<uint32_t *>(block);
  auto *backgrounds = widths + capacity;
  uint32_t *kept = inputs ? backgrounds + capacity : nullptr;
  auto *flags = reinterpret_cast<uint16_t *>(backgrounds + capacity * (inputs ? 6 : 1));
  if (held) {
    std::memcpy(widths, rec->columnWidths, held * sizeof *widths);
    std::memcpy(backgrounds, rec->columnBackgrounds, held * sizeof *backgrounds);
    std::memcpy(flags, rec->columnCellFlags, held * sizeof *flags);
    if (kept)
      for (int k = 0; k < 5; ++k)
        std::memcpy(kept + k * capacity, rec->columnInputs + k * held, held * sizeof *kept);
  }
  rec->columnInputs = kept;
  // The columns not held until now had the fill background, no width and no
  // flags; they keep them.
  for (uint32_t c = held; c < capacity; ++c) backgrounds[c] = rec->columnFill;
  MemFree(rec->columnWidths);
  rec->columnWidths = widths;
  rec->columnBackgrounds = backgrounds;
  rec->columnCellFlags = flags;
  rec->columnCapacity = capacity;
  return true;
}

void FitColumns(TableRecord *rec, Proc *proc) {
  if (!HoldColumns(rec, GridColumns(rec), proc)) rec->columnCount = uint16_t(rec->columnCapacity);
}

void FillColumnBackgrounds(TableRecord *rec, uint32_t colour) {
  for (uint32_t c = 0; c < rec->columnCapacity; ++c) rec->columnBackgrounds[c] = colour;
  rec->columnFill = colour;
}

// ---------------------------------------------------------------------------
// Table records
// ---------------------------------------------------------------------------

namespace {

// Arrays up to this many records are searched in order.
constexpr uint32_t kTableIndexFrom = 32;

uint32_t PositionHash(uint32_t position) {
  uint32_t h = position * 0x9E3779B1u;
  return h ^ (h >> 16);
}

void IndexTable(TableIndex *index, uint32_t start, uint16_t number) {
  const uint32_t mask = index->capacity - 1;
  uint32_t at = PositionHash(start) & mask;
  while (index->slots[at] != kNoTable) at = (at + 1) & mask;
  index->slots[at] = number;
}

// Rebuilds the index for the whole array at twice its count or more; when
// the block cannot be had the array is searched from its first record.
void RebuildTableIndex(Proc *proc) {
  const uint32_t count = proc->tableArray.count;
  uint32_t capacity = 64;
  while (capacity < count * 2) capacity *= 2;
  auto *slots = static_cast<uint16_t *>(MemAlloc(size_t(capacity) * sizeof(uint16_t)));
  FreeTableIndex(proc);
  if (!slots) return;
  for (uint32_t i = 0; i < capacity; ++i) slots[i] = kNoTable;
  TableIndex *index = &proc->tableIndex;
  index->slots = slots;
  index->capacity = capacity;
  for (uint32_t i = 0; i < count; ++i) IndexTable(index, TableAt(i, proc)->startPos, uint16_t(i));
}

}  // namespace

void FreeTableIndex(Proc *proc) {
  MemFree(proc->tableIndex.slots);
  proc->tableIndex.slots = nullptr;
  proc->tableIndex.capacity = 0;
}

TableRecord *TableAt(uint32_t number, Proc *proc) {
  return static_cast<TableRecord *>(ArrayGet(&proc->tableArray, number));
}

TableRecord *CurrentTableRecord(Proc *proc) {
  TableRecord *table = TableAt(uint16_t(proc->save.currentTable), proc);
  if (!table) SoFail(proc, 1);
  return table;
}

// Every record is given its start position as it is added, and no table
// starts at position 0 (its start tag comes first), so the search in order
// never meets a record without one.
uint16_t FindTableByStart(uint32_t start, Proc *proc) {
  const TableIndex &index = proc->tableIndex;
  if (index.capacity) {
    const uint32_t mask = index.capacity - 1;
    for (uint32_t at = PositionHash(start) & mask; index.slots[at] != kNoTable; at = (at + 1) & mask) {
      const TableRecord *table = TableAt(index.slots[at], proc);
      if (table && table->startPos == start) return index.slots[at];
    }
    return kNoTable;
  }
  for (uint32_t i = 0; i < proc->tableArray.count; ++i) {
    const TableRecord *table = TableAt(i, proc);
    if (HF_NEVER(table->startPos == 0)) SoFail(proc, 1);
    if (table->startPos == start) return uint16_t(i);
  }
  return kNoTable;
}

uint16_t AddTable(uint32_t start, Proc *proc) {
  RecordArray *array = &proc->tableArray;
  // Every table number taken is a limit, not a lack of memory: the table is
  // read without a record and the reading goes on.
  if (TablesFull(proc)) return kNoTable;
  uint16_t number = 0;
  auto *table = static_cast<TableRecord *>(ArrayAppend(proc, array, &number));
  if (!table) return kNoTable;
  std::memset(table, 0, sizeof *table);
  table->startPos = start;
  // No cell map until a span needs one (most tables have none): a null map
  // reads as empty.
  TableIndex *index = &proc->tableIndex;
  if (array->count >= kTableIndexFrom && uint32_t(array->count) * 2 > index->capacity)
    RebuildTableIndex(proc);  // covers the new record too
  else if (index->capacity)
    IndexTable(index, start, number);
  return number;
}

int TableDepth(uint16_t table, Proc *proc) {
  int depth = 0;
  for (uint16_t t = table; t != kNoTable && depth <= kMaxTableDepth; ++depth) {
    const TableRecord *record = TableAt(t, proc);
    if (!record) break;
    t = record->enclosingTable;
  }
  return depth;
}

// ---------------------------------------------------------------------------
// Shared readers
// ---------------------------------------------------------------------------

uint16_t TableAttribute(uint16_t id, char *buffer, uint16_t size, Proc *proc) {
  return GetAttribute(id, buffer, size, proc) && buffer[0] != 0;
}

uint32_t TagBackground(uint32_t otherwise, Proc *proc) {
  char value[15];
  if (TableAttribute(kAttrBgcolor, value, sizeof value, proc) || TableAttribute(kAttrRgb, value, sizeof value, proc))
    return ParseColor(value, proc);
  return otherwise;
}

namespace {
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when a length names a unit of its own that ParseLength applies, so
// that its value is in twips already (read as ParseLength reads it: digits,
// a fraction, then the unit).
bool HasOwnUnit(const char *text) {
  const char *p = text[0] == '"' ? text + 1 : text;
  if (!IsDigit(*p)) return false;  // hexadecimal numbers and words have none
  while (IsDigit(*p)) ++p;
  if (*p == '.' || *p == ',') {
    ++p;
    while (IsDigit(*p)) ++p;
  }
  if (*p == '*' || *p == '%') return false;
  const uint16_t unit = LookupUnit(p);
  return unit >= kUnitPica && unit <= kUnitPixel;
}
}  // namespace

int64_t TableLength(const char *text, int64_t perPixel, Proc *proc) {
  const int64_t v = ParseLength(text, kUnitNone, proc);
  if (v < 0 || HasOwnUnit(text)) return v;
  return v * perPixel;
}

}  // namespace hf
