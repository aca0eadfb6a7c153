// The per-document instance record and its first 552 bytes, the save record.
// SaveData holds the whole reading state without pointers, so the host can
// copy it out between read calls and copy it back to resume there; everything
// else in Proc is rebuilt per read call, fixed for the open stream, or an
// append-only record array that saved numbers refer to.
//
// Both layouts are fixed (saved records and the host depend on them), so
// some fields exist only to keep the offsets and nothing reads or writes
// them: ElementEntry::spare, ListLevelRecord::pad0 and pad1,
// FormatLevel::spare0 and spare1, SaveData::reserved and
// Proc::spanColorActive. Others hold state of parts still to come and are
// only zeroed so far: SaveData::currentRow, currentColumn, cellCounter,
// tableResumePos, describedRows, nextRowPos and contentPos.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "htmlfilter.h"

namespace hf {

// ---------------------------------------------------------------------------
// Records kept inside SaveData
// ---------------------------------------------------------------------------

// One open element: a copy of the first six bytes of its token.
struct ElementEntry {
  uint8_t tag;     // tag id; 0 for the base entry
  uint8_t flags;   // flags of the opening token (4 = start tag); 0 if synthesized
  int16_t level;   // formatting level in the LevelPool; -1 = none
  uint8_t style;   // style number; kStyleExplicit = level made from an explicit record
  uint8_t spare;   // layout only
};
static_assert(sizeof(ElementEntry) == 6);

// One list nesting level (levels 0..9 have a record).
struct ListLevelRecord {
  uint16_t kind;        // list kind bits (low five) and numbering/state bits
  uint16_t itemCount;   // number of the current item; 0 before the first
  uint16_t bullet;      // bullet code point of an unordered list; 0 = none
  uint16_t pad0;        // layout only
  uint32_t bulletImage; // host string id of a bullet image; 0 = none
  uint16_t lastCount;   // item count at the end of the previous ol at this level
  uint16_t skip;        // items to skip before the next ordered item
  uint16_t itemStyle;   // numbering style of the current item
  uint16_t pad1;        // layout only
};
static_assert(sizeof(ListLevelRecord) == 20);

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
  kListNumberingMask = 0x0FE0,  // the numbering bits, with the unused 0x0020
  kListHeader = 0x1000,
  kListHierarchical = 0x2000,
  kListCompact = 0x4000,
};

constexpr int kElementStackSize = 40;
constexpr int kListLevels = 10;

// The save record. Field order and natural alignment give the offsets below
// (the same on 32- and 64-bit targets, since it holds no pointers):
//
//   OFFSET SIZE FIELD
//   0      4    directParsePos
//   4      2    paraFlags
//   6      8    charset, g1Set, g2Set, g3Set
//   16     4    announcedCharset (host code)
//   20     4    annotationId
//   24     8    linkId, bookmarkId, footnoteNumber, blockquoteDepth
//   32     240  elements[40]
//   272    2    elementTop
//   274    1    rightToLeft
//   276    2    baseFontSize
//   280    16   textColorKind, textColor, linkColor, backColor
//   296    1    noteKind
//   300    200  lists[10]
//   500    2    listLevel
//   502    2    lastChar
//   504    8    currentTable, currentRow, currentColumn, cellCounter
//   512    4    modeFlags
//   516    4    tableResumePos
//   520    8    dtTabPending, dtAtTopLevel
//   528    4    framesetDepth, describedRows
//   532    8    nextRowPos, contentPos
//   540    1    spanColorActive (a span colour is in force at the host)
//   541    11   reserved (zero)
struct SaveData {
  uint32_t directParsePos;
  uint16_t paraFlags;
  uint16_t charset;
  uint16_t g1Set;
  uint16_t g2Set;
  uint16_t g3Set;
  uint32_t announcedCharset;
  uint32_t annotationId;
  uint16_t linkId;
  uint16_t bookmarkId;
  uint16_t footnoteNumber;
  uint16_t blockquoteDepth;
  ElementEntry elements[kElementStackSize];
  int16_t elementTop;
  uint8_t rightToLeft;
  uint16_t baseFontSize;
  uint32_t textColorKind;
  uint32_t textColor;
  uint32_t linkColor;
  uint32_t backColor;
  uint8_t noteKind;
  ListLevelRecord lists[kListLevels];
  int16_t listLevel;
  uint16_t lastChar;
  int16_t currentTable;
  uint16_t currentRow;
  uint16_t currentColumn;
  uint16_t cellCounter;
  uint32_t modeFlags;
  uint32_t tableResumePos;
  uint32_t dtTabPending;
  uint32_t dtAtTopLevel;
  uint16_t framesetDepth;
  uint16_t describedRows;
  uint32_t nextRowPos;
  uint32_t contentPos;
  // Kept here rather than only in the instance, so that a reading resumed
  // inside a coloured span still restores the colour at the span's end.
  uint8_t spanColorActive;
  uint8_t reserved[11];  // layout only (zero)
};
static_assert(sizeof(SaveData) == VW_SAVEDATA_SIZE);
static_assert(offsetof(SaveData, directParsePos) == 0);
static_assert(offsetof(SaveData, paraFlags) == 4);
static_assert(offsetof(SaveData, charset) == 6);
static_assert(offsetof(SaveData, g1Set) == 8);
static_assert(offsetof(SaveData, g2Set) == 10);
static_assert(offsetof(SaveData, g3Set) == 12);
static_assert(offsetof(SaveData, announcedCharset) == 16);
static_assert(offsetof(SaveData, annotationId) == 20);
static_assert(offsetof(SaveData, linkId) == 24);
static_assert(offsetof(SaveData, bookmarkId) == 26);
static_assert(offsetof(SaveData, footnoteNumber) == 28);
static_assert(offsetof(SaveData, blockquoteDepth) == 30);
static_assert(offsetof(SaveData, elements) == 32);
static_assert(offsetof(SaveData, elementTop) == 272);
static_assert(offsetof(SaveData, rightToLeft) == 274);
static_assert(offsetof(SaveData, baseFontSize) == 276);
static_assert(offsetof(SaveData, textColorKind) == 280);
static_assert(offsetof(SaveData, textColor) == 284);
static_assert(offsetof(SaveData, linkColor) == 288);
static_assert(offsetof(SaveData, backColor) == 292);
static_assert(offsetof(SaveData, noteKind) == 296);
static_assert(offsetof(SaveData, lists) == 300);
static_assert(offsetof(SaveData, listLevel) == 500);
static_assert(offsetof(SaveData, lastChar) == 502);
static_assert(offsetof(SaveData, currentTable) == 504);
static_assert(offsetof(SaveData, currentRow) == 506);
static_assert(offsetof(SaveData, currentColumn) == 508);
static_assert(offsetof(SaveData, cellCounter) == 510);
static_assert(offsetof(SaveData, modeFlags) == 512);
static_assert(offsetof(SaveData, tableResumePos) == 516);
static_assert(offsetof(SaveData, dtTabPending) == 520);
static_assert(offsetof(SaveData, dtAtTopLevel) == 524);
static_assert(offsetof(SaveData, framesetDepth) == 528);
static_assert(offsetof(SaveData, describedRows) == 530);
static_assert(offsetof(SaveData, nextRowPos) == 532);
static_assert(offsetof(SaveData, contentPos) == 536);
static_assert(offsetof(SaveData, spanColorActive) == 540);
static_assert(offsetof(SaveData, reserved) == 541);

// ---------------------------------------------------------------------------
// Formatting level / style record (24 bytes, one layout for both)
// ---------------------------------------------------------------------------

struct FormatLevel {
  uint8_t style;       // style number (of the record applied last, in a level)
  uint8_t size;        // half-points; 0 = leave as is (style records)
  uint16_t spare0;     // layout only
  uint32_t attributes; // bits 16..25 on, bits 0..9 off (style records)
  uint32_t modes;      // ModeFlags bits the element adds / that belong to the level
  int16_t indent;      // indent steps; negative in a style resets to 0
  uint8_t font;        // font number; 0 = leave as is
  uint8_t layout;      // 0x20 or 0x40; 0 = leave as is
  uint8_t align;       // 0 leave, 1 from align attribute, 2 left, 4 centre, 8 right, 0x10 justified
  uint8_t spare1[3];   // layout only
  uint32_t colour;     // 0x00BBGGRR; 0xFF000000 = leave as is
};
static_assert(sizeof(FormatLevel) == 24);

constexpr uint32_t kColourInherit = 0xFF000000u;
// The colour as the host receives it: without the top byte.
constexpr uint32_t kColourRgbMask = 0x00FFFFFFu;
// BackColor before any body colour: no background sent.
constexpr uint32_t kNoBackground = 0xFFFFFFFFu;

// Layout bits of a level (one of them, or 0 = leave as is in a style).
enum LayoutBits : uint8_t {
  kLayoutNormal = 0x20,
  kLayoutPreformatted = 0x40,
  kLayoutMask = kLayoutNormal | kLayoutPreformatted,
};

// The built-in fonts of the font table, by number.
enum BuiltinFontNumber : uint8_t {
  kFontDefault = 0,  // a style leaves the font; the base level: the host's default for the script
  kFontSerif = 1,
  kFontSans = 2,
  kFontMono = 3,
};

constexpr int kStyleCount = 45;
// The style number of a token whose level was made from an explicit record.
constexpr uint8_t kStyleExplicit = 0xFF;

// ---------------------------------------------------------------------------
// Token record
// ---------------------------------------------------------------------------

// A token has the layout of an element entry: pushing it copies its first six
// bytes as they stand. The reader sets tag and flags, level -1 and style 0.
using TokenRecord = ElementEntry;

enum TokenFlags : uint8_t {
  kTokChar = 0x01,
  kTokRef = 0x02,
  kTokStart = 0x04,
  kTokEnd = 0x08,
};

// ---------------------------------------------------------------------------
// Growable record array
// ---------------------------------------------------------------------------

struct RecordArray {
  uint32_t elementSize;
  uint16_t step;
  uint16_t capacity;
  uint16_t count;
  uint8_t *storage;
  uint8_t *cached;  // refreshed from storage on first use; dropped per read call
};

// One recorded attribute of the last tag read.
struct AttributeEntry {
  uint16_t id;
  uint32_t valuePos;  // stream position of the value; 0 = no value
};

constexpr int kMaxAttributes = 16;

// An index over the level pool: open addressing by content, so that finding
// an equal level does not walk the whole pool. It holds no state of its own
// (it is rebuilt from the pool whenever it grows) and lives outside the save
// record; without it the pool is searched from its first record.
struct LevelIndex {
  int16_t *slots;     // level numbers; -1 = empty
  uint32_t capacity;  // a power of two, or 0
};

// An index over the table array by start position, so that a table met
// again is found without walking every record. Rebuilt from the array
// whenever it grows; without it the array is searched from its first record.
struct TableIndex {
  uint16_t *slots;    // table numbers; 0xFFFF = empty
  uint32_t capacity;  // a power of two, or 0
};

// One remembered level: the level that a tag of style `style` makes inside
// an element of level `base` (kMemoEmptyStack: no element open).
struct LevelMemo {
  int16_t base;
  int16_t level;  // -1: the entry is empty
  uint8_t style;
};

constexpr int kLevelMemoSize = 64;
constexpr int16_t kMemoEmptyStack = INT16_MIN;

// ---------------------------------------------------------------------------
// State bits
// ---------------------------------------------------------------------------

enum InputFlagBits : uint16_t {
  kInputEnd = 0x0001,
  kInputStop = 0x0002,
  kInputNoMemory = 0x0100,
};

enum ModeFlagBits : uint32_t {
  kModePre = 0x00000001,
  kModeListing = 0x00000002,
  kModeXmp = 0x00000004,
  kModePlaintext = 0x00000008,
  kModeLit = 0x00000010,
  kModeLiteralMask = 0x0000001F,
  kModeIndented = 0x00000020,
  kModeLink = 0x00000040,
  kModeHidden = 0x00000080,
  kModeSelect = 0x00000100,
  kModeIndentOff = 0x00000200,  // read by the indents as a literal-like mode
  kModeHead = 0x00000400,
  kModeBody = 0x00000800,
  kModeHtml = 0x00001000,
  kModeBookmark = 0x00002000,
  kModeTable = 0x00004000,
  kModeCell = 0x00008000,
  kModeTable10000 = 0x00010000,
  kModeRow = 0x00020000,
  kModeFrameset = 0x00080000,
  kModeMap = 0x00100000,
  kModeApplet = 0x00200000,
  kModeStyle = 0x00400000,
  kModeFootnote = 0x00800000,
  kModeComment = 0x01000000,
  kModeScript = 0x02000000,
  kModeTitle = 0x04000000,
  kModeCaption = 0x08000000,
  // Text is dropped while any of these is set.
  kModeDropText = kModeHidden | kModeFrameset | kModeApplet | kModeStyle | kModeScript | kModeCaption,
};

enum ParaFlagBits : uint16_t {
  kParaIgnoreEnd = 0x0004,   // ignore end tags until the next start tag
  kParaHanging = 0x0010,     // hanging indent in force
  kParaSingleShift = 0x0020, // return to the base set after the next text character
  kParaLineShift = 0x0040,   // return to the base set at the next line end
  kParaOpen = 0x1000,        // paragraph open without text
  kParaText = 0x2000,        // paragraph holds text
};

// ---------------------------------------------------------------------------
// What the token reader knows about unterminated markup
// ---------------------------------------------------------------------------

// A configuration of the markup scanner at a stream position from which the
// scan is known to reach the end of the input without closing its construct.
struct ScanShadow {
  uint32_t pos;         // stream position of the next character
  uint16_t charset;     // the decoding the fact holds under
  uint16_t utf16Order;
  uint16_t nameLen;     // tag-name state: tag text length so far
  uint16_t limit;       // tag-name state: tag text limit
  uint8_t sub;          // scanner state
  uint8_t quote;        // quote character of a quoted value
  uint8_t depth;        // bracket depth of a declaration
  uint8_t flag;         // declaration: the last character was a blank or "="
};

constexpr int kScanShadowCount = 8;
constexpr uint32_t kLookStartBits = 65536;

// Facts about the document's bytes that keep the re-reading of unterminated
// markup linear. Outside SaveData: they hold at any reading position, are
// dropped at section start, and are simply found again when lost.
struct ScanMemo {
  const StreamRecord *stream;  // the stream they were found on
  uint32_t regionStart;        // earliest start of a scan that failed
  uint8_t count;
  uint8_t next;                // replacement cursor once the pool is full
  ScanShadow shadows[kScanShadowCount];
  // The last answer of the look-ahead for text before a table tag.
  uint32_t lookFrom;           // position the look-ahead started at
  uint32_t lookTo;             // up to where the reader reads its tokens, whatever its tags do
  uint32_t lookDecided;        // start of the token that decided it
  uint32_t lookModes;          // literal-mode bits it ran under
  uint16_t lookCharset;
  uint16_t lookAnswer;
  uint8_t lookValid;
  // The positions at which the look-ahead started a token: bit i of word
  // i / 64 stands for lookFrom + i (positions further on are not kept).
  // Words from lookStartWords on are 0.
  uint32_t lookStartWords;
  uint64_t lookStarts[kLookStartBits / 64];
};

// ---------------------------------------------------------------------------
// The instance
// ---------------------------------------------------------------------------

}  // namespace hf

// The instance record. Fields in order; SaveData first.
struct Proc {
  hf::SaveData save;
  // Under the direct parse interface, a copy of the caller's whole parse
  // record, taken at the start of every call (its known-target list).
  VwParseRecord hostParseArea;
  uint32_t directParse;
  uint32_t spanColorActive;  // unused: the state lives in the save record (keeps the layout)
  uint16_t rawAttributeId;
  StreamRecord *stream;
  uint16_t baseCharset;
  uint16_t inputFlags;
  uint16_t attributeCount;
  int32_t indents[3];  // remembered left, right, first-line indents
  hf::AttributeEntry attributes[hf::kMaxAttributes];
  hf::RecordArray tableArray;
  hf::RecordArray levelPool;
  hf::RecordArray fontNames;
  uint8_t *attrBuffer;  // 2102-byte scratch block held during a read call
  uint16_t fileType;
  uint16_t utf16Order;
  hf::FormatLevel styles[hf::kStyleCount];  // the live style table
  VwRoutine so[VW_SO_SLOT_COUNT];           // slot n at index n - 1
  uint32_t user1;
  uint32_t user2;
  Proc *self;
  // The token reader's facts about unterminated markup (after the routine
  // table, so the instance head keeps its layout).
  hf::ScanMemo scanMemo;
  hf::LevelIndex levelIndex;
  hf::TableIndex tableIndex;
  // Table start tags met inside a table nested deeper than the tables go,
  // whose tags are passed over until the matching end. Always 0 between read
  // calls (no read call can stop inside a nested table), and set to 0 when
  // one starts.
  uint16_t ignoredTables;
  // The levels that tags of a style made inside elements of a level, so that
  // the next such tag finds its level without merging and searching the
  // pool again. Levels never change once pooled and the style table only
  // at a section start, which empties these, as the opening of a stream
  // does; no state of their own.
  hf::LevelMemo levelMemo[hf::kLevelMemoSize];
  // The working block of a top-level table's measure (with the blocks kept
  // below it for the tables inside), kept from one measure to the next while
  // no measure holds it; the tables free it at stream close.
  void *keptTableScan;
  // How many entries of the element stack (its base up to the top as far as
  // it can be trusted) are anchors, kept by the stack's push, pop and remove
  // so that a tag need not search the stack for an anchor that is not
  // there. Counted afresh at the start of every read call, since a save
  // record may hold anything.
  uint16_t openAnchors;
};

static_assert(offsetof(Proc, save) == 0);
#if defined(__i386__)
// On 32-bit targets the instance keeps the 32-bit layout exactly:
//
//   OFFSET SIZE FIELD
//   0      552  save
//   552    1616 hostParseArea
//   2168   4    directParse
//   2172   4    spanColorActive
//   2176   2    rawAttributeId
//   2180   4    stream
//   2184   2    baseCharset
//   2186   2    inputFlags
//   2188   2    attributeCount
//   2192   12   indents
//   2204   128  attributes (16 of 8: id at 0, valuePos at 4)
//   2332   20   tableArray (elementSize, step, capacity, count, storage, cached)
//   2352   20   levelPool
//   2372   20   fontNames
//   2392   4    attrBuffer
//   2396   2    fileType
//   2398   2    utf16Order
//   2400   1080 styles (45 of 24)
//   3480   484  so (121 routines)
//   3964   8    user1, user2
//   3972   4    self
static_assert(offsetof(Proc, hostParseArea) == 552);
static_assert(offsetof(Proc, directParse) == 2168);
static_assert(offsetof(Proc, spanColorActive) == 2172);
static_assert(offsetof(Proc, rawAttributeId) == 2176);
static_assert(offsetof(Proc, stream) == 2180);
static_assert(offsetof(Proc, baseCharset) == 2184);
static_assert(offsetof(Proc, inputFlags) == 2186);
static_assert(offsetof(Proc, attributeCount) == 2188);
static_assert(offsetof(Proc, indents) == 2192);
static_assert(offsetof(Proc, attributes) == 2204);
static_assert(sizeof(hf::AttributeEntry) == 8 && offsetof(hf::AttributeEntry, valuePos) == 4);
static_assert(offsetof(Proc, tableArray) == 2332);
static_assert(offsetof(Proc, levelPool) == 2352);
static_assert(offsetof(Proc, fontNames) == 2372);
static_assert(sizeof(hf::RecordArray) == 20);
static_assert(offsetof(hf::RecordArray, step) == 4 && offsetof(hf::RecordArray, capacity) == 6 &&
              offsetof(hf::RecordArray, count) == 8 && offsetof(hf::RecordArray, storage) == 12 &&
              offsetof(hf::RecordArray, cached) == 16);
static_assert(offsetof(Proc, attrBuffer) == 2392);
static_assert(offsetof(Proc, fileType) == 2396);
static_assert(offsetof(Proc, utf16Order) == 2398);
static_assert(offsetof(Proc, styles) == 2400);
static_assert(offsetof(Proc, so) == 3480);
static_assert(offsetof(Proc, user1) == 3964);
static_assert(offsetof(Proc, user2) == 3968);
static_assert(offsetof(Proc, self) == 3972);
#endif
