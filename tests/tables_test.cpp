// Tables beyond the hand-derived traces of tests/cases/tables: the growable
// vector and the cell map (with and without its index), tables nested past
// the depth the tables go, tables wider than their 256 columns, and the
// records found again by their start position when a reading returns to
// them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/alloc.h"
#include "frame/proc.h"
#include "instance_fixture.h"
#include "tables/tables.h"
#include "tables/tables_int.h"
#include "trace_util.h"

namespace hf {
namespace {

// --- Storage -----------------------------------------------------------------

TEST(GrowVector, GrowsByItsStepAndCountsFromItsBaseIndex) {
  GrowVector *v = CreateGrowVector(7, 100, 12, 4, 4);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->headerSize, 48u);
  EXPECT_EQ(v->kind, 7u);
  const CellEntry e = {1, 2, 3, {0, 0, 0}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(AppendGrowVector(v, &e), 100 + i);
  EXPECT_EQ(v->capacity, 4u);
  EXPECT_EQ(v->free, 0u);
  // Full: the next append grows the capacity by exactly the step.
  EXPECT_EQ(AppendGrowVector(v, &e), 104);
  EXPECT_EQ(v->capacity, 8u);
  EXPECT_EQ(v->free, 3u);
  EXPECT_EQ(v->next, v->data + 5 * 12);
  // Shrinking below the elements in use takes the free ones first.
  EXPECT_EQ(ResizeGrowVector(v, 6), 1);
  EXPECT_EQ(v->free, 1u);
  EXPECT_EQ(v->next, v->data + 5 * 12);
  EXPECT_EQ(reinterpret_cast<CellEntry *>(v->data)[4].bits, 3);
  DestroyGrowVector(v);
  DestroyGrowVector(nullptr);
}

TEST(GrowVector, WithoutCapacityOrStep) {
  const int64_t live = LiveBlocks();
  GrowVector *v = CreateGrowVector(0, 0, 12, 0, 0);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->block, nullptr);  // no element memory
  EXPECT_EQ(LiveBlocks(), live + 1);
  // A step of 0 gives no room: the append fails without writing anywhere.
  EXPECT_EQ(AppendGrowVector(v, nullptr), -1);
  DestroyGrowVector(v);
  EXPECT_EQ(LiveBlocks(), live);
}

TEST(GrowVector, NothingIsLeftWhenAnAllocationFails) {
  const int64_t live = LiveBlocks();
  for (uint64_t n : {1u, 2u}) {
    FailAllocationAt(n);
    EXPECT_EQ(CreateGrowVector(0, 0, 12, 4, 4), nullptr);
    FailAllocationAt(0);
    EXPECT_EQ(LiveBlocks(), live);
  }
}

class CellMapTest : public InstanceTest {};

std::string Entries(CellMap *map) {
  std::string s;
  for (uint32_t i = 0; i < CellEntryCount(map); ++i) {
    const CellEntry &e = reinterpret_cast<const CellEntry *>(map->entries->data)[i];
    char text[40];
    std::snprintf(text, sizeof text, "(%u,%u) 0x%X ", e.row, e.column, e.bits);
    s += text;
  }
  return s;
}

TEST_F(CellMapTest, MarksOrIntoOneEntryPerPosition) {
  Open();
  CellMap *map = CreateCellMap(proc_);
  ASSERT_NE(map, nullptr);
  // A cell of colspan 3 and rowspan 2 at row 0, column 1.
  for (uint32_t k = 0; k < 2; ++k)
    for (uint32_t j = 0; j < 3; ++j)
      MarkCell(map, k, 1 + j, uint8_t((k == 0 ? 0x20 : 0x10) | (j == 0 ? 0x80 : j == 2 ? 0x40 : 0xC0)), proc_);
  EXPECT_EQ(Entries(map), "(0,1) 0xA0 (0,2) 0xE0 (0,3) 0x60 (1,1) 0x90 (1,2) 0xD0 (1,3) 0x50 ");
  MarkCell(map, 0, 1, 0x10, proc_);
  EXPECT_EQ(CellEntryCount(map), 6u);
  EXPECT_EQ(*FindCellEntry(map, 0, 1), 0xB0);
  EXPECT_EQ(FindCellEntry(map, 2, 1), nullptr);
  EXPECT_EQ(FindCellEntry(nullptr, 0, 1), nullptr);
  TableRecord table = {};
  table.cellMap = map;
  EXPECT_TRUE(TestCell(&table, 1, 3, 0x40));
  EXPECT_FALSE(TestCell(&table, 1, 3, 0x80));
  DestroyCellMap(&table);
  EXPECT_EQ(table.cellMap, nullptr);
}

// A large map is searched through its index; one whose index could not be
// had is searched in order; both find the same entries.
TEST_F(CellMapTest, LargeMapsFindTheSameEntriesWithOrWithoutTheirIndex) {
  Open();
  for (bool index : {true, false}) {
    CellMap *map = CreateCellMap(proc_);
    ASSERT_NE(map, nullptr);
    for (uint32_t r = 0; r < 300; ++r)
      for (uint32_t c = 0; c < 7; ++c) MarkCell(map, r, c * 3, uint8_t(1 << (c % 8)), proc_);
    EXPECT_NE(map->capacity, 0u);
    if (!index) {
      // As when the memory for the index could not be had.
      MemFree(map->slots);
      map->slots = nullptr;
      map->capacity = 0;
    }
    EXPECT_EQ(CellEntryCount(map), 2100u);
    for (uint32_t r = 0; r < 300; ++r) {
      for (uint32_t c = 0; c < 21; ++c) {
        const uint8_t *bits = FindCellEntry(map, r, c);
        if (c % 3) {
          EXPECT_EQ(bits, nullptr);
        } else {
          ASSERT_NE(bits, nullptr);
          EXPECT_EQ(*bits, 1 << ((c / 3) % 8));
        }
      }
    }
    TableRecord table = {};
    table.cellMap = map;
    DestroyCellMap(&table);
  }
}

// --- Whole documents ------------------------------------------------------------

std::string Nested(int depth, const std::string &inner) {
  std::string doc;
  for (int i = 0; i < depth; ++i) doc += "<table><tr><td>";
  doc += inner;
  for (int i = 0; i < depth; ++i) doc += "</td></tr></table>";
  return doc;
}

void ExpectResumes(const std::string &doc) {
  host::TraceOptions opts;
  opts.stopPara = opts.stopRow = opts.stopRowDesc = true;
  std::string out;
  EXPECT_EQ(host::CheckResume(&VwGetRtns, doc, opts, &out), host::kExitOk) << out;
}

// Ten levels of tables are tables; an eleventh is passed over with all its
// table tags, and its text is the tenth level's cell's.
TEST(Tables, NestingStopsAtTheTenthLevel) {
  const std::string content = Content(Nested(11, "deep") + "after");
  EXPECT_EQ(Count(content, "SoTableBegin"), 10u);
  EXPECT_EQ(Count(content, "SoTableEnd"), 10u);
  EXPECT_EQ(Count(content, "SoRowFormat"), 10u);
  // The innermost table's first cell id is the tenth description's.
  const size_t deep = content.find("SoEmitChar \"deep\"\nSoEmitBreak 0x14 0x300a\nSoEmitBreak 0x13 0x200a\n");
  EXPECT_NE(deep, std::string::npos) << content;
  EXPECT_NE(content.find("SoEmitChar \"after\"", deep), std::string::npos);
  EXPECT_EQ(content.substr(content.size() - std::string(kEnd).size()), kEnd);
}

// The text of a cell whose table is nested too deep is measured in the
// tenth level's cell: the column is as wide as that text.
TEST(Tables, TheTextOfTablesNestedTooDeepWidensTheTenthLevel) {
  const std::string narrow = Content(Nested(10, "x"));
  const std::string wide = Content(Nested(10, "<table><tr><td>xxxxxxxxxxxxxxxxxxxx</table>"));
  const std::string cell = "SoCellFormat {0x80 0x0 0x0 0x0 ";
  const size_t a = narrow.rfind(cell), b = wide.rfind(cell);
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  const uint32_t narrowWidth = std::stoul(narrow.substr(a + cell.size(), 12), nullptr, 16);
  const uint32_t wideWidth = std::stoul(wide.substr(b + cell.size(), 12), nullptr, 16);
  EXPECT_EQ(narrowWidth, 253u);  // 529 units: one x in a cell
  EXPECT_GT(wideWidth, 20 * 90u);
}

TEST(Tables, AThousandNestedTablesReadToTheEndAndResume) {
  // Closed, unclosed, and with a caption at every level.
  std::string open, captions;
  for (int i = 0; i < 1000; ++i) open += "<table><tr><td>x";
  for (int i = 0; i < 1000; ++i) captions += "<table><caption>c</caption><tr><td>x";
  for (const std::string &doc : {Nested(1000, "x") + "after", open, captions}) {
    const std::string content = Content(doc);
    EXPECT_EQ(Count(content, "SoTableBegin"), 10u);
    EXPECT_EQ(content.substr(content.size() - std::string(kEnd).size()), kEnd);
    ExpectResumes(doc);
  }
}

// Beyond 256 columns: every row is described with 256 cells and ends where
// it ends, so that the next row's description is its own.
TEST(Tables, ThreeHundredColumnsAreMeasuredAsTheirFirst256) {
  std::string doc = "<table border=1>";
  for (int r = 0; r < 3; ++r) {
    doc += "<tr>";
    for (int c = 0; c < 300; ++c) doc += (c == 0 && r == 2) ? "<td bgcolor=red>c" : "<td>c";
  }
  doc += "</table>after";
  const std::string content = Content(doc);
  EXPECT_EQ(Count(content, "SoRowFormat {0x0 0x0 0x0 0x1 0x28 0x1 0x0 0x100}"), 3u);
  EXPECT_EQ(Count(content, "SoCellFormat"), 3 * 256u);
  // The third row's first cell is the red one.
  const size_t third = content.find("-> 0x2003\n");
  ASSERT_NE(third, std::string::npos);
  EXPECT_EQ(content.find("SoCellFormat", third), content.find("SoCellFormat {0x80 0x0 0x0 0x0 0x", third));
  EXPECT_NE(content.find(" 0xd 0xff 0xff ", third), std::string::npos);
  EXPECT_NE(content.find("SoEmitChar \"after\""), std::string::npos);
  ExpectResumes(doc);
}

// A table inside a caption is not begun by the caption's replay, which ends
// where it would begin: every table begun is ended, and the reading is
// sound from every point.
TEST(Tables, ATableInACaptionIsNotBegunByItsReplay) {
  for (const char *caption : {"top", "bottom"}) {
    const std::string doc = std::string("<table><caption align=") + caption +
                            ">c<table><tr><td>x</table></caption><tr><td>a</table>after";
    const std::string content = Content(doc);
    EXPECT_EQ(Count(content, "SoTableBegin"), 1u) << content;
    EXPECT_EQ(Count(content, "SoTableEnd"), 1u) << content;
    EXPECT_NE(content.find("SoEmitChar \"c\"\nSoEmitBreak 0x1 0x0\n"), std::string::npos) << content;
    EXPECT_NE(content.find("after\"\n"), std::string::npos) << content;
    ExpectResumes(doc);
  }
}

// Cells and rows written inside a caption are passed over by its replay, as
// measuring and the content pass pass them over: no cell or row of a table
// ends before the table is described.
TEST(Tables, ACaptionsCellsAndRowEndsArePassedOver) {
  const std::string doc = "<table><tr><td><table><caption>a<td>b</text>c<th>d</th></caption><tr><td>x</table></table>";
  const std::string content = Content(doc);
  EXPECT_NE(content.find("SoEmitChar \"abcd\"\n"), std::string::npos) << content;
  EXPECT_EQ(content.find("SoEmitBreak 0x14 0x0\n"), std::string::npos) << content;
  EXPECT_EQ(content.find("SoEmitBreak 0x13 0x0\n"), std::string::npos) << content;
  ExpectResumes(doc);
}

// The alignment of every cell description of a document's trace, in order:
// 1 left, 2 right, 3 centre.
std::vector<uint32_t> CellAlignments(const std::string &content) {
  std::vector<uint32_t> alignments;
  for (size_t at = content.find("SoCellFormat {"); at != std::string::npos; at = content.find("SoCellFormat {", at + 1)) {
    size_t field = at + std::string("SoCellFormat {").size();
    for (int skip = 0; skip < 11; ++skip) field = content.find(' ', field) + 1;  // the twelfth field
    alignments.push_back(uint32_t(std::stoul(content.substr(field, 12), nullptr, 16)));
  }
  return alignments;
}

// The row description reads only the tags it acts on, from where the
// measure found them; the rest of a row (the text, the other tags, what a
// nested table holds) it passes over. Where the measure read elsewhere (a
// table inside a caption, which the measure does not measure) and after the
// last tag the measure found (at the end of the input), it reads the tokens
// themselves. Either way each cell takes the alignment its own tag gives,
// and the reading is sound from every point.
TEST(Tables, TheRowDescriptionFindsEveryCellTag) {
  struct AlignCase {
    const char *what;
    const char *doc;
    std::vector<uint32_t> alignments;
  };
  const AlignCase cases[] = {
      // Two columns; the second row's second column has no cell and is left.
      {"among other tags", "<table><tr><td align=right>a<b>x</b><font size=2>y</font><td align=center>b<tr><td>c<p>d</table>",
       {2, 3, 1, 1}},
      {"a cell tag in a comment is none", "<table><tr><!-- <td align=right> --><td align=center>a</table>", {3}},
      // The measure ends the caption at the tr of the table inside it and
      // counts the x cell: one column, one row. The description passes over
      // that table to its end tag and describes the row from the tr after
      // the caption.
      {"a table in the caption", "<table><caption>c<table><tr><td>x</table>d</caption><tr><td align=right>a</table>", {2}},
      // The outer table's two rows (its first cell holds the nested table),
      // then the nested table's, described where it is emitted.
      {"a nested table passed over",
       "<table><tr><td><table><tr><td align=right>in</table><td align=center>b<tr><td>c</table>", {1, 3, 1, 1, 2}},
      {"no end tag", "<table><tr><td align=center>a<tr><td align=right>b", {3, 2}},
  };
  for (const AlignCase &c : cases) {
    EXPECT_EQ(CellAlignments(Content(c.doc)), c.alignments) << c.what;
    ExpectResumes(c.doc);
  }
}

// Lengths as large as the parsers give: every width is computed within its
// range (the sanitizer build checks the arithmetic) and the table is read.
TEST(Tables, HugeLengthsAreMeasuredWithinRange) {
  const char *docs[] = {
      "<table border=99999999999 width=50%><tr><td width=99999999999>a<td><img width=99999999999 hspace=99999999999>"
      "<td width=99999999999%>c</table>",
      "<table cellspacing=99999 cellpadding=99999999999><col width=99999999999><col span=300 width=99999999999%>"
      "<tr><td>a<td>b</table>",
      "<table width=100%><tr><td width=99999999999% colspan=2>a<td width=99%>b<tr><td>c<td>d<td>e</table>",
      "<table height=99999999999><tr height=99999999999><td rowspan=99999999999 colspan=99999999999>a<tr><td>b</table>",
  };
  for (const char *doc : docs) {
    const std::string content = Content(doc);
    EXPECT_EQ(Count(content, "SoTableBegin"), 1u) << doc;
    EXPECT_EQ(content.substr(content.size() - std::string(kEnd).size()), kEnd);
    ExpectResumes(doc);
  }
}

// Many tables: past the first few, records are found again through the
// index by start position, here on every return to a saved point.
TEST(Tables, ManyTablesAreFoundAgainWhenTheReadingReturns) {
  std::string doc;
  for (int i = 0; i < 150; ++i) doc += "<table><tr><td>a" + std::to_string(i) + "<td>b</table>";
  const std::string content = Content(doc);
  EXPECT_EQ(Count(content, "SoTableBegin"), 150u);
  EXPECT_NE(content.find("-> 0x2096\n"), std::string::npos);  // the 150th table's row
  ExpectResumes(doc);
}

// --- Stopped descriptions --------------------------------------------------------

// A table whose rows take state from the rows above: a tall cell with its
// own background and alignment, a row alignment and a centre tag that reach
// the covered column, and row groups.
constexpr const char *kTallCells =
    "<table rules=groups><tbody><tr><td rowspan=3 bgcolor=blue align=right>a<td>b"
    "<tr align=center><td>c<center>d</center><tr><td colspan=2 rowspan=2 bgcolor=red>e"
    "<tbody><tr><td>f<td>g<tr><td>h<td>i</table>";

class StoppedDescriptionTest : public InstanceTest {
 protected:
  struct Point {
    std::array<uint8_t, VW_SAVEDATA_SIZE> save;
    uint32_t pos;
    host::Counters next;
    std::string rest;  // what the straight reading sent after it
  };

  // Reads to the end, the host ending a read call at every row
  // description; the points where a call ended, each with what followed.
  // Without `keep`, what the table kept at the row it stopped at is dropped
  // before every call, so that each call reads the rows above again.
  std::vector<Point> ReadWithStops(bool keep) {
    rec_.stopRowDesc = true;
    rec_.endSeen = false;
    std::vector<Point> points;
    std::vector<size_t> offsets;
    std::string all;
    for (int n = 0; n < 10000 && !rec_.endSeen; ++n) {
      if (!keep && TableAt(0, proc_)) DestroyRowStateLog(TableAt(0, proc_));
      VwStreamRead(stream_, proc_);
      all += Take();
      Point &pt = points.emplace_back();
      VwGetData(pt.save.data(), proc_);
      VwStreamTell(stream_, &pt.pos);
      pt.next = rec_.next;
      offsets.push_back(all.size());
    }
    EXPECT_TRUE(rec_.endSeen);
    points.pop_back();  // the document's end
    for (size_t k = 0; k < points.size(); ++k) points[k].rest = all.substr(offsets[k]);
    return points;
  }

  // Returns to a point and reads to the end.
  std::string ResumeAt(const Point &pt) {
    VwSetData(pt.save.data(), proc_);
    EXPECT_EQ(VwStreamSeek(stream_, &pt.pos), 0);
    rec_.next = pt.next;
    rec_.endSeen = false;
    std::string again;
    for (int n = 0; n < 10000 && !rec_.endSeen; ++n) {
      VwStreamRead(stream_, proc_);
      again += Take();
    }
    return again;
  }
};

// Every point resumes exactly: from what was kept at the row, and, once
// that is gone (as when there was no memory for it), from the rows above
// read again; and in between, later readings leave their own state in the
// record. Both give what a reading that reads the rows above again at every
// stop gives.
TEST_F(StoppedDescriptionTest, ResumesWithOrWithoutWhatWasKeptAtTheRow) {
  Open(kTallCells);
  const std::vector<Point> points = ReadWithStops(false);
  ASSERT_GE(points.size(), 6u);  // a stop after each of the five rows, at least
  Close();
  rec_.next = host::Counters{};
  Open(kTallCells);
  const std::vector<Point> kept = ReadWithStops(true);
  ASSERT_EQ(kept.size(), points.size());
  EXPECT_EQ(kept[0].rest, points[0].rest);
  for (bool keep : {true, false}) {
    for (size_t k = 0; k < points.size(); ++k) {
      if (!keep) DestroyRowStateLog(TableAt(0, proc_));
      EXPECT_EQ(ResumeAt(kept[k]), points[k].rest) << "point " << k << (keep ? "" : ", nothing kept");
    }
    // Backwards too: each return follows a reading of the rows below.
    for (size_t k = points.size(); k-- > 0;) {
      if (!keep) DestroyRowStateLog(TableAt(0, proc_));
      EXPECT_EQ(ResumeAt(kept[k]), points[k].rest) << "point " << k << (keep ? "" : ", nothing kept");
    }
  }
}

// A resumed description goes on from its row: the read call that describes
// the 400th row does no more than the one that describes the 20th (here
// counted in allocations: reading the rows above again would take a tag
// buffer for each).
TEST_F(StoppedDescriptionTest, TheRowsAboveAreNotReadAgain) {
  std::string doc = "<table>";
  for (int r = 0; r < 500; ++r) doc += "<tr><td rowspan=2>a<td>b";
  Open(doc + "</table>");
  rec_.stopRowDesc = true;
  std::vector<uint64_t> allocations;
  for (int n = 0; n < 450; ++n) {
    const uint64_t before = AllocationCount();
    VwStreamRead(stream_, proc_);
    allocations.push_back(AllocationCount() - before);
  }
  Take();
  // Call 0 ends at the table's start tag, call k + 1 after row k's description.
  EXPECT_EQ(allocations[401], allocations[21]);
  EXPECT_EQ(allocations[402], allocations[22]);
}


}  // namespace
}  // namespace hf
