// Tables: what the rest of the filter asks of them, and their storage. The
// read loop resumes a table's description and passes over the tags of
// tables nested too deep, a rule inside a cell takes the current column's
// width, stream open and close make and free the table records, and the
// table tags measure, describe and end tables, rows and cells. Table storage
// is one fixed-size record per table in the instance's table array, holding
// what the pre-scan measured and what emission and resuming need.
#pragma once
#include <stdint.h>

#include "frame/proc.h"
#include "lexer/vocab.h"

namespace hf {

// Twips: the width available to a full-width rule and to a top-level table.
constexpr int32_t kPageWidth = 9360;

constexpr int kMaxColumns = 256;

struct CellMap;
struct RowStateLog;

// The tags of a table's own tokens (not those of the tables measured inside
// it) that the row description acts on, in the order its last measure read
// them, all of them up to the last entry: the description, reading the same
// bytes under the same tokens, seeks from one to the next instead of reading
// every token between. After a table start tag the measure may have read on
// elsewhere (a nested table measured, or passed over as measured before):
// what lies between the tag and where it read on is not in the note, and a
// description that finds itself there reads on token by token, as it does
// after the last entry (a note holds at most kMaxNotedTags). Most tags are
// not even read again: all the description takes of them is their end,
// their tag and flags, and attributes it does not ask for.
struct TagNote {
  struct Entry {
    uint32_t pos;     // where the tag's token begins
    uint32_t resume;  // where the measure read on after it
    uint8_t tag;
    uint8_t flags;    // its kTokStart and kTokEnd
    uint8_t bare;     // TagNote::kRead, kBare or kNothingAsked
  };
  // How the description takes a noted tag: read again (a table start tag,
  // or a tag with attributes it asks for); not read, as a tag that kept no
  // attribute; not read, as a tag whose kept attributes it does not ask for
  // (read again only where what the tag leaves behind is looked at after
  // the description: when it is the last tag of a row).
  static constexpr uint8_t kRead = 0, kBare = 1, kNothingAsked = 2;
  Entry *entries;
  uint32_t count;
  uint32_t capacity;
  uint32_t hint;      // where the last search ended
  bool full;          // no more entries are added in this measure
};

// What reading a table's bytes depends on besides the bytes: the decoding
// and the literal modes of the token reader (the tokens), and for a measure
// also the font sizes in force (the widths) and how deep it nests.
struct TableReading {
  uint32_t literalModes;
  uint16_t charset;
  uint16_t baseCharset;
  uint16_t utf16Order;
  uint16_t baseFontSize;
  uint8_t hasLevel;
  uint8_t levelSize;
  uint8_t depth;
};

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
  // Per grid column, held for as many columns as the table's measurements
  // have met (columnCapacity, at most kMaxColumns, grown as needed): flags
  // and background of the cells of the row being described, and the final
  // widths. A column beyond them reads as 0, its background as columnFill.
  // After a measurement every column of the grid is held.
  uint16_t *columnCellFlags;
  uint32_t *columnBackgrounds;
  uint32_t *columnWidths;
  uint32_t columnCapacity;
  uint32_t columnFill;
  CellMap *cellMap;
  RowStateLog *rowLog;  // what a stopped description needs to go on; null until it first stops
  // Where the last measure met the tags the row description acts on, so that
  // the description seeks from one to the next.
  TagNote tagNote;
  // What the last measure computed the column widths from, kept for a
  // nested table whose width depends on where it stands: in the column
  // block, five arrays of columnCapacity (percentages, widest words, widest
  // lines, images, nested tables), or null.
  uint32_t *columnInputs;
  uint64_t keptPercentSum;
  // The last measure: where its reading ended, and what it needs for another
  // measure under the same conditions to be known to give what it gave, so
  // that it is not made again. A record that is not opened changes only by
  // being measured; `changes` counts its measures and its opening, so that
  // a measure sees whether the tables measured inside it (numbered
  // innerFirst to innerLast) are as it left them.
  uint32_t endPos;           // just after the end tag the reading ended at; 0 when not known
  uint32_t changes;
  uint32_t innerChanges;     // the sum of `changes` of innerFirst..innerLast after the last measure
  uint32_t keptPercentCount;
  uint32_t keptNextCol;
  uint16_t innerFirst;       // innerFirst > innerLast: none
  uint16_t innerLast;
  TableReading reading;      // under which the last measure read
  uint8_t reusable;          // another measure under the same conditions gives what the last one gave
  uint8_t keptColSeen;
  uint8_t keepsInputs;       // the column block is made with room for the inputs
  uint8_t inputsKept;        // it holds those of the last measure
};

// Table flags.
enum TableFlagBits : uint16_t {
  kFrameTop = 0x0001,
  kFrameBottom = 0x0002,
  kFrameLeft = 0x0004,
  kFrameRight = 0x0008,
  kFrameAll = 0x000F,
  kRulesGroups = 0x0010,
  kRulesRows = 0x0020,
  kRulesCols = 0x0040,
  kRulesAll = 0x0080,
  kTableLeft = 0x0100,
  kTableRight = 0x0200,
  kTableCentre = 0x0400,
  kCaptionTop = 0x0800,
  kCaptionBottom = 0x1000,
  kCaptionLeft = 0x2000,
  kCaptionRight = 0x4000,
  kCaptionBefore = kCaptionTop | kCaptionLeft | kCaptionRight,  // replayed at the table's start
  kGroupRulePending = 0x8000,
};

// Span bits of a cell map entry.
enum CellBits : uint8_t {
  kCellToNextRow = 0x20,
  kCellFromPreviousRow = 0x10,
  kCellToNextColumn = 0x80,
  kCellFromPreviousColumn = 0x40,
};

constexpr uint16_t kNoTable = 0xFFFF;
// Table numbers are 16-bit and kNoTable names none, so a stream holds at
// most this many table records. A table met once they are all taken has no
// record: it is read as the text of the cell (or the page) it stands in.
constexpr uint32_t kMaxTables = kNoTable;
inline bool TablesFull(const Proc *proc) { return proc->tableArray.count >= kMaxTables; }
// Tables nest at most this deep; a table that would be one level deeper is
// ignored, with every table tag inside it, in every pass.
constexpr int kMaxTableDepth = 10;

// Frees the cell map of a record.
void DestroyCellMap(TableRecord *table);
// Frees everything a record holds: its cell map, its column arrays and its
// tag note.
void ReleaseTableStorage(TableRecord *table);
// Frees the record's log of the rows at which its description stopped.
void DestroyRowStateLog(TableRecord *table);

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

// --- For the table tags -------------------------------------------------------

// The record of table `number`, or null (a number beyond the array, or -1).
// The address is valid until the next table is added.
TableRecord *TableAt(uint32_t number, Proc *proc);
// The current table's record; null, after So slot 20 with 1, when it cannot
// be had.
TableRecord *CurrentTableRecord(Proc *proc);
// Measures the table whose start tag was just read (its attributes still
// readable), the stream right after the tag; returns its number, or kNoTable
// when no record can be added. The stream is left after the table's end tag
// (or at the end of the input).
uint16_t BeginTable(uint16_t enclosing, uint32_t available, uint32_t background, Proc *proc);
// Describes the current table's rows to the host; 1 when a top-level
// table's description stopped at the host's request (the read call ends),
// kNoTable without a current table, 0 otherwise.
uint16_t DescribeTable(Proc *proc);
// Content-pass breaks: the end of a cell (one break per grid column it and
// the covered columns after it take), the columns a cell of an earlier row
// covers, and the end of a row (the row filled up with empty cells).
void EndCell(Proc *proc);
void SkipCoveredCells(Proc *proc);
void EndRow(Proc *proc);
// True when the cell map of `table` marks (row, column) with a bit of mask.
bool TestCell(const TableRecord *table, uint32_t row, uint32_t column, uint8_t mask);

// The tags that a table nested too deep takes with it.
inline bool IsTableFamily(uint8_t tag) {
  return tag == kTagTable || tag == kTagTr || tag == kTagTd || tag == kTagTh || tag == kTagCaption ||
         tag == kTagCol;
}
// IsIgnoredTableTag for a tag of the table family.
bool IsIgnoredTableFamilyTag(const TokenRecord &token, Proc *proc);
// For the read loop and the caption replay: true for a table tag that lies
// inside a table nested deeper than kMaxTableDepth, which is passed over
// silently (the text around it belongs to the enclosing cell). Most tags are
// none of the table tags: they are answered without a call.
inline bool IsIgnoredTableTag(const TokenRecord &token, Proc *proc) {
  return IsTableFamily(token.tag) && IsIgnoredTableFamilyTag(token, proc);
}

}  // namespace hf
