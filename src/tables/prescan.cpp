// The pre-scan: a table is read once from just after its start tag to its
// end tag, emitting nothing, to count its rows and grid columns, follow its
// spans, find its caption, read its attributes and estimate how wide the
// content of each column wants to be; then every column's width in twips is
// computed. Nested tables are measured by recursion, each level with its own
// working state on the heap, at most kMaxTableDepth levels deep. What each
// tag does to the measurement is the table kScanEffects, by tag id.
#include <array>
#include <cstddef>
#include <cstring>

#include "frame/alloc.h"
#include "frame/arrays.h"
#include "frame/so.h"
#include "input/stream.h"
#include "lexer/scan.h"
#include "lexer/token.h"
#include "lexer/values.h"
#include "lexer/vocab.h"
#include "state/stack.h"
#include "tables/table_text.h"
#include "tables/tables_int.h"

namespace hf {

namespace {

// Widths at 12 points of the characters 0x20..0x7F, in CharWidth's units.
constexpr uint16_t kGlyphWidths[96] = {
    // 0x20..0x2F: space and punctuation
    500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500,
    // 0x30..0x39: digits; 0x3A..0x3F
    860, 860, 860, 860, 860, 860, 860, 860, 860, 860, 500, 500, 500, 500, 500, 500,
    // 0x40, A..O
    748, 1230, 1110, 1230, 1230, 980, 980, 1230, 1230, 480, 610, 1360, 980, 1610, 1360, 1360,
    // P..Z, 0x5B..0x5F
    980, 1360, 1110, 980, 980, 1230, 1230, 1735, 1230, 1230, 980, 500, 500, 500, 500, 500,
    // 0x60, a..o
    500, 730, 860, 730, 860, 730, 350, 730, 730, 230, 350, 860, 230, 1230, 730, 860,
    // p..z, 0x7B..0x7E, 0x7F
    860, 860, 480, 610, 350, 730, 730, 1230, 730, 730, 610, 500, 500, 500, 500, 0,
};

}  // namespace

uint32_t CharWidth(uint16_t ch, const FormatLevel *level) {
  if (!level) return 127;
  const uint32_t points = level->size / 2u;
  if (ch == 0xA0) return 127;
  if (ch == 0) return 0;
  if (ch >= 0x20 && ch <= 0x7F) return kGlyphWidths[ch - 0x20] * points * 480 / 5760;
  return points * 336000 / 5760;
}

namespace {

constexpr uint32_t kNoPercent = 100;       // a column's percentage when none is given
constexpr int kCatchAll = kMaxColumns;     // the slot of every column beyond the last
constexpr uint32_t kNestedCap = kPageWidth;
constexpr uint32_t kBlockquoteIndent = 2880;
constexpr uint32_t kLineGap = 20;          // between two characters of a line
constexpr uint32_t kImageAdvance = 480;
constexpr uint16_t kTagMark = 0x3C;        // what NextToken returns for tags
constexpr uint32_t kMeasureMax = 0x7FFFFFFF;

// A measured width grows without running past what 32 signed bits hold.
uint32_t Grow(uint32_t a, uint64_t b) {
  const uint64_t sum = uint64_t(a) + b;
  return sum > kMeasureMax ? kMeasureMax : uint32_t(sum);
}
uint32_t Bounded(uint64_t a) { return a > kMeasureMax ? kMeasureMax : uint32_t(a); }
void AtLeast(uint32_t &a, uint64_t b) {
  if (b > a) a = b > kMeasureMax ? kMeasureMax : uint32_t(b);
}

// The cell of one grid column in the row being scanned.
struct CellSlot {
  uint32_t min;    // widest word, measurement units
  uint32_t max;    // widest line
  uint16_t rows;   // rows still covered by a cell of an earlier row
  uint8_t cols;    // columns still covered: the span's width at its first slot
};

// The working state of one table's scan (a nested table's scan has its own).
// The figures come first and the arrays after them: a block used again for
// the next table at the same depth clears the figures whole and, of the
// arrays, what the scan before wrote (touched).
struct Scan {
  uint16_t table;
  int depth;
  uint32_t slotsUsed;             // slots from here to the catch-all are all zero
  uint32_t rowColumns;            // columns of the row so far
  int slot;                       // the current cell slot; -1 before the first cell
  uint32_t word, line, indent;
  uint32_t baseLine;
  uint16_t last;                  // the last character
  bool cellOpen, rowBegun, inCaption, colSeen, done;
  uint64_t percentSum;
  uint32_t percentCount;
  uint32_t nextCol;               // the next column a col tag describes
  uint32_t ignored;               // open tables nested too deep, passed over
  bool hasLevel;
  FormatLevel level;              // in force at the table's start: its size sizes every character
  bool multiByte;
  bool asciiWidthsSet;            // asciiWidths is filled for this scan's size (at the first run of text)
  // Whether the scan ends where a reading that only counts table start and
  // end tags would end (plainDepth is that count, 1 after the start tag),
  // and whether another scan of the same bytes under the same conditions
  // would give the same: not when a row's span left widths beyond the
  // columns counted so far (a scan that starts with more columns counted
  // keeps them), nor when a table inside cannot be measured again the same.
  uint32_t plainDepth;
  bool endKnown;
  bool spanPastGrid;
  bool widthInScan;               // the table's width was taken for a table without cells
  bool innerReusable;
  uint16_t innerFirst, innerLast; // the tables measured inside; innerFirst > innerLast: none
  uint32_t touched;               // the arrays hold their first values from this column on
  // The arrays.
  uint32_t percent[kMaxColumns];  // kNoPercent = none given
  uint32_t min[kMaxColumns];      // measurement units
  uint32_t max[kMaxColumns];
  uint32_t fixed[kMaxColumns];    // twips: the widest image
  uint32_t nested[kMaxColumns];   // twips: the widest nested table, at most kNestedCap
  CellSlot slots[kMaxColumns + 1];
  uint16_t asciiWidths[0x80];     // CharWidth × 26 ÷ 100 of the ASCII characters (below 5000)
  // The size asciiWidths was last filled for (kept with the block from one
  // scan to the next, which then needs not fill it again): 0 never, 1 for
  // no formatting level, 2 + the level's size otherwise.
  uint32_t asciiWidthsFor;
  TokenRecord token;
  char text[kScratchSize];        // the token reader keeps it clear past its text
  // The block kept for the scans of the tables inside, one after another;
  // freed with the top-level scan's.
  Scan *inner;
};

TableRecord *Record(const Scan &s, Proc *proc) { return TableAt(s.table, proc); }

const FormatLevel *Level(const Scan &s) { return s.hasLevel ? &s.level : nullptr; }

CellSlot *Current(Scan &s) { return s.slot >= 0 ? &s.slots[s.slot] : nullptr; }

// The grid column of the current cell, or -1 (before the first cell, or in
// the catch-all slot).
int CurrentColumn(const Scan &s) { return s.slot >= 0 && s.slot < kMaxColumns ? s.slot : -1; }

// A width in twips as the record keeps it: 0 to what 32 signed bits hold.
int32_t Clamp32(int64_t v) { return v > kMeasureMax ? int32_t(kMeasureMax) : v < 0 ? 0 : int32_t(v); }

// --- Rows ----------------------------------------------------------------------

void ResetRow(Scan &s) {
  s.cellOpen = false;
  s.indent = 0;
  s.word = 0;
  s.line = s.baseLine;
}

// Closes the row being scanned: its cell slots go into the column arrays.
void EndRowScan(Scan &s, Proc *proc) {
  TableRecord *rec = Record(s, proc);
  if (!rec) return;
  if (s.rowColumns == 0) {
    // A table whose rows have no cells is still one cell.
    if (rec->rowCount == 0) {
      rec->rowCount = 1;
      if (rec->columnCount < 1) rec->columnCount = 1;
      s.slots[0].min = s.slots[0].max = rec->width ? rec->width : kPageWidth;
      s.widthInScan = true;
      if (s.slotsUsed < 1) s.slotsUsed = 1;
    }
    return;
  }
  if (rec->rowCount < UINT16_MAX) ++rec->rowCount;
  if (s.rowColumns > kMaxColumns) {
    // The columns beyond the last are folded into the last one.
    CellSlot &all = s.slots[kCatchAll];
    CellSlot &last = s.slots[kMaxColumns - 1];
    last.min = all.min > last.min ? all.min : last.min;
    last.max = all.max > last.max ? all.max : last.max;
    all = {0, 0, 0, 0};
    s.rowColumns = kMaxColumns;
    if (s.slot == kCatchAll) s.slot = kMaxColumns - 1;
  }
  if (rec->columnCount < s.rowColumns) rec->columnCount = uint16_t(s.rowColumns);
  if (CellSlot *cell = Current(s)) AtLeast(cell->min, uint64_t(s.word) + s.indent);

  // Spans: the columns after a span's first share its widths evenly.
  for (uint32_t i = 0; i < s.rowColumns && i < uint32_t(kMaxColumns);) {
    CellSlot &first = s.slots[i];
    if (first.cols <= 1) {
      ++i;
      continue;
    }
    const uint32_t n = first.cols;
    uint32_t j = i + 1;
    for (; j < i + n && j < uint32_t(kMaxColumns); ++j) {
      CellSlot &member = s.slots[j];
      if (member.cols == 0 || member.cols >= s.slots[j - 1].cols) break;
      member.cols = uint8_t(n - (j - i));
      member.rows = first.rows;
    }
    const uint32_t end = i + n < uint32_t(kMaxColumns) ? i + n : uint32_t(kMaxColumns);
    const uint32_t minShare = first.min / n, maxShare = first.max / n;
    for (uint32_t k = i; k < end; ++k) {
      s.slots[k].min = minShare;
      s.slots[k].max = maxShare;
    }
    i = j;
  }

  // The table's columns take the row's widths. A span reaching past the
  // table's columns makes none of its own (only cells do), but the slots
  // it covers there are left behind like every covered slot, so that no
  // later row finds them still covered.
  const uint32_t columns = rec->columnCount < kMaxColumns ? rec->columnCount : uint32_t(kMaxColumns);
  for (uint32_t c = columns; c < s.slotsUsed; ++c)
    if (s.slots[c].min || s.slots[c].max) s.spanPastGrid = true;
  for (uint32_t c = 0; c < s.slotsUsed; ++c) {
    CellSlot &cell = s.slots[c];
    if (c < columns) {
      AtLeast(s.min[c], cell.min);
      AtLeast(s.max[c], cell.max);
    }
    cell.min = cell.max = 0;
    if (cell.rows > 0) --cell.rows;
    if (cell.rows == 0) cell.cols = 0;
  }
  s.rowColumns = 0;
}

// --- Tag effects -----------------------------------------------------------------

void ScanBlockquote(Scan &s, Proc *) {
  s.indent = Grow(s.indent, kBlockquoteIndent);
  s.line = Grow(s.line, s.indent);
}

// br, div, p: a line ends.
void ScanLineEnd(Scan &s, Proc *) {
  CellSlot *cell = Current(s);
  if (!cell) return;
  AtLeast(cell->min, s.word);
  s.word = 0;
  s.line = s.baseLine;
  s.last = ' ';
}

void ScanCaption(Scan &s, Proc *proc) {
  s.inCaption = true;
  TableRecord *rec = Record(s, proc);
  if (!rec) return;
  rec->captionPos = TellPosition(proc);
  char align[32];
  uint16_t place = kCaptionTop;
  if (TableAttribute(kAttrAlign, align, sizeof align, proc)) {
    if (CompareNoCase(align, "bottom") == 0)
      place = kCaptionBottom;
    else if (CompareNoCase(align, "left") == 0)
      place = kCaptionLeft;
    else if (CompareNoCase(align, "right") == 0)
      place = kCaptionRight;
  }
  rec->tableFlags |= place;
}

// col: the percentages (or weights) of the next columns.
void ScanCol(Scan &s, Proc *proc) {
  char value[32];
  int64_t span = TableAttribute(kAttrSpan, value, sizeof value, proc) ? ParseLength(value, kUnitNone, proc) : 1;
  if (span <= 0) span = 1;
  if (span > kMaxColumns) span = kMaxColumns;
  uint32_t w = kNoPercent;
  if (TableAttribute(kAttrWidth, value, sizeof value, proc)) {
    const int64_t v = ParseLength(value, kUnitNone, proc);
    if (v < 0) {
      // ParseLength gives a fraction's whole percent already.
      w = uint32_t(-v);
      s.percentCount += uint32_t(span);
    } else if (v > 9) {
      w = uint32_t(v);
    }
  }
  for (int64_t k = 0; k < span && s.nextCol < uint32_t(kMaxColumns); ++k) {
    s.percent[s.nextCol++] = w;
    s.percentSum += w;
  }
  s.colSeen = true;
}

// col and tr end tags.
void ScanRowEnd(Scan &s, Proc *proc) {
  if (s.cellOpen || !s.rowBegun) return;
  EndRowScan(s, proc);
  ResetRow(s);
}

void ScanImage(Scan &s, Proc *proc) {
  CellSlot *cell = Current(s);
  if (!cell) return;
  char value[32];
  uint16_t unit = kUnitPixel;
  char units[4];
  if (TableAttribute(kAttrUnits, units, sizeof units, proc)) {
    const uint16_t named = LookupUnit(units);
    if (named != kUnitNone) unit = named;
  }
  if (TableAttribute(kAttrWidth, value, sizeof value, proc)) {
    const TableRecord *rec = Record(s, proc);
    int64_t total = ParseLength(value, unit, proc);
    total += rec ? rec->cellPadding : 0;
    if (TableAttribute(kAttrBorder, value, sizeof value, proc)) total += ParseLength(value, kUnitPixel, proc);
    if (TableAttribute(kAttrHspace, value, sizeof value, proc)) total += ParseLength(value, unit, proc);
    const int column = CurrentColumn(s);
    if (cell->cols == 0 && total > 0) {
      if (column >= 0) AtLeast(s.fixed[column], uint64_t(total));
      AtLeast(cell->min, uint64_t(total));
      AtLeast(cell->max, uint64_t(total));
    }
  }
  s.line = Grow(s.line, kImageAdvance);
  s.last = kTagMark;
}

// A table measured (or passed over) inside this one: its numbers join the
// inner range, and its reading took its tokens up to its end tag.
void NoteInnerTable(Scan &s, uint16_t nested, const TableRecord *inner) {
  if (!inner) {
    s.endKnown = s.innerReusable = false;
    return;
  }
  if (nested < s.innerFirst) s.innerFirst = nested;
  if (nested > s.innerLast) s.innerLast = nested;
  if (inner->innerFirst <= inner->innerLast) {
    if (inner->innerFirst < s.innerFirst) s.innerFirst = inner->innerFirst;
    if (inner->innerLast > s.innerLast) s.innerLast = inner->innerLast;
  }
  if (inner->opened || !inner->reusable) s.innerReusable = false;
  // An opened table was passed over by counting its table tags; a measured
  // one ended where that count would end only when its end is known.
  if ((inner->opened || inner->endPos) && s.plainDepth > 0)
    --s.plainDepth;
  else
    s.endKnown = false;
}

// BeginTable for a table inside the scan `scan` (null for none).
uint16_t BeginTableIn(uint16_t enclosing, uint32_t available, uint32_t background, Scan *scan, Proc *proc);

void ScanNestedTable(Scan &s, Proc *proc) {
  if (s.depth >= kMaxTableDepth) {
    s.ignored = 1;  // its table tags are passed over to its end
    return;
  }
  const TableRecord *rec = Record(s, proc);
  if (!rec) return;
  const int column = CurrentColumn(s);
  const uint32_t background = ColumnBackground(rec, uint32_t(column >= 0 ? column : 0));
  const uint16_t nested = BeginTableIn(s.table, 0, background, &s, proc);
  if (nested == kNoTable && TablesFull(proc)) {
    // No record for it: its text is this cell's, its table tags are passed
    // over to its end, as the content pass passes them over.
    s.ignored = 1;
    return;
  }
  // The nested record may have moved the array: records are fetched anew.
  const TableRecord *inner = TableAt(nested, proc);
  // A table already emitted keeps its measure and is not read again; its
  // tokens are still ahead and belong to it, not to this table. (This
  // table was passed over as cell-less while its nested tables were read.)
  if (inner && inner->opened) SkipNestedTable(proc);
  NoteInnerTable(s, nested, inner);
  CellSlot *cell = Current(s);
  if (!s.cellOpen || !inner || !cell) return;
  const uint32_t total = inner->totalWidth;
  if (column >= 0 && s.percent[column] == kNoPercent)
    AtLeast(s.nested[column], total < kNestedCap ? total : kNestedCap);
  AtLeast(cell->min, total);
  AtLeast(cell->max, total);
}

void ScanTableEnd(Scan &s, Proc *proc) {
  if (s.cellOpen || s.rowBegun) EndRowScan(s, proc);
  s.done = true;
}

// The percentage of a cell's width attribute, shared by the columns it spans.
void SharePercent(Scan &s, uint32_t p, uint32_t span) {
  if (p == kNoPercent) return;
  const uint32_t share = p / span ? p / span : 1;
  for (uint32_t k = 0; k < span; ++k) {
    const uint32_t c = uint32_t(s.slot) + k;
    if (c >= uint32_t(kMaxColumns)) break;
    if (s.percent[c] != kNoPercent) continue;
    s.percent[c] = share;
    s.percentSum += share;
    ++s.percentCount;
  }
}

// td, th: a cell begins.
void ScanCellStart(Scan &s, Proc *proc) {
  TableRecord *rec = Record(s, proc);
  if (!rec) return;
  s.cellOpen = true;
  s.rowBegun = true;
  if (s.rowColumns > 0) {
    if (CellSlot *previous = Current(s)) AtLeast(previous->min, uint64_t(s.word) + s.indent);
  }
  // The next column not still covered by a cell of an earlier row, or by a
  // span of this one.
  s.rowColumns = s.rowColumns < uint32_t(kMaxColumns) ? s.rowColumns + 1 : uint32_t(kMaxColumns);
  int at = int(s.rowColumns) - 1;
  while (at < kCatchAll && (s.slots[at].rows || s.slots[at].cols)) {
    ++at;
    ++s.rowColumns;
  }
  s.slot = at;
  s.word = s.indent = 0;
  s.line = s.baseLine;
  CellSlot &cell = s.slots[at];
  if (at < kMaxColumns && HoldColumns(rec, uint32_t(at) + 1, proc))
    rec->columnBackgrounds[at] = TagBackground(rec->rowBackground, proc);

  char value[32];
  const int64_t rowspan =
      TableAttribute(kAttrRowspan, value, sizeof value, proc) ? ParseLength(value, kUnitNone, proc) & 0xFFFF : 0;
  cell.rows = rowspan < 2 ? 0 : uint16_t(rowspan);
  const int64_t colspan =
      TableAttribute(kAttrColspan, value, sizeof value, proc) ? ParseLength(value, kUnitNone, proc) & 0xFF : 0;
  if (colspan > 1) {
    cell.cols = uint8_t(colspan);
    for (int64_t j = 1; j < colspan && at + j < kMaxColumns; ++j) {
      s.slots[at + j].cols = uint8_t(colspan - j);
      s.slots[at + j].rows = cell.rows;
    }
  } else {
    cell.cols = 0;
  }
  const uint32_t reach = uint32_t(at) + uint32_t(colspan > 1 ? colspan : 1);
  if (s.slotsUsed < reach) s.slotsUsed = reach < uint32_t(kMaxColumns) ? reach : uint32_t(kMaxColumns);

  if (s.colSeen || !TableAttribute(kAttrWidth, value, sizeof value, proc)) return;
  // Pixels, or twips when the value names its unit: in measurement units.
  const int64_t v = TableLength(value, 15, proc);
  if (v >= 0) {
    const uint64_t units = uint64_t(v) * 1000 / 480;
    AtLeast(cell.min, units);
    AtLeast(cell.max, units);
  } else if (at < kMaxColumns) {
    SharePercent(s, uint32_t(-v), colspan > 1 ? uint32_t(colspan) : 1);
  }
}

void ScanCellEnd(Scan &s, Proc *) { s.cellOpen = false; }

void ScanTextEnd(Scan &s, Proc *proc) {
  TableRecord *rec = Record(s, proc);
  if (rec && rec->rowCount < UINT16_MAX) ++rec->rowCount;
}

void ScanRow(Scan &s, Proc *proc) {
  if (s.rowBegun) {
    EndRowScan(s, proc);
    ResetRow(s);
  }
  s.rowBegun = true;
  s.cellOpen = false;
  TableRecord *rec = Record(s, proc);
  if (!rec) return;
  rec->rowBackground = TagBackground(rec->rowBackground, proc);
  char value[15];
  if (TableAttribute(kAttrHeight, value, sizeof value, proc)) {
    const int64_t height = TableLength(value, 20, proc);
    if (height > 0) {
      ++rec->rowsWithHeight;
      rec->sumRowHeights = uint32_t(Grow(rec->sumRowHeights, uint64_t(height)));
    }
  }
}

using ScanEffect = void (*)(Scan &, Proc *);
struct ScanEffects {
  ScanEffect start;
  ScanEffect end;
};
using ScanTable = std::array<ScanEffects, kTagCount>;

constexpr ScanTable MakeScanTable() {
  ScanTable t{};
  t[kTagBlockquote] = {ScanBlockquote, nullptr};
  t[kTagBr] = {ScanLineEnd, nullptr};
  t[kTagCaption] = {ScanCaption, nullptr};
  t[kTagCol] = {ScanCol, ScanRowEnd};
  t[kTagDiv] = {ScanLineEnd, nullptr};
  t[kTagImg] = {ScanImage, nullptr};
  t[kTagP] = {ScanLineEnd, nullptr};
  t[kTagTable] = {ScanNestedTable, ScanTableEnd};
  t[kTagTd] = {ScanCellStart, ScanCellEnd};
  t[kTagText] = {nullptr, ScanTextEnd};
  t[kTagTh] = {ScanCellStart, ScanCellEnd};
  t[kTagTr] = {ScanRow, ScanRowEnd};
  return t;
}

constexpr ScanTable kScanEffects = MakeScanTable();

// --- Tokens ------------------------------------------------------------------------

void MeasureCharacter(Scan &s, uint16_t c) {
  CellSlot *cell = Current(s);
  if (c == 0 || !cell) return;  // before the first cell nothing is measured
  const uint32_t w = CharWidth(c, Level(s)) * 26 / 100;
  if (c == '\n' || c == '\r') {
    s.last = c;
    return;
  }
  if (c == ' ' || c == '\t' || c == '-') {
    if (s.last == ' ') return;
    s.line = Grow(s.line, w);
    AtLeast(cell->max, s.line);
    AtLeast(cell->min, s.word);
    s.word = 0;
    s.last = ' ';
    return;
  }
  if (s.line) s.line = Grow(s.line, kLineGap);
  s.line = Grow(s.line, w);
  AtLeast(cell->max, s.line);
  if (s.multiByte && c > 0xFF) {
    AtLeast(cell->min, s.word);
    s.word = 0;
  } else {
    s.word = Grow(s.word, w);
  }
  s.last = c;
}

// The ASCII bytes that MeasureText measures as a character of a word: all
// but NUL, the line ends, the blanks and the hyphen, and those that end a
// run of text.
constexpr std::array<bool, 256> MakeWordBytes() {
  std::array<bool, 256> t{};
  for (int b = 1; b < 0x80; ++b) t[b] = true;
  for (uint8_t b : {'\n', '\r', ' ', '\t', '-', '<', '&'}) t[b] = false;
  return t;
}
constexpr std::array<bool, 256> kWordByte = MakeWordBytes();

// A run of running text, straight from the stream buffer: each character
// measured as MeasureCharacter measures it, the widths of the ASCII ones
// from a table made once per scan, the line, the word and the cell's widths
// kept in registers through the run.
void MeasureText(Scan &s, Proc *proc) {
  if (!TableTextPossible(proc)) return;
  CellSlot *cell = Current(s);
  if (s.inCaption || !cell) {
    SkipTableText(proc);  // a caption's text, or text before the first cell
    return;
  }
  StreamRecord *st = proc->stream;
  if (st->remaining <= 0 || EndsTextRun(*st->next)) return;
  if (!s.asciiWidthsSet) {
    // CharWidth depends on the level's size alone.
    const FormatLevel *level = Level(s);
    const uint32_t size = level ? 2u + level->size : 1u;
    if (s.asciiWidthsFor != size) {
      for (uint16_t c = 0; c < 0x80; ++c) s.asciiWidths[c] = uint16_t(CharWidth(c, level) * 26 / 100);
      s.asciiWidthsFor = size;
    }
    s.asciiWidthsSet = true;
  }
  // The widths run unbounded in 64 bits here and are brought within 32
  // (as Grow and AtLeast keep them) when they are handed back: for sums of
  // widths, that is the same as bounding each step.
  uint64_t line = s.line, word = s.word, min = cell->min, max = cell->max;
  uint16_t last = s.last;
  // The cursor as in SkipTableText: in registers, the stream record brought
  // up to date before each decoding and at the end.
  const uint8_t *p = st->next;
  const uint8_t *end = p + st->remaining;
  bool synced = false;  // the stream record is up to date
  while (p < end) {
    const uint8_t b = *p;
    if (EndsTextRun(b)) break;
    ++p;
    if (b >= 0x80) {
      st->remaining = int16_t(end - p);
      st->next = p;
      synced = true;
      const uint16_t c = DecodeSlow(proc, b);
      if (!Reading(proc)) break;  // the token reader would give no character
      s.line = Bounded(line), s.word = Bounded(word), s.last = last;
      cell->min = Bounded(min), cell->max = Bounded(max);
      MeasureCharacter(s, c);
      line = s.line, word = s.word, last = s.last, min = cell->min, max = cell->max;
      // A refill for the trail bytes leaves the record as the token reader
      // would find it.
      if (st->remaining <= 0) break;
      p = st->next;
      end = p + st->remaining;
      synced = false;
      continue;
    }
    const uint32_t w = s.asciiWidths[b];
    switch (b) {
      case 0:
        break;
      case '\n':
      case '\r':
        last = b;
        break;
      case ' ':
      case '\t':
      case '-':
        if (last == ' ') break;
        line += w;
        if (line > max) max = line;
        if (word > min) min = word;
        word = 0;
        last = ' ';
        break;
      default: {
        if (line) line += kLineGap;
        line += w;
        word += w;
        last = b;
        if (line == 0) break;  // no gap before the next character yet
        // The rest of a word: each character adds its width and the gap
        // before it to the line and its width to the word; the line only
        // grows, so the widest line is the one at the word's end.
        const uint8_t *q = p;
        uint64_t widths = 0;
        while (q < end && kWordByte[*q]) widths += s.asciiWidths[*q++];
        if (q != p) {
          line += widths + kLineGap * uint64_t(q - p);
          word += widths;
          last = q[-1];
          p = q;
        }
        if (line > max) max = line;
      }
    }
  }
  if (!synced) {
    st->remaining = int16_t(end - p);
    st->next = p;
  }
  s.line = Bounded(line), s.word = Bounded(word), s.last = last;
  cell->min = Bounded(min), cell->max = Bounded(max);
}

void MeasureReferenceChar(Scan &s, CellSlot *cell, uint16_t c) {
  const uint32_t w = CharWidth(c, Level(s));
  s.line = Grow(s.line, w);
  s.word = Grow(s.word, w);
  AtLeast(cell->max, s.line);
}

void MeasureReference(Scan &s, uint16_t c) {
  CellSlot *cell = Current(s);
  if (!cell) return;
  if (c != 0) {
    MeasureReferenceChar(s, cell, c);
    return;
  }
  for (const char *p = s.text; *p; ++p) MeasureReferenceChar(s, cell, uint8_t(*p));
}

void ScanTag(Scan &s, Proc *proc) {
  const TokenRecord &t = s.token;
  const bool end = (t.flags & kTokEnd) != 0;
  if (t.tag >= kTagCount) return;
  if (s.inCaption) {
    // A caption ends at the next caption or tr tag, and at the table's end.
    if (t.tag == kTagCaption || t.tag == kTagTr) {
      s.inCaption = false;
      return;
    }
    if (!(t.tag == kTagTable && end)) return;
    s.inCaption = false;
  }
  if (s.ignored) {
    if (IsTableFamily(t.tag)) {
      if (t.tag == kTagTable) end ? --s.ignored : ++s.ignored;
      return;
    }
  }
  const ScanEffects &effects = kScanEffects[t.tag];
  const ScanEffect effect = end ? effects.end : effects.start;
  if (effect) effect(s, proc);
}

// --- Column widths -------------------------------------------------------------------

// What the column widths are computed from: the scan's per-column figures
// (which the computing changes) and its col and percentage counts.
struct ColumnInputs {
  uint32_t *percent, *min, *max, *fixed, *nested;
  bool colSeen;
  uint64_t percentSum;
  uint32_t percentCount;
  uint32_t nextCol;
};

ColumnInputs InputsOf(Scan &s) {
  return {s.percent, s.min, s.max, s.fixed, s.nested, s.colSeen, s.percentSum, s.percentCount, s.nextCol};
}

// Measurement units in twips.
int64_t InTwips(uint32_t units) { return int64_t(units) * 480 / 1000; }
// Twips in measurement units, rounded up, so that InTwips gives them back.
uint32_t InUnits(int64_t twips) { return twips <= 0 ? 0 : Clamp32((Clamp32(twips) * int64_t(1000) + 479) / 480); }

// A share of W for every column: its percentage of the width.
void SetPercentShares(ColumnInputs &s, uint32_t columns, int64_t width) {
  for (uint32_t c = 0; c < columns; ++c) s.min[c] = s.max[c] = InUnits(int64_t(s.percent[c]) * width / 100);
}

// The percentages of the columns without one share what the others leave.
uint32_t SharePercentLeft(ColumnInputs &s, uint32_t columns) {
  uint64_t known = 0;
  for (uint32_t c = 0; c < columns; ++c)
    if (s.percent[c] != kNoPercent) known += s.percent[c];
  const uint32_t share = known < 100 ? uint32_t((100 - known) / (columns - s.percentCount)) : 0;
  for (uint32_t c = 0; c < columns; ++c)
    if (s.percent[c] == kNoPercent) s.percent[c] = share;
  return share;
}

void ComputeColumnWidths(ColumnInputs &s, TableRecord *rec, Proc *proc) {
  const uint32_t columns = rec->columnCount < kMaxColumns ? rec->columnCount : uint32_t(kMaxColumns);
  const int64_t spacing = rec->cellSpacing, padding = rec->cellPadding;
  // Every width below fits 31 bits, so that a product of two fits 64.
  int64_t width = Clamp32(rec->width);
  int64_t widths[kMaxColumns] = {};
  if (columns == 0) {
    rec->totalWidth = 0;
    return;
  }
  bool measured = true;  // false: the percentages alone decide
  if (s.colSeen) {
    uint64_t total = s.percentSum;
    for (uint32_t c = s.nextCol; c < columns; ++c) {
      s.percent[c] = kNoPercent;
      total += kNoPercent;
    }
    if (s.percentCount == 0 || s.percentCount >= columns) {
      for (uint32_t c = 0; c < columns; ++c)
        widths[c] = total ? int64_t(s.percent[c]) * width / int64_t(total) : width / columns;
      measured = false;
    } else {
      SharePercentLeft(s, columns);
      SetPercentShares(s, columns, width);
    }
  } else if (s.percentSum != 0) {
    if (s.percentCount >= columns) {
      for (uint32_t c = 0; c < columns; ++c) {
        widths[c] = int64_t(s.percent[c]) * width / int64_t(s.percentSum);
        if (s.fixed[c]) {
          if (widths[c] < s.fixed[c]) widths[c] = s.fixed[c];
        } else if (s.nested[c]) {
          if (widths[c] < s.nested[c]) widths[c] = s.nested[c];
        } else if (InTwips(s.min[c]) > widths[c]) {
          widths[c] = InTwips(s.min[c]);
        }
      }
      measured = false;
    } else if (SharePercentLeft(s, columns) != 0) {
      SetPercentShares(s, columns, width);
    }
  }

  if (measured) {
    int64_t minT[kMaxColumns], maxT[kMaxColumns];
    int64_t sumMin = 0, sumMax = 0;
    for (uint32_t c = 0; c < columns; ++c) {
      minT[c] = InTwips(s.min[c]);
      maxT[c] = InTwips(s.max[c]);
      const int64_t floor = s.fixed[c]    ? int64_t(s.fixed[c])
                            : s.nested[c] ? int64_t(s.nested[c])
                            : s.percent[c] != kNoPercent ? int64_t(s.percent[c])
                                                         : 0;
      if (minT[c] < floor) minT[c] = floor;
      if (maxT[c] < floor) maxT[c] = floor;
      sumMin += minT[c];
      sumMax += maxT[c];
    }
    if (width == 0) width = kPageWidth;
    int64_t avail = width - int64_t(columns + 1) * spacing;
    if (avail < 360 * int64_t(columns)) {
      avail = 360 * int64_t(columns);
      width = Clamp32(int64_t(columns + 1) * spacing + avail);
    }
    bool spread = rec->widthGiven != 0;
    if (sumMax <= avail) {
      for (uint32_t c = 0; c < columns; ++c) widths[c] = maxT[c];
    } else if (sumMin >= avail) {
      for (uint32_t c = 0; c < columns; ++c) widths[c] = minT[c];
      width = Clamp32(int64_t(columns + 1) * spacing + sumMin);
      spread = false;
    } else {
      // Between the two: every column gets its minimum and a share of the
      // room left in proportion to how much more it would take.
      for (uint32_t c = 0; c < columns; ++c) {
        if (minT[c] > maxT[c]) minT[c] = maxT[c];
        widths[c] = (maxT[c] - minT[c]) * (avail - sumMin) / (sumMax - sumMin) + minT[c];
      }
    }
    if (spread) {
      int64_t sum = 0;
      for (uint32_t c = 0; c < columns; ++c) sum += widths[c];
      if (sum < width)
        for (uint32_t c = 0; c < columns; ++c) widths[c] = Clamp32(widths[c] + (width - sum) / columns);
    }
    if (rec->widthPercent) {
      int64_t sum = 0;
      for (uint32_t c = 0; c < columns; ++c) sum += widths[c];
      for (uint32_t c = 0; c < columns; ++c) widths[c] = sum ? widths[c] * width / sum : width / columns;
    }
  }

  int64_t total = 0;
  FitColumns(rec, proc);
  for (uint32_t c = 0; c < GridColumns(rec); ++c) {
    rec->columnWidths[c] = uint32_t(Clamp32(widths[c]));
    total += int64_t(rec->columnWidths[c]) + spacing + padding;
  }
  rec->totalWidth = uint32_t(Clamp32(total));
}

// --- Kept column inputs ----------------------------------------------------------------

// Keeps the inputs (before the computing changes them) in the record's
// column block, which holds room for them when the table is one whose width
// depends on where it stands.
void KeepColumnInputs(TableRecord *rec, const ColumnInputs &in) {
  const uint32_t columns = GridColumns(rec);
  const uint32_t capacity = rec->columnCapacity;
  rec->keptPercentCount = in.percentCount;
  rec->keptPercentSum = in.percentSum;
  rec->keptNextCol = in.nextCol;
  rec->keptColSeen = in.colSeen;
  const uint32_t *from[5] = {in.percent, in.min, in.max, in.fixed, in.nested};
  for (int k = 0; k < 5; ++k) std::memcpy(rec->columnInputs + k * capacity, from[k], columns * sizeof(uint32_t));
  rec->inputsKept = 1;
}

// The widths of a table whose inputs are kept, for the width it now has.
void ComputeKeptColumnWidths(TableRecord *rec, Proc *proc) {
  // The computing changes its inputs: it works on a copy.
  const uint32_t columns = GridColumns(rec);
  uint32_t values[5][kMaxColumns];
  for (int k = 0; k < 5; ++k)
    std::memcpy(values[k], rec->columnInputs + k * rec->columnCapacity, columns * sizeof(uint32_t));
  ColumnInputs in = {values[0], values[1], values[2], values[3], values[4],
                     rec->keptColSeen != 0, rec->keptPercentSum, rec->keptPercentCount, rec->keptNextCol};
  ComputeColumnWidths(in, rec, proc);
}

// --- The scan ----------------------------------------------------------------------------

// The conditions of a measure at this depth, begun now.
TableReading MeasureReading(int depth, Proc *proc) {
  TableReading r = CurrentReading(proc);
  if (const FormatLevel *level = CurrentLevel(proc)) {
    r.hasLevel = 1;
    r.levelSize = level->size;
  }
  r.depth = uint8_t(depth);
  return r;
}

// A scan block as a fresh one is: the one the enclosing scan keeps for the
// tables inside it (for a top-level table, the one the instance keeps),
// cleared of what the scan before wrote, or a new one. The
// block kept is asked of the allocation layer all the same, so that it fails
// where a new block would. Null, with the out-of-memory mark, without one.
Scan *TakeScan(Scan *enclosing, Proc *proc) {
  Scan *kept = enclosing ? enclosing->inner : static_cast<Scan *>(proc->keptTableScan);
  if (kept) {
    if (!MemGrant()) {
      proc->inputFlags |= kInputNoMemory;
      return nullptr;
    }
    if (!enclosing) proc->keptTableScan = nullptr;  // held by this measure until it puts it back
    Scan *s = kept;
    const uint32_t n = s->touched;
    std::memset(static_cast<void *>(s), 0, offsetof(Scan, percent));
    for (uint32_t c = 0; c < n; ++c) {
      s->percent[c] = kNoPercent;
      s->min[c] = s->max[c] = s->fixed[c] = s->nested[c] = 0;
      s->slots[c] = {0, 0, 0, 0};
    }
    s->slots[kCatchAll] = {0, 0, 0, 0};
    return s;
  }
  auto *s = static_cast<Scan *>(MemAlloc(sizeof(Scan)));
  if (!s) {
    proc->inputFlags |= kInputNoMemory;
    return nullptr;
  }
  for (uint32_t &p : s->percent) p = kNoPercent;
  if (enclosing) enclosing->inner = s;
  return s;
}

// A top-level scan's block and the blocks kept below it.
void FreeScans(Scan *s) {
  while (s) {
    Scan *inner = s->inner;
    MemFree(s);
    s = inner;
  }
}

// The scan is done with its block: what it wrote of the arrays is noted for
// the next scan that takes it. A top-level block goes back to the instance
// (freed instead when the instance holds one already).
void PutScan(Scan *s, Scan *enclosing, uint32_t computed, Proc *proc) {
  uint32_t n = s->slotsUsed > s->nextCol ? s->slotsUsed : s->nextCol;
  if (computed > n) n = computed;
  s->touched = n < uint32_t(kMaxColumns) ? n : uint32_t(kMaxColumns);
  if (enclosing) return;
  if (proc->keptTableScan)
    FreeScans(s);
  else
    proc->keptTableScan = s;
}

// How the row description is to take the tag just read (TagNote::kRead...):
// the attributes it asks for are those of row and cell start tags.
uint8_t NotedReading(uint8_t tag, uint8_t flags, Proc *proc) {
  if (tag == kTagTable && (flags & kTokStart)) return TagNote::kRead;  // the reading goes on elsewhere
  const uint16_t count = proc->attributeCount < kMaxAttributes ? proc->attributeCount : kMaxAttributes;
  if (count == 0) return TagNote::kBare;
  if ((flags & kTokStart) && (tag == kTagTr || tag == kTagTd || tag == kTagTh)) {
    for (uint16_t i = 0; i < count; ++i) {
      switch (proc->attributes[i].id) {
        case kAttrAlign:
        case kAttrBgcolor:
        case kAttrRgb:
        case kAttrColspan:
        case kAttrRowspan:
        case kAttrHeight: return TagNote::kRead;
        default: break;
      }
    }
  }
  return TagNote::kNothingAsked;
}

// Adds the tag just read, whose token began at `pos`, to the note of table
// `number`; its entry's index, or -1 when the note takes no more.
int32_t NoteTag(uint16_t number, uint32_t pos, const TokenRecord &token, Proc *proc) {
  TagNote &note = TableAt(number, proc)->tagNote;
  if (note.full) return -1;
  if (note.count == note.capacity) {
    const uint32_t want = note.capacity ? note.capacity * 2 : 8;
    if (want > kMaxNotedTags) {
      note.full = true;  // the entries so far stand
      return -1;
    }
    void *grown = MemRealloc(note.entries, want * sizeof(TagNote::Entry));
    if (!grown) {
      // Reported as every failure of the measure is; the entries so far stand.
      note.full = true;
      proc->inputFlags |= kInputNoMemory;
      return -1;
    }
    note.entries = static_cast<TagNote::Entry *>(grown);
    note.capacity = want;
  }
  const uint8_t flags = uint8_t(token.flags & (kTokStart | kTokEnd));
  note.entries[note.count] = {pos, kNoPosition, token.tag, flags, NotedReading(token.tag, flags, proc)};
  return int32_t(note.count++);
}

void PreScanTable(uint16_t number, Scan *enclosing, Proc *proc) {
  Scan *s = TakeScan(enclosing, proc);
  if (!s) return;
  TableRecord *rec = TableAt(number, proc);
  if (!rec) {
    SoFail(proc, 1);
    PutScan(s, enclosing, 0, proc);
    return;
  }
  s->table = number;
  s->depth = TableDepth(number, proc);
  s->plainDepth = 1;
  s->endKnown = s->innerReusable = true;
  s->innerFirst = kNoTable;
  s->slot = -1;
  s->baseLine = Grow(Grow(rec->cellPadding, rec->cellPadding), 240);
  s->line = s->baseLine;
  rec->rowBackground = rec->defaultBackground;
  if (HoldColumns(rec, 1, proc)) rec->columnBackgrounds[0] = rec->defaultBackground;
  if (const FormatLevel *level = CurrentLevel(proc)) {
    s->hasLevel = true;
    s->level = *level;
  }
  s->multiByte = (proc->baseCharset & 0x6000) != 0;
  const TableReading reading = MeasureReading(s->depth, proc);

  rec->tagNote.count = rec->tagNote.hint = 0;
  rec->tagNote.full = false;

  while (Reading(proc) && !s->done) {
    MeasureText(*s, proc);
    if (!Reading(proc)) break;
    const uint32_t at = Tell(proc->stream);
    const uint16_t c = NextTableToken(&s->token, s->text, proc);
    if (!Reading(proc)) break;
    const uint8_t flags = s->token.flags;
    if (flags & (kTokStart | kTokEnd)) {
      if (s->token.tag == kTagTable) {
        if (flags & kTokStart) ++s->plainDepth;
        if (flags & kTokEnd) {
          if (s->plainDepth == 0) s->endKnown = false;
          else --s->plainDepth;
        }
      }
      const int32_t noted = IsNotedTag(s->token.tag) ? NoteTag(number, at, s->token, proc) : -1;
      ScanTag(*s, proc);
      // A nested table's measure may have moved the table array.
      if (TableRecord *noter = noted >= 0 ? TableAt(number, proc) : nullptr)
        noter->tagNote.entries[noted].resume = Reading(proc) ? Tell(proc->stream) : kNoPosition;
      if ((s->plainDepth == 0) != s->done) s->endKnown = false;
    } else if (s->inCaption) {
      continue;  // a caption's text is not the table's
    } else if (flags & kTokChar) {
      MeasureCharacter(*s, c);
    } else if (flags == kTokRef) {
      MeasureReference(*s, c);
    }
  }
  // The end of the input closes what is open as the table's end would.
  if (!s->done && (s->cellOpen || s->rowBegun)) EndRowScan(*s, proc);
  const bool ended = s->done && s->endKnown && Reading(proc);
  uint32_t computed = 0;  // the columns whose widths are computed
  const uint32_t end = ended ? TellPosition(proc) : 0;
  if ((rec = TableAt(number, proc))) {
    ColumnInputs inputs = InputsOf(*s);
    rec->reusable = end && !s->spanPastGrid && s->innerReusable;
    // A nested table is measured again when it is emitted, with the width
    // it has there: what its widths are computed from is kept for it.
    rec->inputsKept = 0;
    if (rec->reusable && !s->widthInScan && rec->columnInputs) {
      FitColumns(rec, proc);  // the block holds every grid column
      if (Reading(proc)) KeepColumnInputs(rec, inputs);
    }
    computed = GridColumns(rec);
    ComputeColumnWidths(inputs, rec, proc);
    rec->endPos = end;
    rec->reading = reading;
    rec->innerFirst = s->innerFirst;
    rec->innerLast = s->innerLast;
  }
  PutScan(s, enclosing, computed, proc);
}

// --- Table attributes --------------------------------------------------------------------

uint16_t FrameBits(const char *frame) {
  struct Word {
    const char *word;
    uint16_t bits;
  };
  static constexpr Word kFrames[] = {
      {"none", 0},           {"top", kFrameTop},    {"bottom", kFrameBottom}, {"topbot", kFrameTop | kFrameBottom},
      {"sides", kFrameLeft | kFrameRight},          {"left", kFrameLeft},     {"bleedleft", kFrameLeft},
      {"right", kFrameRight}, {"bleedright", kFrameRight},
  };
  for (const Word &w : kFrames)
    if (CompareNoCase(frame, w.word) == 0) return w.bits;
  return kFrameAll;
}

// The table's background when its record has none yet: its bgcolor, or
// else the background it stands on.
uint32_t TableColour(uint32_t background, Proc *proc) {
  char colour[15];
  return TableAttribute(kAttrBgcolor, colour, sizeof colour, proc) ? ParseColor(colour, proc) : background;
}

// The placement bit of the table's align, or else of the alignment in
// force; none without either.
uint16_t TableAlignFlags(Proc *proc) {
  switch (ParseAlign(proc)) {
    case kAlignCenter: return kTableCentre;
    case kAlignRight: return kTableRight;
    case kAlignLeft: return kTableLeft;
    default:
      if (const FormatLevel *level = CurrentLevel(proc)) {
        return level->align == kAlignCenter  ? uint16_t(kTableCentre)
               : level->align == kAlignRight ? uint16_t(kTableRight)
                                             : uint16_t(kTableLeft);
      }
      return 0;
  }
}

// The table's width from its width attribute and the width available.
struct TableWidth {
  uint32_t width;
  bool given;
  bool percent;
};
TableWidth WidthOfTable(uint32_t available, Proc *proc) {
  char value[32];
  if (!TableAttribute(kAttrWidth, value, sizeof value, proc)) return {available, false, false};
  const int64_t v = TableLength(value, 15, proc);
  if (v < 0) {
    int64_t p = -v;
    p = p < 20 ? 20 : p > 100 ? 100 : p;
    return {uint32_t(uint64_t(p) * available / 100), true, true};
  }
  // Pixels (or a length with its unit): at least 5 and at most 2400.
  return {v < 75 ? 75 : v > 36000 ? 36000 : uint32_t(v), true, false};
}

void ReadTableAttributes(TableRecord *rec, uint32_t available, uint32_t background, Proc *proc) {
  char value[32];
  if (rec->defaultBackground == 0) rec->defaultBackground = TableColour(background, proc);
  FillColumnBackgrounds(rec, rec->defaultBackground);

  rec->tableFlags |= TableAlignFlags(proc);

  const TableWidth width = WidthOfTable(available, proc);
  rec->width = width.width;
  if (width.given) rec->widthGiven = 1;
  if (width.percent) rec->widthPercent = 1;

  if (TableAttribute(kAttrCols, value, sizeof value, proc)) {
    const int64_t cols = ParseLength(value, kUnitNone, proc);
    rec->columnCount = uint16_t(cols < 0 ? 0 : cols > kMaxColumns ? kMaxColumns : cols);
  }
  if (HasAttribute(kAttrBorder, proc)) {
    const int64_t border = TableAttribute(kAttrBorder, value, sizeof value, proc) ? TableLength(value, 15, proc) : 15;
    rec->border = uint32_t(Clamp32(border));
  }
  rec->tableFlags |= TableAttribute(kAttrFrame, value, sizeof value, proc) ? FrameBits(value) : uint16_t(kFrameAll);

  uint16_t rules = rec->border ? uint16_t(kRulesAll) : uint16_t(0);
  if (TableAttribute(kAttrRules, value, sizeof value, proc)) {
    if (CompareNoCase(value, "none") == 0)
      rules = 0;
    else if (CompareNoCase(value, "basic") == 0)
      rules = kRulesGroups;
    else if (CompareNoCase(value, "rows") == 0)
      rules = kRulesRows;
    else if (CompareNoCase(value, "cols") == 0)
      rules = kRulesCols;
  }
  rec->tableFlags |= rules;

  rec->cellSpacing = TableAttribute(kAttrCellspacing, value, sizeof value, proc)
                         ? uint16_t(Clamp32(ParseLength(value, kUnitPixel, proc)))
                         : rec->border;
  rec->cellPadding = TableAttribute(kAttrCellpadding, value, sizeof value, proc)
                         ? uint32_t(Clamp32(ParseLength(value, kUnitPixel, proc)))
                         : 40;
  char height[15];
  if (TableAttribute(kAttrHeight, height, sizeof height, proc)) {
    const int64_t h = TableLength(height, 20, proc);
    if (h > 0) rec->tableHeight = uint32_t(Clamp32(h));
  }
}

// The sum of the changes of the tables measured inside (round: it only
// grows, by far less than 2^32 in any stream).
uint32_t InnerChanges(const TableRecord *rec, Proc *proc) {
  uint32_t sum = 0;
  for (uint32_t n = rec->innerFirst; n <= rec->innerLast; ++n)
    if (const TableRecord *inner = TableAt(n, proc)) sum += inner->changes;
  return sum;
}

enum class Remeasure { kRead, kSame, kOtherWidth };

// What measuring the table of record `number` again, with these arguments,
// would do. kSame: leave every record as it is, since its last measure read
// the same bytes under the same conditions into the record as it still is,
// and every table measured inside it is as that measure left it. The
// attributes are those of the same start tag; what they take from outside
// (the width available, the background, the alignment in force) must come
// out the same. kOtherWidth: the same but for the table's width, which only
// the computing of its column widths takes, from inputs kept for it.
// kRead: the table must be read again.
Remeasure MeasureStands(uint16_t number, uint16_t enclosing, uint32_t available, uint32_t background,
                        uint32_t *width, Proc *proc) {
  const TableRecord *rec = TableAt(number, proc);
  if (!rec->reusable || rec->enclosingTable != enclosing) return Remeasure::kRead;
  const TableReading now = MeasureReading(TableDepth(number, proc), proc);
  const TableReading &then = rec->reading;
  if (!SameTokens(now, then) || now.baseFontSize != then.baseFontSize || now.hasLevel != then.hasLevel ||
      now.levelSize != then.levelSize || now.depth != then.depth)
    return Remeasure::kRead;
  if (rec->defaultBackground == 0 && TableColour(background, proc) != 0) return Remeasure::kRead;
  const uint16_t align = TableAlignFlags(proc);
  if ((rec->tableFlags & align) != align) return Remeasure::kRead;
  if (InnerChanges(rec, proc) != rec->innerChanges) return Remeasure::kRead;
  *width = WidthOfTable(available, proc).width;
  if (*width == rec->width) return Remeasure::kSame;
  return rec->inputsKept ? Remeasure::kOtherWidth : Remeasure::kRead;
}

}  // namespace

TableReading CurrentReading(const Proc *proc) {
  TableReading r = {};
  r.literalModes = proc->save.modeFlags & kLiteralCommentModes;
  r.charset = proc->save.charset;
  r.baseCharset = proc->baseCharset;
  r.utf16Order = proc->utf16Order;
  r.baseFontSize = proc->save.baseFontSize;
  return r;
}

bool SameTokens(const TableReading &a, const TableReading &b) {
  return a.literalModes == b.literalModes && a.charset == b.charset && a.baseCharset == b.baseCharset &&
         a.utf16Order == b.utf16Order;
}

uint32_t KnownTableEnd(uint32_t start, Proc *proc) {
  const TableRecord *rec = TableAt(FindTableByStart(start, proc), proc);
  if (!rec || !rec->endPos) return 0;
  return SameTokens(rec->reading, CurrentReading(proc)) ? rec->endPos : 0;
}

namespace {

uint16_t BeginTableIn(uint16_t enclosing, uint32_t available, uint32_t background, Scan *scan, Proc *proc) {
  const uint32_t start = TellPosition(proc);
  uint16_t number = FindTableByStart(start, proc);
  if (number != kNoTable) {
    const TableRecord *found = TableAt(number, proc);
    if (found->opened) return number;  // measured once and for all
    uint32_t width = 0;
    switch (MeasureStands(number, enclosing, available, background, &width, proc)) {
      case Remeasure::kRead:
        break;
      case Remeasure::kOtherWidth: {
        TableRecord *rec = TableAt(number, proc);
        ++rec->changes;
        rec->width = width;
        ComputeKeptColumnWidths(rec, proc);
        SeekPosition(proc, rec->endPos);
        return number;
      }
      case Remeasure::kSame:
        SeekPosition(proc, found->endPos);
        return number;
    }
  } else {
    number = AddTable(start, proc);
    if (number == kNoTable) return kNoTable;
  }
  TableRecord *rec = TableAt(number, proc);
  ++rec->changes;
  rec->reusable = 0;
  rec->endPos = 0;
  // A nested table whose width depends on the width available is measured
  // again where it is emitted: its column block is made with room for what
  // its widths are computed from.
  if (rec->columnCapacity == 0 && enclosing != kNoTable) {
    const TableWidth width = WidthOfTable(0, proc);
    rec->keepsInputs = !width.given || width.percent;
  }
  rec->enclosingTable = enclosing;
  rec->startPos = start;
  rec->rowCount = 0;
  rec->rowsWithHeight = 0;
  rec->sumRowHeights = 0;
  ReadTableAttributes(rec, available, background, proc);
  PreScanTable(number, scan, proc);
  // Emission reads the column arrays of every grid column.
  if ((rec = TableAt(number, proc))) {
    FitColumns(rec, proc);
    if (!Reading(proc)) rec->reusable = 0;
    rec->innerChanges = InnerChanges(rec, proc);
  }
  return number;
}

}  // namespace

uint16_t BeginTable(uint16_t enclosing, uint32_t available, uint32_t background, Proc *proc) {
  return BeginTableIn(enclosing, available, background, nullptr, proc);
}

void FreeTableScans(Proc *proc) {
  FreeScans(static_cast<Scan *>(proc->keptTableScan));
  proc->keptTableScan = nullptr;
}

}  // namespace hf
