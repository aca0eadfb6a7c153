// Attribute value parsers: lengths with units, percentages, relative values,
// fractions and the em and en units; colours; the align keyword; item numbers
// in every numbering style; and the registration of strings with the host.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "emit/emit.h"
#include "frame/alloc.h"
#include "lexer/token.h"
#include "lexer/values.h"
#include "lexer/vocab.h"
#include "lists/lists.h"
#include "mem_stream.h"

namespace hf {
namespace {

using test::ProcFixture;

// Each row gives the text, the unit assumed when the text names none, and the expected twips. A
// pixel is 15 twips, so "12" as pixels is 180, and "12px" stays 180 under kUnitInch because a
// written unit wins. Percentages come back negative (50% gives -50) and relative values in
// hundredths, which a pixel default multiplies again: "2*" is 200, or 200 * 15 = 3000. Only two
// decimals count, so 1.256in is 1.25 * 1440 = 1800, and the result is truncated: half a pixel is
// 7.
TEST(Values, Lengths) {
  struct Case {
    const char *text;
    uint16_t unit;
    int32_t twips;
  };
  const Case cases[] = {
      {"12", kUnitPixel, 180},      {"12px", kUnitNone, 180},    {"12px", kUnitInch, 180},
      {"1PX", kUnitNone, 15},       {"1in", kUnitNone, 1440},    {"2cm", kUnitNone, 1133},
      {"3mm", kUnitNone, 170},      {"2pi", kUnitNone, 240},     {"50%", kUnitPixel, -50},
      {"2*", kUnitNone, 200},       {"2*", kUnitPixel, 3000},    {"*", kUnitPixel, 0},
      {"12 px", kUnitNone, 12},     {"12pt", kUnitPixel, 180},   {"3relative", kUnitPixel, 3},
      {"7", kUnitRelative, 7},      {"\"5\"", kUnitNone, 5},     {"#1F", kUnitInch, 31},
      {"auto", kUnitPixel, 10},     {"x1", kUnitPixel, 0},       {"-5", kUnitPixel, 0},
      {"", kUnitPixel, 0},
      // Fractions: lengths and percentages as their callers expect them,
      // relative values in hundredths.
      {"1.5in", kUnitNone, 2160},   {"1,25in", kUnitNone, 1800}, {"1.256in", kUnitNone, 1800},
      {"12.5%", kUnitNone, -12},    {"2.5*", kUnitNone, 250},    {"0.5", kUnitPixel, 7},
      {"1.5", kUnitNone, 1},        {"2.54cm", kUnitNone, 1439},
      // Font-relative units at the base size of 24 half-points (12 points).
      {"2em", kUnitNone, 480},      {"1en", kUnitNone, 120},     {"1.5em", kUnitNone, 360},
      // Beyond 32 bits: the largest length rather than a wrapped one.
      {"99999999999in", kUnitNone, 2147483647}, {"3000000000", kUnitNone, 2147483647},
      {"5000000000%", kUnitNone, -2147483647},
  };
  ProcFixture f("");
  // An em is the base size in half-points times 10 twips, here 240, and an en is half of that.
  f.proc->save.baseFontSize = 24;
  for (const Case &c : cases) EXPECT_EQ(ParseLength(c.text, c.unit, f.proc), c.twips) << c.text;
  // The size is read from the saved state at each call, so the same fixture now gives 40 * 10 =
  // 400 for one em.
  f.proc->save.baseFontSize = 40;
  EXPECT_EQ(ParseLength("1em", kUnitNone, f.proc), 400);
}

// Colours come back as 0x00BBGGRR, so "#FF8000" is 0x000080FF. After a "#", three digits each fill
// the high half of a byte ("#F80" gives F0, 80, 00), and of seven digits the last six count.
// Without the "#", "123" is read as 000123. Empty text and "transparent" give the same value as
// red.
TEST(Values, Colours) {
  const std::pair<const char *, uint32_t> cases[] = {
      {"RED", 0x000000FF},         {"red", 0x000000FF},        {"#FF8000", 0x000080FF},
      {"FF8000", 0x000080FF},      {"#F80", 0x000080F0},       {"000000", 0},
      {"0", 0x000000FF},           {"transparent", 0x000000FF}, {"aqua", 0x0093DB70},
      {"yellow", 0x0000FFFF},      {"Light Brown", 0x00151555}, {"dark blue", 0x007F0000},
      {"silver", 0x00FAE8E6},      {"#1234567", 0x00674523},    {"#00ff00 and then words", 0x0000FF00},
      {"123", 0x00230100},         {"#", 0},                    {"", 0x000000FF},
  };
  ProcFixture f("");
  for (const auto &[text, colour] : cases) EXPECT_EQ(ParseColor(text, f.proc), colour) << text;
  const std::string longText = "#0000FF" + std::string(100, '0');
  const std::string cut = "#0000FF" + std::string(24, '0');  // the 31 characters the copy keeps
  EXPECT_EQ(ParseColor(longText.c_str(), f.proc), ParseColor(cut.c_str(), f.proc));
}

// The keyword table has near neighbours with different results: "justify" gives kAlignLeft, while
// "just" gives kAlignJustify.
TEST(Values, Alignment) {
  const std::pair<const char *, uint16_t> cases[] = {
      {"<p align=CENTER>", kAlignCenter}, {"<p align=middle>", kAlignCenter}, {"<p align=left>", kAlignLeft},
      {"<p align=justify>", kAlignLeft},  {"<p align=right>", kAlignRight},   {"<p align=bleedright>", kAlignRight},
      {"<p align=just>", kAlignJustify},  {"<p align=indent>", kAlignJustify}, {"<p align=''>", kAlignNone},  // empty is absent
      {"<p>", kAlignNone},                {"<p align>", kAlignNone},
  };
  for (const auto &[doc, align] : cases) {
    // A fresh fixture for each document keeps one tag's attributes from reaching the next case.
    ProcFixture f(doc);
    f.SetCharset(0x9000);
    char text[2102];
    TokenRecord t{};
    // ParseAlign receives only the proc, so the tag must be read first; its attributes reach
    // ParseAlign through the state this call leaves there.
    NextToken(&t, text, 2100, f.proc);
    EXPECT_EQ(ParseAlign(f.proc), align) << doc;
  }
}

// NumberText appends to what the buffer already holds, so the buffer is seeded with `before`.
// `size` bounds the whole text, prefix included, and must not exceed the 128 bytes here.
std::string Number(Proc *proc, int level, uint16_t size = 100, const char *before = "") {
  char buffer[128];
  std::strcpy(buffer, before);
  NumberText(level, buffer, size, proc);
  return buffer;
}

// Roman numbers stop at 3999, so 5000 prints as MMMCMXCIX. Letters have no zero digit: 26
// one-letter and 676 two-letter numbers make 702, so 703 is the first with three letters. Zero is
// empty in Roman and letter styles but "0" in decimal, and style 0x0040 prints as decimal.
TEST(Values, ItemNumbers) {
  struct Case {
    uint16_t style, n;
    const char *text;
  };
  const Case cases[] = {
      {kListUpperRoman, 4, "IV"},          {kListUpperRoman, 1999, "MCMXCIX"}, {kListUpperRoman, 5000, "MMMCMXCIX"},
      {kListLowerRoman, 14, "xiv"},        {kListLowerRoman, 40, "xl"},        {kListLowerRoman, 90, "xc"},
      {kListLowerRoman, 400, "cd"},        {kListLowerRoman, 8, "viii"},       {kListUpperRoman, 0, ""},
      {kListLowerAlpha, 28, "ab"},         {kListLowerAlpha, 26, "z"},         {kListUpperAlpha, 1, "A"},
      {kListUpperAlpha, 27, "AA"},         {kListUpperAlpha, 703, "AAA"},      {kListUpperAlpha, 0, ""},
      {kListDecimal, 0, "0"},              {kListDecimal, 65535, "65535"},     {0x0040, 12, "12"},
  };
  ProcFixture f("");
  for (const Case &c : cases) {
    // Clearing the record leaves `kind` zero, so no number of an outer level is put in front.
    f.proc->save.lists[0] = {};
    f.proc->save.lists[0].itemStyle = c.style;
    f.proc->save.lists[0].itemCount = c.n;
    EXPECT_EQ(Number(f.proc, 0), c.text) << c.style << " " << c.n;
  }
}

// A level marked kListHierarchical is preceded by the number of the level outside it, each in its
// own style. Level 2 reaches back through level 1 to level 0, whose kind is zero, and gives
// "2.3.i".
TEST(Values, HierarchicalItemNumbersAndRoom) {
  ProcFixture f("");
  ListLevelRecord *lists = f.proc->save.lists;
  lists[0] = {};
  lists[0].itemCount = 2;
  lists[1] = {};
  lists[1].kind = kListOrdered | kListHierarchical;
  lists[1].itemCount = 3;
  lists[2] = {};
  lists[2].kind = kListOrdered | kListHierarchical;
  lists[2].itemStyle = kListLowerRoman;
  lists[2].itemCount = 1;
  EXPECT_EQ(Number(f.proc, 1), "2.3");
  EXPECT_EQ(Number(f.proc, 2), "2.3.i");
  EXPECT_EQ(Number(f.proc, 0, 100, "x"), "x2");  // appended to the text there
  lists[0].itemCount = 123;
  EXPECT_EQ(Number(f.proc, 0, 3, "x"), "x1");    // the whole within size - 1
  // "123.3" needs five characters, but a size of 5 leaves four beside the NUL, so the last digit
  // is lost.
  EXPECT_EQ(Number(f.proc, 1, 5), "123.");
  // Without the hierarchical flag, level 1 prints its own count alone.
  lists[1].kind = kListOrdered;
  EXPECT_EQ(Number(f.proc, 1), "3");
  EXPECT_EQ(Number(f.proc, 10), "");             // no record
  EXPECT_EQ(Number(f.proc, -1), "");
}

// The host routine has no parameter for test data, so what it receives is kept in globals.
std::u16string g_registered;
uint32_t g_flags, g_length;
int g_calls;

int32_t VW_CALL RecordText(const uint16_t *text, uint32_t flags, uint32_t length, uint32_t *id, uint32_t,
                           uint32_t) {
  ++g_calls;
  // Copies one unit beyond `length`, so that the test can check the terminating NUL too; the text
  // must therefore be readable at that position.
  g_registered.assign(text, text + length + 1);
  g_flags = flags;
  g_length = length;
  *id = 77;
  return 0;
}

TEST(Values, RegisterString) {
  ProcFixture f("");
  VwSetSoRtn(SO_REGISTERTEXT, reinterpret_cast<VwRoutine>(&RecordText), f.proc);
  // The counter outlives a single test run, so it starts again here.
  g_calls = 0;
  EXPECT_EQ(RegisterString("", f.proc), -1);
  EXPECT_EQ(g_calls, 0);
  EXPECT_EQ(RegisterString("Ab\xE9", f.proc), 77);
  EXPECT_EQ(g_calls, 1);
  // The byte E9 must widen as unsigned; sign extension would make it 0xFFE9.
  EXPECT_EQ(g_registered, (std::u16string{u'A', u'b', u'\xE9', 0}));  // widened, no conversion
  EXPECT_EQ(g_flags, 0x30100u);
  EXPECT_EQ(g_length, 3u);

  // The count taken before the forced failure is compared afterwards, to show that the failing
  // path leaves no block behind.
  const int64_t live = LiveBlocks();
  FailAllocationAt(1);
  EXPECT_EQ(RegisterString("x", f.proc), -1);
  FailAllocationAt(0);
  // Still one call: when the allocation fails, the host is not reached, and the failure shows as
  // -1 and the kInputNoMemory flag.
  EXPECT_EQ(g_calls, 1);
  EXPECT_NE(f.proc->inputFlags & kInputNoMemory, 0);
  EXPECT_EQ(LiveBlocks(), live);

  // A text longer than any value the callers read is cut at 2101
  // characters, and still ends with its NUL.
  f.proc->inputFlags = 0;
  EXPECT_EQ(RegisterString(std::string(3000, 'x').c_str(), f.proc), 77);
  EXPECT_EQ(g_length, 2101u);
  // The length passed to the host leaves out the NUL, so 2101 characters are recorded as 2102
  // units.
  EXPECT_EQ(g_registered, std::u16string(2101, u'x') + u'\0');
}

}  // namespace
}  // namespace hf
