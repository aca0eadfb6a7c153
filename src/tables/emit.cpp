// Table emission: the description pass, which reads a table's rows once
// more to tell the host every row's and grid cell's geometry before their
// content, and the cell and row ends of the content pass. A top-level
// table's description can stop after any row at the host's request and
// continue in the next read call.
#include <cstring>

#include "frame/alloc.h"
#include "frame/arrays.h"
#include "frame/check.h"
#include "frame/so.h"
#include "input/decode.h"
#include "input/stream.h"
#include "lexer/token.h"
#include "lexer/values.h"
#include "lexer/vocab.h"
#include "state/stack.h"
#include "tables/table_text.h"
#include "tables/tables_int.h"

namespace hf {
namespace {

// Column cell flags of the row being described.
enum ColumnFlagBits : uint16_t {
  kAlignBitLeft = 0x0001,
  kAlignBitRight = 0x0002,
  kAlignBitCentre = 0x0004,
  kAlignBits = 0x0007,
  kHeaderCell = 0x0100,
  kDataCell = 0x0200,
  kCellBegins = 0x0800,
};

constexpr uint32_t kListIndentStep = 540;
constexpr uint32_t kEndPosition = 0xFFFFFFFF;  // TellPosition once the input has ended
constexpr uint32_t kBlockquoteStep = 720;
constexpr uint8_t kRowCovered = kCellFromPreviousRow;

uint32_t Columns(const TableRecord *rec) {
  return rec->columnCount < kMaxColumns ? rec->columnCount : uint32_t(kMaxColumns);
}

bool IsBlankUnit(uint16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0x08; }

void SkipBlanks(Proc *proc) {
  while (proc->inputFlags == 0 && IsBlankUnit(PeekChar(1, proc))) DecodeChar(proc);
}

uint8_t ColumnSpanBits(uint32_t j, int64_t n) {
  return j == 0 ? kCellToNextColumn : j == n - 1 ? kCellFromPreviousColumn : kCellToNextColumn | kCellFromPreviousColumn;
}
uint8_t RowSpanBits(uint32_t k, int64_t m) {
  return k == 0 ? kCellToNextRow : k == m - 1 ? kCellFromPreviousRow : kCellToNextRow | kCellFromPreviousRow;
}

// Marks the positions a cell at (row, column) spans, inside the grid only:
// nothing reads the others, so a very large span costs no more than the grid.
void MarkSpans(TableRecord *rec, uint32_t row, uint32_t column, Proc *proc) {
  char value[31];
  const int64_t n = TableAttribute(kAttrColspan, value, sizeof value, proc) ? ParseLength(value, kUnitNone, proc) : 0;
  const int64_t m = TableAttribute(kAttrRowspan, value, sizeof value, proc) ? ParseLength(value, kUnitNone, proc) : 0;
  const uint32_t rows = rec->rowCount, columns = Columns(rec);
  if ((m > 1 || n > 1) && !rec->cellMap) rec->cellMap = CreateCellMap(proc);  // made at the first span
  if (m <= 1) {
    if (n <= 1) return;
    for (uint32_t j = 0; j < n && column + j < columns; ++j) MarkCell(rec->cellMap, row, column + j, ColumnSpanBits(j, n), proc);
    return;
  }
  for (uint32_t k = 0; k < m && row + k < rows; ++k) {
    const uint8_t rowBits = RowSpanBits(k, m);
    if (n < 2) {
      MarkCell(rec->cellMap, row + k, column, rowBits, proc);
      continue;
    }
    for (uint32_t j = 0; j < n && column + j < columns; ++j)
      MarkCell(rec->cellMap, row + k, column + j, uint8_t(rowBits | ColumnSpanBits(j, n)), proc);
  }
}

// The state of one row's reading.
struct RowReading {
  uint32_t counter;  // the grid column the next cell takes
  bool begun;        // a tr, td or th was seen
  bool cellOpen;
  uint32_t ignored;  // open tables nested too deep, passed over
};

void BeginRow(TableRecord *rec, RowReading &rr, Proc *proc) {
  rr.begun = true;
  rec->rowBackground = TagBackground(rec->rowBackground, proc);
  char value[15];
  if (TableAttribute(kAttrHeight, value, sizeof value, proc)) {
    const int64_t height = TableLength(value, 20, proc);
    if (height > 0) rec->rowHeight = uint32_t(height > 0x7FFFFFFF ? 0x7FFFFFFF : height);
  }
  if (rec->rowHeight == 0 && rec->tableHeight && rec->rowCount) {
    const uint32_t divisor = uint32_t(rec->rowCount) - rec->rowsWithHeight;
    if (divisor) rec->rowHeight = (rec->tableHeight - rec->sumRowHeights) / divisor;
  }
  const uint16_t align = ParseAlign(proc);
  const uint16_t bits = align == kAlignCenter ? kAlignBitCentre : align == kAlignRight ? kAlignBitRight : kAlignBitLeft;
  for (uint32_t c = 0; c < Columns(rec); ++c)
    rec->columnCellFlags[c] = uint16_t((rec->columnCellFlags[c] & ~kAlignBits) | bits);
}

void BeginCell(TableRecord *rec, uint16_t row, RowReading &rr, bool header, Proc *proc) {
  const uint32_t columns = Columns(rec);
  // A cell beyond the grid (more cells than the widest row the pre-scan
  // counted) is passed over: the row still ends where it ends.
  if (rr.counter >= columns) return;
  const uint32_t c = rr.counter;
  rr.cellOpen = rr.begun = true;
  rec->columnBackgrounds[c] = TagBackground(rec->rowBackground, proc);
  uint16_t flags = uint16_t(rec->columnCellFlags[c] | kCellBegins);
  flags = header ? uint16_t((flags | kHeaderCell) & ~kDataCell) : uint16_t((flags | kDataCell) & ~kHeaderCell);
  switch (ParseAlign(proc)) {
    case kAlignNone: flags |= header ? kAlignBitCentre : kAlignBitLeft; break;
    case kAlignCenter: flags = uint16_t((flags & ~kAlignBits) | kAlignBitCentre); break;
    case kAlignRight: flags = uint16_t((flags & ~kAlignBits) | kAlignBitRight); break;
    default: flags = uint16_t((flags & ~kAlignBits) | kAlignBitLeft); break;
  }
  rec->columnCellFlags[c] = flags;
  MarkSpans(rec, row, c, proc);
  rr.counter = c + 1;
  while (rr.counter < columns && TestCell(rec, row, rr.counter, kCellFromPreviousColumn | kRowCovered)) ++rr.counter;
}

// One tag of a row; true when the row is done.
bool RowTag(TableRecord *rec, uint16_t row, RowReading &rr, const TokenRecord &t, uint32_t before, bool deepest,
            Proc *proc) {
  const bool end = (t.flags & kTokEnd) != 0;
  if (rr.ignored && IsTableFamily(t.tag)) {
    if (t.tag == kTagTable) end ? --rr.ignored : ++rr.ignored;
    return false;
  }
  switch (t.tag) {
    case kTagCenter:
      if (rr.counter > 0 && rr.counter <= Columns(rec)) {
        uint16_t &flags = rec->columnCellFlags[rr.counter - 1];
        flags = uint16_t((flags | kAlignBitCentre) & ~kAlignBitLeft);
      }
      return false;
    case kTagTable:
      if (end) return true;
      if (deepest)
        rr.ignored = 1;
      else
        SkipNestedTable(proc);
      return false;
    case kTagTbody:
    case kTagTfoot:
    case kTagThead:
      rec->tableFlags |= kGroupRulePending;
      return false;
    case kTagTd:
    case kTagTh:
      if (end)
        rr.cellOpen = false;
      else
        BeginCell(rec, row, rr, t.tag == kTagTh, proc);
      return false;
    case kTagTr:
      if (end) return !rr.cellOpen && rr.begun;
      if (rr.begun) {
        SeekPosition(proc, before);  // the next row begins with this tr
        return true;
      }
      BeginRow(rec, rr, proc);
      return false;
    default:
      return false;
  }
}

// The note of the record when it holds the tags of the tokens read now.
const TagNote *UsableNote(const TableRecord *rec, Proc *proc) {
  if (rec->tagNote.count == 0 || !SameTokens(rec->reading, CurrentReading(proc))) return nullptr;
  return &rec->tagNote;
}

// The first tag of the note at or after `here`, a token boundary of the
// reading, when no tag the note leaves out can come before it: -1 when
// `here` lies where the measure read elsewhere (after a table start tag,
// before where it read on), or after the last entry.
int32_t NextNotedTag(const TagNote &note, uint32_t *hint, uint32_t here) {
  const TagNote::Entry *e = note.entries;
  uint32_t k = *hint < note.count ? *hint : note.count;
  if (k > 0 && e[k - 1].pos >= here) {
    uint32_t lo = 0, hi = k;  // a reading gone back: the first entry at or after here
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      if (e[mid].pos < here)
        lo = mid + 1;
      else
        hi = mid;
    }
    k = lo;
  }
  while (k < note.count && e[k].pos < here) ++k;
  *hint = k;
  if (k == note.count || (k > 0 && e[k - 1].resume > here)) return -1;
  return int32_t(k);
}

}  // namespace

uint16_t ReadRowFormat(uint16_t row, Proc *proc) {
  if (proc->save.currentTable == -1) return kNoTable;
  TableRecord *rec = CurrentTableRecord(proc);
  if (!rec) return kNoTable;
  if (row >= rec->rowCount) return 1;
  if (row == 0 && (rec->tableFlags & kRulesGroups)) rec->tableFlags |= kGroupRulePending;
  // The row's tag text, on the stack: one is read for every row.
  char text[kScratchSize] = {};
  if (!GrantScratch(proc)) return kNoTable;
  SkipBlanks(proc);
  rec->rowHeight = 0;
  rec->rowBackground = rec->defaultBackground;

  // The row's first cell takes the first column not covered from above.
  // Columns covered from above keep the flags and background of the row
  // above; the others start afresh.
  const uint32_t columns = Columns(rec);
  RowReading rr = {columns, false, false, 0};
  for (uint32_t c = 0; c < columns; ++c) {
    if (TestCell(rec, row, c, kRowCovered)) continue;
    if (rr.counter == columns) rr.counter = c;
    rec->columnCellFlags[c] = 0;
    rec->columnBackgrounds[c] = 0;
  }
  if (rr.counter >= columns) {
    return 0;
  }
  const bool deepest = TableDepth(uint16_t(proc->save.currentTable), proc) >= kMaxTableDepth;
  // The note takes the reading from one tag it holds to the next; where it
  // cannot, the tokens are read one by one. The record stays where it is: the
  // description adds no table.
  const TagNote *note = UsableNote(rec, proc);
  uint32_t hint = note ? note->hint : 0;
  int32_t unread = -1;  // the entry of the last tag, when it was not read and kept attributes
  while (Reading(proc)) {
    if (note) {
      const uint32_t here = TellPosition(proc);
      const int32_t k = NextNotedTag(*note, &hint, here);
      if (k >= 0) {
        const TagNote::Entry &e = note->entries[k];
        TokenRecord t;
        if (e.bare != TagNote::kRead) {
          // Where reading it would leave the reading, without reading it:
          // the description asks for none of its attributes.
          SeekPosition(proc, e.resume);
          proc->attributeCount = 0;
          unread = e.bare == TagNote::kNothingAsked ? k : -1;
          t = {e.tag, e.flags, -1, 0, 0};
          if (RowTag(rec, row, rr, t, e.pos, deepest, proc)) break;
          continue;
        }
        unread = -1;
        SeekPosition(proc, e.pos);
        NextTableToken(&t, text, proc);
        if (!Reading(proc)) break;
        if (HF_NEVER(t.tag != e.tag || (t.flags & (kTokStart | kTokEnd)) != e.flags)) {
          // Not the tag the measure read there: the tokens are read.
          SeekPosition(proc, here);
          note = nullptr;
          continue;
        }
        if (RowTag(rec, row, rr, t, e.pos, deepest, proc)) break;
        continue;
      }
    }
    unread = -1;
    SkipTableText(proc);  // only the row's tags count
    if (!Reading(proc)) break;
    const uint32_t before = TellPosition(proc);
    TokenRecord t;
    NextTableToken(&t, text, proc);
    if (!Reading(proc)) break;
    if (!(t.flags & (kTokStart | kTokEnd))) continue;
    if (RowTag(rec, row, rr, t, before, deepest, proc)) break;
  }
  if (note) rec->tagNote.hint = hint;
  if (unread >= 0) {
    // The attributes of the row's last tag are what it leaves behind: it is
    // read where it stands, and the reading stays where it is.
    const uint16_t flags = proc->inputFlags;
    const uint32_t here = Tell(proc->stream);
    proc->inputFlags = 0;
    SeekPosition(proc, note->entries[unread].pos);
    TokenRecord t;
    NextTableToken(&t, text, proc);
    SeekPosition(proc, here);
    proc->inputFlags = flags;
  }
  return 0;
}

void SkipNestedTable(Proc *proc) {
  // A table whose measure found its end, under the tokens of now, is passed
  // over in one step: the reading below would end there.
  if (const uint32_t end = KnownTableEnd(TellPosition(proc), proc)) {
    if (GrantScratch(proc)) SeekPosition(proc, end);
    return;
  }
  char text[kScratchSize] = {};
  if (!GrantScratch(proc)) return;
  uint32_t depth = 1;
  while (Reading(proc) && depth > 0) {
    SkipTableText(proc);  // only its tags count
    if (!Reading(proc)) break;
    TokenRecord t;
    NextTableToken(&t, text, proc);
    if (!Reading(proc)) break;
    if (t.tag != kTagTable) continue;
    if (t.flags & kTokStart) ++depth;
    if (t.flags & kTokEnd) --depth;
  }
}

namespace {

// The list indent of the text around the table; false when it needs a
// formatting level and there is none.
bool ListIndent(const TableRecord *rec, uint32_t *indent, Proc *proc) {
  const int level = rec->savedListLevel;
  if (level < 0) {
    *indent = 0;
    return true;
  }
  if (level < kListLevels && (rec->savedLists[level].kind & kListKindMask) == kListDefinition) {
    const FormatLevel *current = CurrentLevel(proc);
    if (!current) return false;
    *indent = uint32_t(int32_t(kListIndentStep) * (current->indent + level));
    return true;
  }
  *indent = kListIndentStep * uint32_t(level + 1);
  return true;
}

// The complement of the document background, for the borders.
uint32_t BorderColour(uint32_t background) { return ~background & 0x00FFFFFF; }

}  // namespace

int16_t DescribeRow(uint16_t row, Proc *proc) {
  SaveData &s = proc->save;
  s.currentColumn = 0;
  TableRecord *rec = s.currentTable == -1 ? nullptr : CurrentTableRecord(proc);
  if (!rec) return SoEmitBreak(proc, SO_BREAK_ROWDESC, 0);
  s.lastChar = 0;
  s.paraFlags &= uint16_t(~(kParaText | kParaOpen));
  uint32_t indent = 0;
  if (!ListIndent(rec, &indent, proc)) return 0;

  const uint32_t columns = Columns(rec);
  VwRowFormat desc = {};
  desc.LeftOffset = indent + kBlockquoteStep * rec->savedBlockquoteDepth;
  desc.Height = rec->rowHeight;
  desc.HeightKind = rec->rowHeight ? 2 : 1;
  desc.Padding = rec->cellPadding;
  desc.Alignment = (rec->tableFlags & kTableCentre) ? 3 : (rec->tableFlags & kTableRight) ? 2 : 1;
  desc.Columns = rec->columnCount;
  const uint32_t rowId = SoRowFormat(proc, &desc);
  if (rec->firstRowId == 0) rec->firstRowId = rowId;

  VwCellBorder border = {rec->border & 0xFFFF, BorderColour(s.backColor), {0, 0, 0}};
  uint32_t spanBackground = 0;
  uint16_t spanFlags = 0;
  for (uint32_t c = 0; c < columns; ++c) {
    const uint8_t *found = FindCellEntry(rec->cellMap, row, c);
    const uint8_t bits = found ? *found : 0;
    uint32_t span = 0;
    if (bits & kCellFromPreviousColumn) span |= VW_SPAN_FROM_LEFT;
    if ((bits & kCellToNextColumn) && c + 1 < columns) span |= VW_SPAN_TO_RIGHT;
    if (bits & kCellFromPreviousRow) span |= VW_SPAN_FROM_ABOVE;
    if ((bits & kCellToNextRow) && uint32_t(row) + 1 < rec->rowCount) span |= VW_SPAN_TO_BELOW;
    const uint16_t flags = rec->columnCellFlags[c];
    if ((bits & kCellToNextColumn) && !(bits & kCellFromPreviousColumn)) {
      spanBackground = rec->columnBackgrounds[c];
      spanFlags = flags;
    }
    VwCellFormat cell = {};
    cell.Size = sizeof cell;
    cell.Width = rec->columnWidths[c];
    cell.Span = span;
    cell.Constant0D = 0x0D;
    cell.ConstantFF = 0xFF;
    if (flags & kCellBegins)
      cell.Background = rec->columnBackgrounds[c];
    else if ((bits & kCellFromPreviousColumn) && (spanFlags & kCellBegins))
      cell.Background = spanBackground;
    else
      cell.Background = rec->defaultBackground;
    cell.TableBackground = rec->defaultBackground;
    cell.Alignment = (flags & kAlignBitRight) ? 2 : (flags & kAlignBitCentre) ? 3 : 1;
    // Every side is sent with the table's border, whether drawn or not.
    for (VwCellBorder &side : cell.Borders) side = border;
    const uint32_t cellId = SoCellFormat(proc, &cell);
    if (rec->firstCellId == 0) rec->firstCellId = cellId;
    if ((rec->tableFlags & kRulesGroups) && (rec->tableFlags & kGroupRulePending))
      rec->tableFlags &= uint16_t(~kGroupRulePending);
  }
  return SoEmitBreak(proc, SO_BREAK_ROWDESC, 0);
}

// --- Stopped descriptions ----------------------------------------------------------

// What a row's reading takes over from the rows above it: the row-group rule
// pending bit and, for every column that a cell of an earlier row covers,
// the column's cell flags and background (the others start afresh). The log
// keeps it for each row at which a top-level table's description stopped,
// in increasing row order, so that the description goes on from there
// without reading the rows above again, in the next read call or after the
// host returns to that point. A row's state is the same in every reading (it
// depends only on the rows above), so a row is kept once.
struct RowStateLog {
  struct Row {
    uint16_t row;
    uint16_t count;  // covered columns (kCountMask), and kPendingBit
    uint32_t first;  // the first of them in `columns`
  };
  struct Column {
    uint16_t column;
    uint16_t flags;
    uint32_t background;
  };
  static constexpr uint16_t kPendingBit = 0x8000;
  static constexpr uint16_t kCountMask = 0x7FFF;
  Row *rows;
  uint32_t rowCount, rowCapacity;
  Column *columns;
  uint32_t columnCount, columnCapacity;
};
static_assert(sizeof(RowStateLog::Column) == 8);
static_assert(kMaxColumns <= RowStateLog::kCountMask);

void DestroyRowStateLog(TableRecord *table) {
  if (RowStateLog *log = table->rowLog) {
    MemFree(log->rows);
    MemFree(log->columns);
    MemFree(log);
  }
  table->rowLog = nullptr;
}

namespace {

// Room for `needed` items, doubling; false (nothing changed) without memory.
template <typename T>
bool Reserve(T **items, uint32_t *capacity, uint32_t needed) {
  if (needed <= *capacity) return true;
  uint32_t want = *capacity ? *capacity : 16;
  while (want < needed) want *= 2;  // needed stays below 2^25: rows × columns of the grid
  void *grown = MemRealloc(*items, size_t(want) * sizeof(T));
  if (!grown) return false;
  *items = static_cast<T *>(grown);
  *capacity = want;
  return true;
}

// Keeps the state in which row `row` will be read, as the record holds it
// now. The log is an aid only: without memory for it nothing is kept and a
// later resume reads the rows above again.
void KeepRowState(uint16_t row, Proc *proc) {
  TableRecord *rec = TableAt(uint16_t(proc->save.currentTable), proc);
  if (!rec) return;
  RowStateLog *log = rec->rowLog;
  if (!log) {
    log = static_cast<RowStateLog *>(MemAlloc(sizeof *log));
    if (!log) return;
    rec->rowLog = log;
  }
  if (log->rowCount && log->rows[log->rowCount - 1].row >= row) return;  // kept before, or a row above it
  const uint32_t columns = Columns(rec);
  if (!Reserve(&log->rows, &log->rowCapacity, log->rowCount + 1) ||
      !Reserve(&log->columns, &log->columnCapacity, log->columnCount + columns))
    return;
  const uint32_t first = log->columnCount;
  RowStateLog::Column *kept = log->columns + first;
  uint16_t count = 0;
  for (uint32_t c = 0; c < columns; ++c)
    if (TestCell(rec, row, c, kRowCovered))
      kept[count++] = {uint16_t(c), rec->columnCellFlags[c], rec->columnBackgrounds[c]};
  // Rows under the same tall cells mostly carry the same: they share it.
  uint32_t at = first;
  if (log->rowCount) {
    const RowStateLog::Row &above = log->rows[log->rowCount - 1];
    if ((above.count & RowStateLog::kCountMask) == count &&
        (count == 0 || std::memcmp(log->columns + above.first, kept, count * sizeof *kept) == 0))
      at = above.first;
  }
  if (at == first) log->columnCount += count;
  const bool pending = (rec->tableFlags & kGroupRulePending) != 0;
  log->rows[log->rowCount++] = {row, uint16_t(count | (pending ? RowStateLog::kPendingBit : 0)), at};
}

// Puts back the state kept for row `row`; false, with nothing changed, when
// none is kept or the columns covered from above are not those it was kept
// for.
bool RestoreRowState(uint16_t row, Proc *proc) {
  TableRecord *rec = TableAt(uint16_t(proc->save.currentTable), proc);
  const RowStateLog *log = rec ? rec->rowLog : nullptr;
  if (!log) return false;
  uint32_t lo = 0, hi = log->rowCount;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (log->rows[mid].row < row)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == log->rowCount || log->rows[lo].row != row) return false;
  const RowStateLog::Row &entry = log->rows[lo];
  const RowStateLog::Column *kept = log->columns + entry.first;
  const uint32_t count = entry.count & RowStateLog::kCountMask;
  const uint32_t columns = Columns(rec);
  uint32_t k = 0;
  for (uint32_t c = 0; c < columns; ++c) {
    if (!TestCell(rec, row, c, kRowCovered)) continue;
    if (k == count || kept[k].column != c) return false;
    ++k;
  }
  if (k != count) return false;
  for (k = 0; k < count; ++k) {
    rec->columnCellFlags[kept[k].column] = kept[k].flags;
    rec->columnBackgrounds[kept[k].column] = kept[k].background;
  }
  if (entry.count & RowStateLog::kPendingBit)
    rec->tableFlags |= kGroupRulePending;
  else
    rec->tableFlags &= uint16_t(~kGroupRulePending);
  return true;
}

// The state of row `rows` rebuilt by reading the rows above it again,
// without a word to the host: for a stopped description whose row the log
// does not hold.
void RereadDescribedRows(uint16_t rows, Proc *proc) {
  SeekPosition(proc, proc->save.tableResumePos);
  for (uint16_t row = 0; row < rows && Reading(proc); ++row) {
    if (ReadRowFormat(row, proc) != 0) break;
    TableRecord *rec = CurrentTableRecord(proc);
    uint32_t indent = 0;
    // What describing the row's cells clears.
    if (rec && Columns(rec) && ListIndent(rec, &indent, proc) && (rec->tableFlags & kRulesGroups))
      rec->tableFlags &= uint16_t(~kGroupRulePending);
  }
}

}  // namespace

uint16_t DescribeTable(Proc *proc) {
  SaveData &s = proc->save;
  if (s.currentTable == -1) return kNoTable;
  const TableRecord *rec = CurrentTableRecord(proc);
  if (!rec) return 0;
  const bool nested = rec->enclosingTable != kNoTable;
  uint32_t back;
  if (nested) {
    SeekPosition(proc, s.tableResumePos);
    s.describedRows = 0;
    back = TellPosition(proc);
  } else if (s.describedRows == 0) {
    SeekPosition(proc, s.tableResumePos);
    s.nextRowPos = s.tableResumePos;
    back = s.contentPos = TellPosition(proc);
  } else {
    // A description stopped at the host's request goes on with its next row
    // (none when it stopped at the end of the input).
    if (s.nextRowPos == kEndPosition)
      proc->inputFlags |= kInputEnd;
    else if (!RestoreRowState(s.describedRows, proc))
      RereadDescribedRows(s.describedRows, proc);
    SeekPosition(proc, s.nextRowPos);
    back = s.contentPos;
  }
  while (Reading(proc) && ReadRowFormat(s.describedRows, proc) == 0) {
    const uint16_t row = s.describedRows++;
    if (DescribeRow(row, proc) == 1 && !nested) {
      s.nextRowPos = TellPosition(proc);
      if (s.nextRowPos != kEndPosition) KeepRowState(s.describedRows, proc);
      if (s.nextRowPos == kEndPosition) {
        // The stream is left where the host can return to.
        SeekPosition(proc, back);
        proc->inputFlags &= uint16_t(~kInputEnd);
      }
      return 1;
    }
  }
  s.describedRows = 0;
  s.contentPos = 0;
  SeekPosition(proc, back);
  proc->inputFlags &= uint16_t(~kInputEnd);
  return 0;
}

// --- Content pass ------------------------------------------------------------------

namespace {

// A cell's breaks never run past the grid: each is for a column the map
// knows, and the map knows only the grid's.
constexpr uint32_t kMaxBreaksPerCell = kMaxColumns + 1;

void LeaveCell(Proc *proc) {
  proc->save.lastChar = 0;
  proc->save.modeFlags &= ~uint32_t(kModeCell);
}

// The grid the host was given: the rows described (at most 65,535) and the
// grid columns (at most 256). A row beyond the rows or a cell beyond the
// last column (more cells in a row than that) has no cell of its own at the
// host and gets no break: its text follows the last cell before it.
bool InGrid(const TableRecord *rec, const SaveData &s) {
  return s.currentRow < rec->rowCount && s.currentColumn < Columns(rec);
}

void CellBreak(const TableRecord *rec, Proc *proc) {
  SaveData &s = proc->save;
  // Every described row has a cell per grid column, so the cell at (row,
  // column) has the id handed out row × columns + column cells after the
  // first. Counted so rather than by the 16-bit cell counter, which a table
  // of more than 65,536 cells would take round to its first cells' ids.
  SoEmitBreak(proc, SO_BREAK_CELL, rec->firstCellId + uint32_t(s.currentRow) * Columns(rec) + s.currentColumn);
  ++s.cellCounter;
  ++s.currentColumn;
}

}  // namespace

void EndCell(Proc *proc) {
  const TableRecord *rec = CurrentTableRecord(proc);
  LeaveCell(proc);
  if (!rec) return;
  SaveData &s = proc->save;
  if (!InGrid(rec, s)) return;
  for (uint32_t n = 0; n < kMaxBreaksPerCell; ++n) {
    // A span cut at the grid's last column ends there.
    const bool spans = uint32_t(s.currentColumn) + 1 < rec->columnCount &&
                       TestCell(rec, s.currentRow, s.currentColumn, kCellToNextColumn);
    CellBreak(rec, proc);
    const bool covered = TestCell(rec, s.currentRow, s.currentColumn, kRowCovered);
    if (!spans && !covered) break;
  }
}

void SkipCoveredCells(Proc *proc) {
  const TableRecord *rec = CurrentTableRecord(proc);
  LeaveCell(proc);
  if (!rec) return;
  SaveData &s = proc->save;
  if (!InGrid(rec, s)) return;
  for (uint32_t n = 0; n < kMaxBreaksPerCell && TestCell(rec, s.currentRow, s.currentColumn, kRowCovered); ++n)
    CellBreak(rec, proc);
}

void EndRow(Proc *proc) {
  SaveData &s = proc->save;
  if (s.currentTable == -1) return;
  const TableRecord *rec = CurrentTableRecord(proc);
  if (!rec) return;
  s.paraFlags &= uint16_t(~(kParaText | kParaOpen));
  if (s.modeFlags & kModeCell) EndCell(proc);
  if (s.currentRow >= rec->rowCount) {
    // A row beyond the rows described ends without a break, and so do the
    // rows after it.
    s.lastChar = 0;
    s.modeFlags &= ~uint32_t(kModeRow);
    s.currentColumn = 0;
    s.tableResumePos = TellPosition(proc);
    return;
  }
  // A short row is filled up with empty cells.
  while (s.currentColumn < Columns(rec)) EndCell(proc);
  const int16_t answer = SoEmitBreak(proc, SO_BREAK_ROW, rec->firstRowId + s.currentRow);
  ++s.currentRow;
  s.lastChar = 0;
  s.modeFlags &= ~uint32_t(kModeRow);
  s.currentColumn = 0;
  // Not inside a table passed over (one without a record): how deep the
  // reading is in it is not kept past the read call.
  if (rec->enclosingTable == kNoTable && answer == 1 && proc->ignoredTables == 0) proc->inputFlags |= kInputStop;
  s.tableResumePos = TellPosition(proc);
}

}  // namespace hf
