// Inside the tables: the growable vector and the cell map it holds, the
// pieces of the description pass that the read loop and the tags do not
// call, character widths for the measurement, and the helpers the three
// files of this folder share (storage.cpp, prescan.cpp, emit.cpp).
#pragma once
#include <stdint.h>

#include "frame/arrays.h"
#include "frame/proc.h"
#include "lexer/token.h"
#include "lexer/vocab.h"
#include "tables/tables.h"

namespace hf {

// --- Growable vector (storage.cpp) -------------------------------------------

// Fixed-size elements stored contiguously, element i at data + i × element
// size; the element count is capacity − free.
struct GrowVector {
  uint32_t headerSize;   // always 48 (the header's size on 32-bit targets)
  uint32_t kind;         // the 16-bit value given at creation
  uint32_t step;         // elements added per growth
  uint32_t elementSize;
  uint32_t capacity;     // elements
  uint32_t free;         // unused elements left
  uint32_t baseIndex;    // index of the first element
  uint32_t reserved;     // 0
  uint8_t *data;         // element 0
  uint8_t *next;         // the next free element
  GrowVector *self;
  uint8_t *block;        // the element memory
};
#if defined(__i386__)
static_assert(sizeof(GrowVector) == 48);
#endif

// None when either allocation fails (nothing is left allocated then). A
// capacity of 0 allocates no element memory.
GrowVector *CreateGrowVector(uint16_t kind, uint32_t baseIndex, uint32_t elementSize, uint32_t capacity,
                             uint32_t step);
// The index of the new element, or -1 when the vector could not grow. A null
// element appends one whose bytes are left as they are.
int32_t AppendGrowVector(GrowVector *vector, const void *element);
// 1, or 0 when the memory cannot be resized (the vector is unchanged then).
int32_t ResizeGrowVector(GrowVector *vector, uint32_t capacity);
// Frees the element memory and the header; accepts null.
void DestroyGrowVector(GrowVector *vector);

// --- Cell map (storage.cpp) --------------------------------------------------

// One position that a span covers.
struct CellEntry {
  uint32_t row;
  uint32_t column;
  uint8_t bits;  // CellBits
  uint8_t pad[3];
};
static_assert(sizeof(CellEntry) == 12);

// The cell map: a growable vector of entries, at most one per position, and
// beside it an index by position so that a table whose spans cover many
// positions is not searched from its first entry at every lookup. The index
// holds entry positions and is rebuilt from the vector whenever it grows;
// without it (small maps, or no memory for it) the entries are searched in
// order.
struct CellIndexSlot {
  uint32_t position;  // entry position + 1; 0 = empty
  uint32_t hash;      // of the entry's position in the grid: most probes end here
};
struct CellMap {
  GrowVector *entries;
  CellIndexSlot *slots;
  uint32_t capacity;  // a power of two, or 0
};

// A new, empty map; null and the out-of-memory mark when it cannot be had.
CellMap *CreateCellMap(Proc *proc);
// The span bits of the entry at (row, column), or null (also for a null map).
uint8_t *FindCellEntry(CellMap *map, uint32_t row, uint32_t column);
// ORs bits into the entry at (row, column), or adds one with them (the
// out-of-memory mark when it cannot).
void MarkCell(CellMap *map, uint32_t row, uint32_t column, uint8_t bits, Proc *proc);
// Entries in the map; 0 for a null map.
uint32_t CellEntryCount(const CellMap *map);

// --- Table records (storage.cpp) ---------------------------------------------

// The grid columns a record describes: its column count, at most kMaxColumns.
inline uint32_t GridColumns(const TableRecord *rec) {
  return rec->columnCount < kMaxColumns ? rec->columnCount : uint32_t(kMaxColumns);
}
// Makes the record hold the column arrays of at least `columns` columns (at
// most kMaxColumns); false, with the out-of-memory mark, when it cannot.
bool HoldColumns(TableRecord *rec, uint32_t columns, Proc *proc);
// Makes the record hold every column of its grid; when that cannot be had
// the grid is cut to the columns held, so that nothing reads beyond them.
void FitColumns(TableRecord *rec, Proc *proc);
// Every column's background, held or not, becomes `colour`.
void FillColumnBackgrounds(TableRecord *rec, uint32_t colour);
// The background of a column, held or not.
inline uint32_t ColumnBackground(const TableRecord *rec, uint32_t column) {
  return column < rec->columnCapacity ? rec->columnBackgrounds[column] : rec->columnFill;
}

// The table whose start position is `start`, or kNoTable.
uint16_t FindTableByStart(uint32_t start, Proc *proc);
// Adds a zeroed record (no cell map or column arrays yet: they are made
// when the table needs them) at the end of the array and indexes it under
// `start`; kNoTable when it cannot be added: with the out-of-memory mark
// when memory ran out, without it when every table number is taken.
uint16_t AddTable(uint32_t start, Proc *proc);
// Frees the index over the table array (stream open and close).
void FreeTableIndex(Proc *proc);
// How deep `table` nests: 1 for a top-level table, 0 for none. A chain
// longer than the tables can nest (only a save record from elsewhere could
// hold one) counts as the deepest.
int TableDepth(uint16_t table, Proc *proc);

// --- Measurement (prescan.cpp) -----------------------------------------------

// The conditions a table's bytes would be read under now; the depth and the
// font sizes are a measure's (0 and none here).
TableReading CurrentReading(const Proc *proc);
// True when tokens read under `a` and `b` are the same.
bool SameTokens(const TableReading &a, const TableReading &b);
// For a pass that looks only at tags: the position just after the end tag of
// the table whose start tag ends at `start`, where a reading that counts
// table start and end tags from there would end, when its measure found it
// and the tokens now are those it read; 0 otherwise.
uint32_t KnownTableEnd(uint32_t start, Proc *proc);

// Frees the measure's working blocks kept on the instance (stream close).
void FreeTableScans(Proc *proc);

// The width of a character at the size of a formatting level (null: none).
uint32_t CharWidth(uint16_t ch, const FormatLevel *level);

// --- Tag note (prescan.cpp makes it, emit.cpp reads it) ---------------------

// The tags the row description acts on.
inline bool IsNotedTag(uint8_t tag) {
  return IsTableFamily(tag) || tag == kTagCenter || tag == kTagTbody || tag == kTagTfoot || tag == kTagThead;
}
// A note holds at most this many entries (12 bytes each): a table with more
// tags is described from its last entry on by reading every token.
constexpr uint32_t kMaxNotedTags = 1u << 15;
// Frees a record's note.
void DestroyTagNote(TableRecord *table);

// --- Description pass (emit.cpp) ---------------------------------------------

// Reads the tokens of row `row` and fills the record's per-column arrays: 0
// when done, 1 when the row is beyond the row count, kNoTable without a
// current table or a buffer.
uint16_t ReadRowFormat(uint16_t row, Proc *proc);
// The row's description and its cells' (So slots 85 and 98) and the (0x0B, 0)
// break; the host's answer to the break, or 0 when the row was not described.
int16_t DescribeRow(uint16_t row, Proc *proc);
// Reads up to and including the end tag of the table whose start tag was
// just read.
void SkipNestedTable(Proc *proc);

// --- Shared helpers ------------------------------------------------------------

// 1 when the last tag carried the attribute with a non-empty value, which is
// then in buffer (at most size − 1 bytes); an empty value counts as absent.
uint16_t TableAttribute(uint16_t id, char *buffer, uint16_t size, Proc *proc);
// The bgcolor of the last tag, or else its rgb, as a colour; `otherwise`
// when it has neither.
uint32_t TagBackground(uint32_t otherwise, Proc *proc);
// A length in twips whose plain numbers count `perPixel` twips each; a
// value with a unit of its own is in twips already; a percentage stays
// negated, as ParseLength gives it.
int64_t TableLength(const char *text, int64_t perPixel, Proc *proc);
// One token for the table passes. A stop that the host has asked for ends
// the read call, not a measurement or a description in progress: the token
// is read as if the stop bit were clear, and the bit is kept.
inline uint16_t NextTableToken(TokenRecord *token, char *buffer, Proc *proc) {
  const uint16_t stop = proc->inputFlags & kInputStop;
  proc->inputFlags &= uint16_t(~kInputStop);
  *token = {0, 0, -1, 0, 0};
  const uint16_t c = NextToken(token, buffer, kBufferLimit, proc);
  proc->inputFlags |= stop;
  return c;
}
// True while nothing but a stop request is in InputFlags.
inline bool Reading(const Proc *proc) { return (proc->inputFlags & ~kInputStop) == 0; }

}  // namespace hf
