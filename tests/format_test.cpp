// Character formatting in whole traces derived by hand: the phrase tags'
// styles, font sizes relative to the base size, faces interned once, colours
// of font, span and body, the document background and quotation marks.
#include <gtest/gtest.h>

#include <string>

#include "trace_util.h"

namespace hf {
namespace {

TEST(Format, PhraseTagsSelectTheirStyles) {
  const Case cases[] = {
      {"<strong>a</strong><i>b</i><sub>c</sub>",
       "SoValue 0x8 0x2 0x1 0x0\nSoEmitChar \"a\"\nSoValue 0x8 0x2 0x0 0x0\n"
       "SoValue 0x8 0x3 0x1 0x0\nSoEmitChar \"b\"\nSoValue 0x8 0x3 0x0 0x0\n"
       "SoValue 0x8 0xa 0x1 0x0\nSoEmitChar \"c\"\nSoValue 0x8 0xa 0x0 0x0\n"},
      {"<tt>a</tt><big>b</big><small>c</small>",
       "SoEmitSize 0x14\nSoFontNumber 0x3\nSoEmitChar \"a\"\nSoEmitSize 0x18\nSoFontNumber 0x1\n"
       "SoEmitSize 0x28\nSoEmitChar \"b\"\nSoEmitSize 0x18\n"
       "SoEmitSize 0x10\nSoEmitChar \"c\"\nSoEmitSize 0x18\n"},
      // Mis-nested: the b end tag closes the i inside it; the later i end
      // tag finds nothing to close.
      {"<b>a<i>b</b>c</i>d",
       "SoValue 0x8 0x2 0x1 0x0\nSoEmitChar \"a\"\nSoValue 0x8 0x3 0x1 0x0\nSoEmitChar \"b\"\n"
       "SoValue 0x8 0x3 0x0 0x0\nSoValue 0x8 0x2 0x0 0x0\nSoEmitChar \"cd\"\n"},
  };
  ExpectCases(cases, std::size(cases));
}

TEST(Format, FontSizesFollowTheBaseSize) {
  const Case cases[] = {
      {"<font size=+5>x</font>", "SoEmitSize 0x48\nSoEmitChar \"x\"\nSoEmitSize 0x18\n"},  // 72
      {"<font size=-9>x</font>", "SoEmitSize 0xc\nSoEmitChar \"x\"\nSoEmitSize 0x18\n"},   // 12
      {"<font size=9>x</font>", "SoEmitSize 0x40\nSoEmitChar \"x\"\nSoEmitSize 0x18\n"},    // 64
      {"<font size=3>x</font>", "SoEmitChar \"x\"\n"},  // the default size itself
      {"<basefont size=1><font size=+1>x</font>", "SoEmitSize 0x14\nSoEmitChar \"x\"\nSoEmitSize 0x18\n"},
      {"<basefont size=7><font size=-1>x</font>", "SoEmitSize 0x30\nSoEmitChar \"x\"\nSoEmitSize 0x18\n"},
      // A base size outside 1..7 is ignored.
      {"<basefont size=8><font size=+1>x</font>", "SoEmitSize 0x20\nSoEmitChar \"x\"\nSoEmitSize 0x18\n"},
  };
  ExpectCases(cases, std::size(cases));
}

TEST(Format, FacesAndColours) {
  const Case cases[] = {
      // Only the first family counts; the second spelling finds the first.
      {"<font face=\"Verdana,Arial\">a</font><font face=VERDANA>b</font>",
       "SoFontRecord 0x1 \"Verdana\"\nSoFontRecord 0x1 \"Verdana\"\nSoEmitChar \"a\"\nSoFontNumber 0x1\n"
       "SoFontRecord 0x1 \"Verdana\"\nSoFontRecord 0x1 \"Verdana\"\nSoEmitChar \"b\"\nSoFontNumber 0x1\n"},
      {"<font face=\"arial, helvetica\">a</font>",
       "SoFontNumber 0x2\nSoFontNumber 0x2\nSoEmitChar \"a\"\nSoFontNumber 0x1\n"},
      // The colour goes out at once and again with the level.
      {"<font color=red>x</font>", "SoTextColor 0x0 0xff\nSoTextColor 0x0 0xff\nSoEmitChar \"x\"\nSoTextColor 0x0 0x0\n"},
      {"<font color=\"#0000ff\" size=+1>x</font>",
       "SoTextColor 0x0 0xff0000\nSoEmitSize 0x20\nSoTextColor 0x0 0xff0000\nSoEmitChar \"x\"\n"
       "SoEmitSize 0x18\nSoTextColor 0x0 0x0\n"},
  };
  ExpectCases(cases, std::size(cases));
}

TEST(Format, SpanColours) {
  const Case cases[] = {
      // The first "color" is the one inside the background's name.
      {"<span style=\"background-color: #00ff00\">x</span>y",
       "SoTextColor 0x0 0xff00\nSoEmitChar \"x\"\nSoTextColor 0x0 0x0\nSoEmitChar \"y\"\n"},
      {"<span style=\"COLOR: Blue; margin: 0\">x</span>",
       "SoTextColor 0x0 0xff0000\nSoEmitChar \"x\"\nSoTextColor 0x0 0x0\n"},
      // No colour: nothing, and the end tag sends nothing either.
      {"<span style=\"font-weight: bold\">x</span>", "SoEmitChar \"x\"\n"},
      // The colour already in force: nothing.
      {"<font color=red><span style=\"color:red\">x</span></font>",
       "SoTextColor 0x0 0xff\nSoTextColor 0x0 0xff\nSoEmitChar \"x\"\nSoTextColor 0x0 0x0\n"},
  };
  ExpectCases(cases, std::size(cases));
}

// Whether a span colour is in force belongs to the reading state: a reading
// resumed inside the span still restores the colour at its end.
TEST(Format, SpanColourSurvivesAResume) {
  host::TraceOptions stop;
  stop.stopPara = true;
  std::string out;
  EXPECT_EQ(host::CheckResume(&VwGetRtns, "<span style=\"color:red\">a<p>b</span>c<p>d", stop, &out), host::kExitOk)
      << out;
}

TEST(Format, QuotationMarks) {
  const Case cases[] = {
      // The closing mark counts as text, so the space after it is kept.
      {"<q>hi</q> x", "SoEmitChar \"\\x{201c}hi\\x{201d} x\"\n"},
  };
  ExpectCases(cases, std::size(cases));
}

TEST(Format, BodyColours) {
  const Case cases[] = {
      {"<body text=blue link=red bgcolor=\"#ffffff\">a",
       "SoTextColor 0x0 0xff0000\nSoTextColor 0x0 0xff0000\nSoValue 0x75 0xffffff 0x0 0x0\n"
       "SoTextColor 0x0 0xff0000\nSoEmitChar \"a\"\nSoTextColor 0x0 0x0\n"},
      // The same background or text colour again sends nothing.
      {"<body bgcolor=white>a<body bgcolor=\"#FFFFFF\">b", "SoValue 0x75 0xffffff 0x0 0x0\nSoEmitChar \"ab\"\n"},
      {"<body text=blue>a<body text=blue>b",
       "SoTextColor 0x0 0xff0000\nSoTextColor 0x0 0xff0000\nSoTextColor 0x0 0xff0000\nSoEmitChar \"ab\"\n"
       "SoTextColor 0x0 0x0\n"},
      // rgb stands in for a missing bgcolor.
      {"<body rgb=black>a", "SoValue 0x75 0x0 0x0 0x0\nSoEmitChar \"a\"\n"},
  };
  ExpectCases(cases, std::size(cases));
}

}  // namespace
}  // namespace hf
