// Documents that use up a numbered record array: more distinct formatting
// levels than level numbers, more tables than table numbers, more font faces
// than font numbers. A full array is a limit, not a lack of memory: the
// reading goes on, the text comes, the document ends as any other, and a
// reading resumed past the limit gives what the straight reading gave.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frame/arrays.h"
#include "instance_fixture.h"
#include "trace_util.h"

namespace hf {
namespace {

std::string Hex6(uint32_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "%06x", v);
  return text;
}

// The trace from the first line that begins with `line` on.
std::string From(const std::string &trace, const std::string &line) {
  const size_t at = trace.find("\n" + line);
  return at == std::string::npos ? std::string() : trace.substr(at + 1);
}

// Every stop kind at once: a point after each paragraph and each row.
host::TraceOptions EveryStop() {
  host::TraceOptions opts;
  opts.stopPara = true;
  opts.stopRow = true;
  opts.stopRowDesc = true;
  return opts;
}

// More distinct levels than there are level numbers: 32,800 font colours,
// each a level of its own. The pool fills before the last of them; from
// then on a font of a new colour keeps its parent's formatting and sends no
// colour at all (nothing would restore it at its end), while a level made
// before the pool filled (italic, the second colour) is still found.
TEST(Limits, FormattingPastTheLastLevelKeepsTheParentsAndTheTextComes) {
  std::string doc = "<i>x</i>\n";
  for (uint32_t i = 0; i < 32800; ++i) doc += "<font color=#" + Hex6(i) + ">c</font>\n";
  doc += "<p><i>it</i> <b>bold</b> <font color=#000001>again</font> <font color=#fedcba>late</font><p>end";

  const std::string trace = Trace(doc);
  EXPECT_EQ(Count(trace, "SoFail"), 0u);
  // The last colours, beyond the pool, are never sent.
  EXPECT_EQ(Count(trace, "SoTextColor 0x0 0x1f8000\n"), 0u);  // #00801f, the last of them
  EXPECT_EQ(Count(trace, "SoTextColor 0x0 0xbadcfe\n"), 0u);
  // From the first paragraph on: bold has no level (none was made before
  // the pool filled) and shows as plain text; italic and the second colour
  // were made early and go out as ever.
  EXPECT_EQ(From(trace, "SoEmitBreak 0x1 0x0"),
            "SoEmitBreak 0x1 0x0\n"
            "SoEmitBreak 0x1 0x0\n"
            "SoValue 0xc 0x1 0x0 0x0\n"
            "SoValue 0x14 0x0 0x0 0x2\n"
            "SoValue 0x8 0x3 0x1 0x0\n"
            "SoEmitChar \"it\"\n"
            "SoValue 0x8 0x3 0x0 0x0\n"
            "SoEmitChar \" bold \"\n"
            "SoTextColor 0x0 0x10000\n"
            "SoTextColor 0x0 0x10000\n"
            "SoEmitChar \"again\"\n"
            "SoTextColor 0x0 0x0\n"
            "SoEmitChar \" late\"\n"
            "SoEmitBreak 0x1 0x0\n"
            "SoEmitBreak 0x1 0x0\n"
            "SoValue 0xc 0x1 0x0 0x0\n"
            "SoValue 0x14 0x0 0x0 0x2\n"
            "SoEmitChar \"end\"\n" +
                std::string(kEnd));

  std::string out;
  EXPECT_EQ(host::CheckResume(&VwGetRtns, doc, EveryStop(), &out), host::kExitOk) << out;
  EXPECT_NE(out.find("2 points"), std::string::npos) << out;  // both paragraphs lie past the limit
}

// 65,534 tables without cells: they take every table number but the last,
// and send nothing.
std::string TablesTakingAllButTheLastNumber() {
  std::string fill;
  for (int i = 0; i < 65534; ++i) fill += "<table></table>";
  return fill;
}

// More tables than table numbers. 65,534 tables without cells take numbers
// and send nothing; the next table takes the last number. A table nested in
// it, and a top-level table after it, find none: the nested one is read as
// the text of the cell it stands in (its caption, cells and own nested table
// included), the top-level one as text of the page. No failure is reported.
TEST(Limits, TablesPastTheLastNumberAreReadAsTheTextOfTheirCell) {
  std::string doc = "<p>before" + TablesTakingAllButTheLastNumber();
  doc += "<table><tr><td>cell <table><caption>cap</caption><tr><td>a<td>b<tr><td><table><tr><td>c</table></table>"
         " tail</td></tr></table><p>after<table><tr><td>beyond</td></tr></table><p>end";

  const std::string trace = Trace(doc);
  EXPECT_EQ(Count(trace, "SoFail"), 0u);
  EXPECT_EQ(Count(trace, "SoTableBegin"), 1u);
  EXPECT_EQ(Count(trace, "SoRowFormat"), 1u);
  EXPECT_EQ(Count(trace, "SoCellFormat"), 1u);
  EXPECT_EQ(From(trace, "SoEmitBreak 0xb 0x0"),
            "SoEmitBreak 0xb 0x0\n"
            "SoEmitChar \"cell capabc tail\"\n"
            "SoEmitBreak 0x14 0x3001\n"
            "SoEmitBreak 0x13 0x2001\n"
            "SoTableEnd\n"
            "SoValue 0xc 0x1 0x0 0x0\n"
            "SoValue 0x14 0x0 0x0 0x2\n"
            "SoEmitBreak 0x1 0x0\n"
            "SoValue 0xc 0x1 0x0 0x0\n"
            "SoValue 0x14 0x0 0x0 0x2\n"
            "SoEmitChar \"after\"\n"
            "SoEmitBreak 0x1 0x0\n"
            "SoEmitChar \"beyond\"\n"
            "SoEmitBreak 0x1 0x0\n"
            "SoEmitBreak 0x1 0x0\n"
            "SoValue 0xc 0x1 0x0 0x0\n"
            "SoValue 0x14 0x0 0x0 0x2\n"
            "SoEmitChar \"end\"\n" +
                std::string(kEnd));

  // Resumed at every point (the table's start, its row description and its
  // row, each paragraph after it), and read in 1-byte pieces.
  std::string out;
  EXPECT_EQ(host::CheckResume(&VwGetRtns, doc, EveryStop(), &out), host::kExitOk) << out;
  host::TraceOptions bytewise;
  bytewise.chunk = 1;
  EXPECT_EQ(Trace(doc, bytewise), trace);
}

// The text, cell and row lines of a trace, without the host's answers.
std::string CellsAndText(const std::string &trace) {
  std::string out;
  for (const std::string &line : Lines(trace)) {
    if (line.rfind("SoEmitChar", 0) != 0 && line.rfind("SoEmitBreak 0x13 ", 0) != 0 &&
        line.rfind("SoEmitBreak 0x14 ", 0) != 0)
      continue;
    out += line.substr(0, line.find(" -> ")) + "\n";
  }
  return out;
}

// A table past the last number nested in a row of a top-level table, with
// a stop after every row: the rows of the enclosing table stop the reading
// as ever, and the table passed over is all inside one read call, even where
// a row of the enclosing table ends inside it (the end tag of text ends the
// row that is open): a stop there would lose how deep the reading is in the
// table passed over, and its rows would become the enclosing table's.
TEST(Limits, RowsAroundATablePastTheLastNumberStopAndResume) {
  const std::string fill = TablesTakingAllButTheLastNumber();
  const std::string doc =
      fill + "<table><tr><td>one<tr><td>two <table><tr><td>x<tr><td>y</table> three<tr><td>four</table>";
  const std::string trace = Trace(doc);
  EXPECT_EQ(Count(trace, "SoFail"), 0u);
  EXPECT_NE(trace.find("SoEmitChar \"two xy three\"\n"), std::string::npos) << trace;
  EXPECT_EQ(Count(trace, "SoRowFormat"), 3u);
  std::string out;
  EXPECT_EQ(host::CheckResume(&VwGetRtns, doc, EveryStop(), &out), host::kExitOk) << out;

  const std::string ending =
      fill + "<table><tr><td>one<tr><td>two <table><tr><td>x</text>y<tr><td>z</table> three<tr><td>four</table>";
  host::TraceOptions rows;
  rows.stopRow = true;
  EXPECT_EQ(CellsAndText(Trace(ending, rows)), CellsAndText(Trace(ending)));
}

// More faces than font numbers (255, the first three taken by the built-in
// fonts): the face that takes number 255 is sent at once like every other;
// the faces after it have no number and their text keeps the font in force;
// a face stored before is still found, whatever its letter case.
TEST(Limits, FacesPastTheLastFontNumberKeepTheFontInForce) {
  std::string doc;
  for (int i = 0; i < 300; ++i) doc += "<font face=f" + std::to_string(i) + ">x</font>";
  doc += "<font face=F0>again</font>";
  const std::string trace = Trace(doc);
  EXPECT_EQ(Count(trace, "SoFail"), 0u);
  EXPECT_EQ(From(trace, "SoFontRecord 0x1 \"f250\""),
            "SoFontRecord 0x1 \"f250\"\n"
            "SoFontRecord 0x1 \"f250\"\n"
            "SoEmitChar \"x\"\n"
            "SoFontNumber 0x1\n"
            "SoFontRecord 0x1 \"f251\"\n"
            "SoFontRecord 0x1 \"f251\"\n"
            "SoEmitChar \"x\"\n"
            "SoFontNumber 0x1\n"
            "SoEmitChar \"" +
                std::string(48, 'x') +
                "\"\n"
                "SoFontRecord 0x1 \"f0\"\n"
                "SoFontRecord 0x1 \"f0\"\n"
                "SoEmitChar \"again\"\n"
                "SoFontNumber 0x1\n" +
                std::string(kEnd));
}

// Elements nested deeper than the element stack goes are not stacked and
// keep the formatting in force, a font among them too: its colour is not
// sent, since its end could not restore the colour around it.
TEST(Limits, AFontTheFullElementStackCannotTakeSendsNoColour) {
  std::string doc;
  for (int i = 0; i < 45; ++i) doc += "<div>";
  doc += "<font color=red>red</font> after";
  EXPECT_EQ(Content(doc), "SoEmitChar \"red after\"\nSoEmitBreak 0x1 0x0\n" + std::string(kEnd));
}

// The lines of a trace from the first that begins with `line`, `n` of them.
std::string LinesFrom(const std::string &trace, const std::string &line, size_t n) {
  std::string out;
  for (const std::string &l : Lines(From(trace, line))) {
    if (n-- == 0) break;
    out += l + "\n";
  }
  return out;
}

// A table of more than 65,536 cells (7,000 rows of 10): every cell's break
// names its own cell, the 65,537th (row 6553, column 6) as the rest, rather
// than the first cell's id again.
TEST(Limits, CellsPastThe65536thKeepTheirOwnIds) {
  std::string doc = "<table>";
  for (int r = 0; r < 7000; ++r) {
    doc += "<tr>";
    for (int c = 0; c < 10; ++c) doc += "<td>" + std::to_string(r) + "." + std::to_string(c);
  }
  doc += "</table>";
  const std::string trace = Trace(doc);
  EXPECT_EQ(Count(trace, "SoCellFormat"), 70000u);
  // Cell ids 0x3001 on, rows 0x2001 on: cell k (row × 10 + column) has
  // 0x3001 + k; 65,536 is 0x10000.
  EXPECT_EQ(LinesFrom(trace, "SoEmitChar \"6553.5\"", 4),
            "SoEmitChar \"6553.5\"\n"
            "SoEmitBreak 0x14 0x13000\n"
            "SoEmitChar \"6553.6\"\n"
            "SoEmitBreak 0x14 0x13001\n");
  EXPECT_EQ(LinesFrom(trace, "SoEmitChar \"6999.9\"", 4),
            "SoEmitChar \"6999.9\"\n"
            "SoEmitBreak 0x14 0x14170\n"  // 0x3001 + 69,999
            "SoEmitBreak 0x13 0x3b58\n"   // 0x2001 + 6,999
            "SoTableEnd\n");
}

// A table of more rows than it can describe (65,535): the rows beyond have
// no row at the host, and their text follows the last row instead of going
// to the first rows' ids again.
TEST(Limits, RowsPastTheLastDescribedFollowTheLastRow) {
  std::string doc = "<table>";
  for (int r = 0; r < 65537; ++r) doc += "<tr><td>r" + std::to_string(r);
  doc += "</table><p>after";
  const std::string trace = Trace(doc);
  EXPECT_EQ(Count(trace, "SoRowFormat"), 65535u);
  EXPECT_EQ(Count(trace, "SoEmitBreak 0x13 0x2001\n"), 1u);
  EXPECT_EQ(From(trace, "SoEmitChar \"r65534\""),
            "SoEmitChar \"r65534\"\n"
            "SoEmitBreak 0x14 0x12fff\n"  // 0x3001 + 65,534
            "SoEmitBreak 0x13 0x11fff\n"  // 0x2001 + 65,534
            "SoEmitChar \"r65535r65536\"\n"
            "SoTableEnd\n"
            "SoValue 0xc 0x1 0x0 0x0\n"
            "SoValue 0x14 0x0 0x0 0x2\n"
            "SoEmitBreak 0x1 0x0\n"
            "SoValue 0xc 0x1 0x0 0x0\n"
            "SoValue 0x14 0x0 0x0 0x2\n"
            "SoEmitChar \"after\"\n" +
                std::string(kEnd));
}

// A row of more cells than the grid has columns (256): the cells beyond get
// no break of their own, their text follows the row's last cell, and the
// next row's cells keep their ids.
TEST(Limits, CellsPastTheLastColumnFollowTheRowsLastCell) {
  std::string doc = "<table><tr>";
  for (int c = 0; c < 260; ++c) doc += "<td>c" + std::to_string(c);
  doc += "<tr><td>next</table>";
  const std::string trace = Trace(doc);
  EXPECT_EQ(Count(trace, "SoCellFormat"), 512u);
  EXPECT_EQ(LinesFrom(trace, "SoEmitChar \"c255\"", 7),
            "SoEmitChar \"c255\"\n"
            "SoEmitBreak 0x14 0x3100\n"
            "SoEmitChar \"c256c257c258c259\"\n"
            "SoEmitBreak 0x13 0x2001\n"
            "SoEmitChar \"next\"\n"
            "SoEmitBreak 0x14 0x3101\n"
            "SoEmitBreak 0x14 0x3102\n");
  EXPECT_EQ(Count(trace, "SoEmitBreak 0x14 "), 512u);
  std::string out;
  EXPECT_EQ(host::CheckResume(&VwGetRtns, doc, EveryStop(), &out), host::kExitOk) << out;
}

// A record array holding a record at every 16-bit position takes no more,
// and says so without the out-of-memory mark: that mark ends the document.
using LimitsInstance = InstanceTest;

TEST_F(LimitsInstance, AFullRecordArrayIsNotOutOfMemory) {
  Open();
  RecordArray array;
  InitArray(&array, 1, 1);
  for (uint32_t i = 0; i < 0xFFFF; ++i) {
    uint16_t at = 0;
    auto *record = static_cast<uint8_t *>(ArrayAppend(proc_, &array, &at));
    ASSERT_NE(record, nullptr) << i;
    ASSERT_EQ(at, i);
    *record = uint8_t(i);
  }
  EXPECT_EQ(ArrayAppend(proc_, &array, nullptr), nullptr);
  EXPECT_EQ(proc_->inputFlags & kInputNoMemory, 0);
  EXPECT_EQ(array.count, 0xFFFF);
  EXPECT_EQ(*static_cast<uint8_t *>(ArrayGet(&array, 0xFFFE)), 0xFE);
  FreeArray(&array);
}

}  // namespace
}  // namespace hf
