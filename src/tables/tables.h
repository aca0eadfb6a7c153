// Tables: what the rest of the filter asks of them, and their storage. The
// read loop resumes a table's description, a rule inside a cell takes the
// current column's width, and stream open and close make and free the table
// records. Table storage is one fixed-size record per table in the
// instance's table array, holding what the pre-scan measured and what
// emission and resuming need. The machinery that fills and reads the records
// comes with the table tags; until then no table is measured or described.
#pragma once
#include <stdint.h>

#include "frame/proc.h"

namespace hf {

// Twips: the width available to a full-width rule and to a top-level table.
constexpr int32_t kPageWidth = 9360;

constexpr int kMaxColumns = 256;

struct CellMap;

struct TableRecord {
  uint32_t startPos;       // stream position just after the table start tag
  uint32_t firstRowId;
  uint32_t firstCellId;
  uint32_t opened;
  uint16_t enclosingTable; // 0xFFFF for a top-level table
  uint16_t savedRow;
  uint16_t savedColumn;
  uint16_t savedCellCounter;
  uint32_t savedModeFlags;
  uint16_t rowCount;
  uint16_t columnCount;
  uint32_t captionPos;
  uint32_t width;
  uint32_t widthGiven;
  uint32_t widthPercent;
  uint32_t totalWidth;
  uint32_t border;
  uint32_t cellSpacing;
  uint32_t cellPadding;
  uint16_t tableFlags;
  int16_t savedListLevel;
  ListLevelRecord savedLists[kListLevels];
  uint16_t savedBlockquoteDepth;
  uint32_t rowHeight;
  uint32_t rowsWithHeight;
  uint32_t sumRowHeights;
  uint32_t tableHeight;
  uint32_t defaultBackground;
  uint32_t rowBackground;
  uint16_t columnCellFlags[kMaxColumns];
  uint32_t columnBackgrounds[kMaxColumns];
  uint32_t columnWidths[kMaxColumns];
  CellMap *cellMap;
};

// Frees the cell map of a record (none yet: no table is measured).
void DestroyCellMap(TableRecord *table);

// Stream open: an empty table array.
void InitTables(Proc *proc);
// Stream close: every table's cell map, then the table array.
void FreeTables(Proc *proc);

// A read call that begins inside a table (ModeFlags has kModeTable) first
// continues the table's description; true when the call ends there.
bool ResumeTable(Proc *proc);

// The width in twips of the current column of the current table, for a rule
// drawn inside a cell.
int32_t CurrentColumnWidth(Proc *proc);

}  // namespace hf
