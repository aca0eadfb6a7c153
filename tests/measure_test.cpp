// The measuring of a table's running text, as the widths of its columns show
// it: blanks and line ends, words and lines, references between runs of
// text, characters beyond ASCII in single- and multi-byte sets, text that is
// not a cell's, and runs longer than one host read. Every case is read with
// the host's largest reads and with reads of one byte, which end a run of
// text at every byte. The widths below are derived from the measuring rules:
// at 12 points a character's width is its glyph width (a 730, b 860, W 1735,
// the space, "-", "&", "<" and ">" 500, t 350, r 480, every character beyond
// ASCII 700) and a text character counts 26/100 of it (a 189, b 223, W 451,
// space, "-" and "&" 130, t 91, r 124, ">" 130, beyond ASCII 182); a
// reference counts its whole width. A cell's line starts at 2 × 40 + 240 =
// 320 units and grows by 20 before every character that is not a blank;
// widths in twips are units × 480 / 1000.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trace_util.h"

namespace hf {
namespace {

// The width (twips) of the first cell description of a document's trace.
uint32_t FirstCellWidth(const std::string &doc, uint16_t type, uint32_t chunk) {
  host::TraceOptions opts;
  opts.fileType = type;
  opts.chunk = chunk;
  const std::string content = Content(doc, opts);
  const std::string cell = "SoCellFormat {0x80 0x0 0x0 0x0 ";
  const size_t at = content.find(cell);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no cell description in\n" << content;
    return 0;
  }
  return uint32_t(std::stoul(content.substr(at + cell.size(), 12), nullptr, 16));
}

constexpr uint16_t kSingleByte = 0x44D;
constexpr uint16_t kShiftJis = 0x456;

struct MeasureCase {
  const char *what;
  std::string doc;
  uint16_t type;
  uint32_t width;
};

TEST(TableMeasure, RunningTextGivesTheWidthsOfItsCharacters) {
  const std::string cell = "<table><tr><td>";
  const std::string narrow = "<table width=1><tr><td>";  // 360 twips: the widest word decides
  const MeasureCase cases[] = {
      // 320 + 20 + 189 = 529, + 20 + 223 = 772.
      {"two letters", cell + "ab</table>", kSingleByte, 370},
      // 529, the space adds 130 without the gap: 659, then b 902.
      {"a blank", cell + "a b</table>", kSingleByte, 432},
      {"a run of blanks counts once", cell + "a \t  b</table>", kSingleByte, 432},
      {"a dash is a blank", cell + "a-b</table>", kSingleByte, 432},
      // A line end only becomes the last character: the blank after it
      // counts again. 659, 789, then b 1032.
      {"a line end between blanks", cell + "a \n b</table>", kSingleByte, 495},
      {"a line end alone adds nothing", cell + "a\r\nb</table>", kSingleByte, 370},
      {"the character 0 adds nothing", cell + std::string("a\0b", 3) + "</table>", kSingleByte, 370},
      // The reference counts 500 without the gap: 1029, then b 1272.
      {"a reference between two runs", cell + "a&lt;b</table>", kSingleByte, 610},
      // A reference to "&" itself is read as the character "&": 529 + 20 +
      // 130 = 679, then b 922.
      {"a reference to the ampersand", cell + "a&amp;b</table>", kSingleByte, 442},
      // Only the cells' text counts: 529.
      {"text before the first cell", "<table>WWWW<tr><td>a</table>", kSingleByte, 253},
      {"the caption's text", "<table><caption>WWWW</caption><tr><td>a</table>", kSingleByte, 253},
      // Text after a cell's end belongs to it: 772.
      {"text after the cell's end", "<table><tr><td>a</td>b</table>", kSingleByte, 370},
      // 529 + 20 + 182.
      {"a byte beyond ASCII", cell + "a\xe9</table>", kSingleByte, 350},
      // Words: W W (902) at the blank, then WW (902): 1804 units.
      {"the widest word", narrow + "WWWW WW</table>", kSingleByte, 865},
      // A single-byte character beyond ASCII is part of its word:
      // 902 + 182 + 1353 = 2437.
      {"a single-byte character in a word", narrow + "WW\xe9WWW</table>", kSingleByte, 1169},
      // A double-byte character ends the word before it and is in none:
      // the words are 902 and 1353.
      {"a double-byte character between words", narrow + "WW\x93\xfaWWW</table>", kShiftJis, 649},
      // The lead byte takes "<" as its trail: "tr>" is text of the first
      // cell, 320 + 202 + 111 + 144 + 150 = 927.
      {"a lead byte before a tag", cell + "\x93<tr><td>b</table>", kShiftJis, 444},
      // 3000 letters in one word, far longer than one host read: the words
      // decide, 3000 × 189 = 567000 units.
      {"a run longer than a read", cell + std::string(3000, 'a') + "</table>", kSingleByte, 272160},
  };
  for (const MeasureCase &c : cases) {
    for (const uint32_t chunk : {2048u, 1u}) {
      EXPECT_EQ(FirstCellWidth(c.doc, c.type, chunk), c.width) << c.what << ", reads of " << chunk;
    }
  }
}

// A cell's widths stop at what 32 signed bits hold: 320 + 4,800,000 × (20 +
// 451) units are more than 2^31 − 1, which is 1030792150 twips; the widest
// word and the widest line are both that.
TEST(TableMeasure, RunningTextWidthsStopAtTheirLargest) {
  const std::string doc = "<table><tr><td>" + std::string(4800000, 'W') + "</table>";
  EXPECT_EQ(FirstCellWidth(doc, kSingleByte, 2048), 1030792150u);
}

// The passes that look only at tags (the description of the rows, the skip
// over a nested table that has been emitted) pass over the text exactly as
// the measuring reads it: a lead byte that takes the "<" of a tag hides the
// tag from all of them alike.
TEST(TableMeasure, TheTagOnlyPassesReadTextAsTheMeasuringDoes) {
  host::TraceOptions opts;
  opts.fileType = kShiftJis;
  for (const uint32_t chunk : {2048u, 1u}) {
    opts.chunk = chunk;
    // One row of two cells: the second tr is the text "tr>".
    const std::string rows = Content("<table><tr><td>\x93<tr><td>b</table>after", opts);
    EXPECT_EQ(Count(rows, "SoRowFormat"), 1u) << rows;
    EXPECT_EQ(Count(rows, "SoCellFormat"), 2u) << rows;
    EXPECT_NE(rows.find("SoEmitChar \"\\x{933c}tr>\""), std::string::npos) << rows;
    // The nested table's first end tag is text: the second one ends it, and
    // the outer table ends at its own end tag, before "after".
    const std::string nested =
        Content("<table><tr><td><table><tr><td>\x93</table>x</table>y<tr><td>z</table>after", opts);
    EXPECT_EQ(Count(nested, "SoTableBegin"), 2u) << nested;
    EXPECT_EQ(Count(nested, "SoTableEnd"), 2u) << nested;
    // The outer table has two rows: the nested table's text kept its tr.
    EXPECT_EQ(Count(nested, "SoRowFormat"), 3u) << nested;
    const size_t end = nested.rfind("SoTableEnd");
    ASSERT_NE(end, std::string::npos);
    EXPECT_NE(nested.find("SoEmitChar \"after\"", end), std::string::npos) << nested;
  }
}

// The widths (twips) of every cell description of a document's trace, in
// order.
std::vector<uint32_t> CellWidths(const std::string &doc) {
  const std::string content = Content(doc);
  const std::string cell = "SoCellFormat {0x80 0x0 0x0 0x0 ";
  std::vector<uint32_t> widths;
  for (size_t at = content.find(cell); at != std::string::npos; at = content.find(cell, at + 1))
    widths.push_back(uint32_t(std::stoul(content.substr(at + cell.size(), 12), nullptr, 16)));
  return widths;
}

// A document and the cell widths its trace must give.
struct WidthsCase {
  const char *what;
  std::string doc;
  std::vector<uint32_t> widths;
};

void ExpectCellWidths(const std::vector<WidthsCase> &cases) {
  for (const WidthsCase &c : cases) EXPECT_EQ(CellWidths(c.doc), c.widths) << c.what;
}

// A table nested in a nested table is measured inside the outer table's
// measure, again inside the measure of the table around it when that one is
// emitted, and again when it is emitted itself. What its widths depend on
// besides its bytes (the font size in force, the base size of em lengths)
// may have changed in between, and each measure takes them as they are
// then. Three tables one inside the other, each with one cell; the widths
// are those of the outer, the middle and the inner cell. A cell holding a
// table takes the table's width: its column plus the default padding of 40.
TEST(TableMeasure, ANestedTableIsMeasuredWithTheSizesInForceAtEachMeasure) {
  const std::string outer = "<table><tr><td>", inner = "<table><tr><td>";
  ExpectCellWidths({
      // At 12 points "ab" is 772 units: 370 twips; the middle cell 410, the
      // outer one 450.
      {"nothing changes", outer + inner + inner + "ab</table></table></table>", {450, 410, 370}},
      // At 24 points a counts 379 and b 447: 320 + 20 + 379 + 20 + 447 =
      // 1186 units, 569 twips. The outer table was measured at 12 points.
      {"a larger font around the middle table",
       outer + "<font size=6>" + inner + inner + "ab</table></table></font></table>",
       {450, 609, 569}},
      // 2em is 480 twips at the base size of 12 points: the middle cell 520,
      // the outer 560.
      {"em lengths at the base size", outer + inner + "<table><tr><td width=2em></table></table></table>",
       {560, 520, 480}},
      // After the base size becomes 32 points 2em is 1280 twips, 2666 units,
      // which make 1279 twips; the outer table was measured before.
      {"em lengths after the base size changes",
       outer + "<basefont size=7>" + inner + "<table><tr><td width=2em></table></table></table>",
       {560, 1319, 1279}},
  });
}

// A nested table whose width depends on where it stands is measured inside
// the outer table's measure with no width available (as if it had the whole
// page) and again where it is emitted, with the width of the column it
// stands in; its cells take their widths from that second measure. The
// outer table is 300 pixels (4500 twips) wide; the nested table's measure
// on the whole page (9360 twips, plus 40 of padding) widens its one column
// to the most a nested table counts, 9360.
TEST(TableMeasure, ANestedTableTakesTheWidthOfTheColumnItIsEmittedIn) {
  const std::string outer = "<table width=300><tr><td>";
  ExpectCellWidths({
      // Half of 9360: the one column is spread to the table's 4680.
      {"a percentage of the column", outer + "<table width=50%><tr><td>ab</table></table>", {9360, 4680}},
      // The first cell has 25% of 9360, 2340, and the second the 75% left,
      // 7020. (On the whole page the two columns had 25 and 75 twips and
      // shared the rest evenly.)
      {"percentages of its cells", outer + "<table width=100%><tr><td width=25%>a<td>b</table></table>",
       {9360, 2340, 7020}},
  });
}

// Tables side by side in an outer table's cells are measured one after the
// other, each as if it were the only one: nothing of the one before (its
// widths, the cells its spans cover) carries over. The widths are those of
// the outer table's two cells, then the first and the second nested table's
// cell; the second nested table alone is 772 units, 370 twips, and its cell
// 410.
TEST(TableMeasure, TablesSideBySideAreEachMeasuredAlone) {
  const std::string second = "<td><table><tr><td>ab</table></table>";
  ExpectCellWidths({
      // 320 + 6 × (20 + 451) = 3146 units, 1510 twips, 1550 with padding.
      {"a wider table before", "<table><tr><td><table><tr><td>WWWWWW</table>" + second, {1550, 410, 1510, 370}},
      // 320 + 20 + 189 = 529 units, 253 twips; the rows its cell would
      // still cover are not the next table's.
      {"a row span before", "<table><tr><td><table><tr><td rowspan=3>x</table>" + second, {293, 410, 253, 370}},
  });
}

}  // namespace
}  // namespace hf
