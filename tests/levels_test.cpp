// Formatting levels driven directly on an open instance: interning by
// content, the merge of a style into a level, the order and content of a
// transition, alignment codes, paragraph indents and the font-name table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "frame/proc.h"
#include "lexer/values.h"
#include "lexer/vocab.h"
#include "instance_fixture.h"
#include "printer.h"
#include "reader/reader.h"
#include "state/levels.h"
#include "state/stack.h"

namespace hf {
namespace {

// An opened instance over an empty document whose output calls are printed
// in the trace format; the section start has run and its output is dropped.
class LevelsTest : public InstanceTest {
 protected:
  void SetUp() override { Open(); }
};

FormatLevel Level(uint8_t size, uint32_t attributes, uint32_t modes, int16_t indent, uint8_t font, uint8_t layout,
                  uint8_t align, uint32_t colour) {
  return FormatLevel{0, size, 0, attributes, modes, indent, font, layout, align, {0, 0, 0}, colour};
}

TEST_F(LevelsTest, EqualContentIsInternedOnceAndKeepsTheFirstStyleNumber) {
  FormatLevel a = Level(20, 0x10000, 0, 0, 3, 0x40, 2, kColourInherit);
  a.style = 13;
  FormatLevel b = a;
  b.style = 34;  // only the style number differs
  const int16_t first = InternLevel(&a, proc_);
  ASSERT_GE(first, 0);
  EXPECT_EQ(InternLevel(&b, proc_), first);
  EXPECT_EQ(LevelRecord(first, proc_)->style, 13);

  // Every compared field makes a new level.
  FormatLevel variants[8] = {a, a, a, a, a, a, a, a};
  variants[0].attributes ^= 0x20000;
  variants[1].layout = 0x20;
  variants[2].align = 4;
  variants[3].colour = 0x123456;
  variants[4].size = 21;
  variants[5].modes = 1;
  variants[6].indent = 1;
  variants[7].font = 2;
  for (FormatLevel &v : variants) EXPECT_NE(InternLevel(&v, proc_), first);
  EXPECT_EQ(LevelRecord(-1, proc_), nullptr);
  EXPECT_EQ(LevelRecord(30000, proc_), nullptr);
}

TEST_F(LevelsTest, ApplyStyleMergesEachField) {
  // A level with bold and italic on, as the merge leaves it.
  FormatLevel level = Level(24, 0x30000, 0x01, 2, 1, 0x20, 2, 0x0000FF);
  // Style: underline on, italic off, bold untouched; colour, size, modes,
  // indent, layout, font, right alignment.
  FormatLevel style = Level(40, 0x40000 | 0x002, 0x20, 1, 3, 0x40, 8 | 4, 0x00FF00);
  style.style = 7;
  ApplyStyle(&style, &level, proc_);
  EXPECT_EQ(level.style, 7);
  EXPECT_EQ(level.size, 40);
  EXPECT_EQ(level.attributes, 0x10000u | 0x40000u);
  EXPECT_EQ(level.modes, 0x21u);
  EXPECT_EQ(level.indent, 3);
  EXPECT_EQ(level.font, 3);
  EXPECT_EQ(level.layout, 0x40);
  EXPECT_EQ(level.align, 8);  // right wins over centre
  EXPECT_EQ(level.colour, 0x00FF00u);
  EXPECT_EQ(proc_->save.textColor, 0x00FF00u);

  // Zero fields leave the level alone; a negative indent resets it; the off
  // bits of the base (all off) vanish in the merge.
  FormatLevel base = kDefaultStyles[0];
  FormatLevel empty = Level(0, 0, 0, -1, 0, 0, 0, kColourInherit);
  ApplyStyle(&empty, &base, proc_);
  EXPECT_EQ(base.size, 24);
  EXPECT_EQ(base.attributes, 0u);
  EXPECT_EQ(base.indent, 0);
  EXPECT_EQ(base.font, 1);
  EXPECT_EQ(base.layout, 0x20);
  EXPECT_EQ(base.align, 2);
  EXPECT_EQ(base.colour, kColourInherit);

  // Alignment precedence: 8, then 4, then 0x10, else left.
  struct {
    uint8_t style, expected;
  } aligns[] = {{8, 8}, {4, 4}, {0x10, 0x10}, {4 | 0x10, 4}, {2, 2}, {0x20, 2}};
  for (auto c : aligns) {
    FormatLevel l = kDefaultStyles[0];
    FormatLevel s = Level(0, 0, 0, 0, 0, 0, c.style, kColourInherit);
    ApplyStyle(&s, &l, proc_);
    EXPECT_EQ(l.align, c.expected) << int(c.style);
  }
}

TEST_F(LevelsTest, TransitionSendsEveryDifferenceInOrder) {
  FormatLevel from = Level(24, 0x30000, 0x01 | 0x20, 0, 1, 0x40, 2, 0x0000FF);
  FormatLevel to = Level(20, 0x60000, 0x20 | 0x80, 1, 3, 0x20, 4, 0x00FF00);
  const int16_t a = InternLevel(&from, proc_);
  const int16_t b = InternLevel(&to, proc_);
  proc_->save.modeFlags = 0x4000 | 0x01 | 0x20;  // inside a table
  proc_->save.paraFlags = kParaText;
  TransitionFormatting(a, b, 0, proc_);
  // Indents read the top element (the base, indent 0) under mode 0x20.
  EXPECT_EQ(Take(),
            "SoValue 0x8 0x2 0x0 0x0\n"
            "SoValue 0x8 0x4 0x1 0x0\n"
            "SoEmitSize 0x14\n"
            "SoValue 0xc 0x3 0x0 0x0\n"
            "SoValue 0x14 0x0 0x0 0x2\n"
            "SoValue 0x58 0x21c 0x0 0x0\n"
            "SoFontNumber 0x3\n"
            "SoTextColor 0x0 0xff00\n"
            "SoEmitBreak 0x1 0x0\n"
            "SoValue 0xd 0x0 0x21c 0x0\n");
  EXPECT_EQ(proc_->save.modeFlags, 0x4000u | 0x20u | 0x80u);
  EXPECT_EQ(proc_->save.textColor, 0x00FF00u);

  // Equal levels send nothing; an unknown target sends nothing; an unknown
  // origin sends everything.
  TransitionFormatting(b, b, 0, proc_);
  TransitionFormatting(a, 9999, 0, proc_);
  EXPECT_EQ(Take(), "");
  TransitionFormatting(9999, a, 0, proc_);
  EXPECT_EQ(Take(),
            "SoValue 0x8 0x2 0x1 0x0\n"
            "SoValue 0x8 0x3 0x1 0x0\n"
            "SoEmitSize 0x18\n"
            "SoValue 0xc 0x1 0x0 0x0\n"
            "SoValue 0x14 0x0 0x0 0x2\n"
            "SoValue 0x58 0x492 0x0 0x0\n"
            "SoFontNumber 0x1\n"
            "SoTextColor 0x0 0xff\n"
            "SoValue 0xd 0x0 0x0 0x0\n");  // from none: indents too (now literal)
}

TEST_F(LevelsTest, ReassertAddsModeBitsAndClearsNone) {
  FormatLevel pre = kDefaultStyles[0];
  pre.modes = 0x01;
  TokenRecord token = {91, 4, InternLevel(&pre, proc_), 38, 0};
  PushElement(&token, proc_);
  proc_->save.modeFlags = 0x4000 | 0x40;  // table and link: no level carries them
  Take();
  ReassertFormatting(proc_);
  EXPECT_EQ(proc_->save.modeFlags, 0x4000u | 0x40u | 0x01u);
  // The base colour "leave as is" goes out as 0.
  EXPECT_NE(Take().find("SoTextColor 0x0 0x0\n"), std::string::npos);
}

TEST_F(LevelsTest, AlignmentCodes) {
  struct {
    uint8_t align;
    const char *trace;
  } cases[] = {
      {2, "SoValue 0xc 0x1 0x0 0x0\nSoValue 0x14 0x0 0x0 0x2\n"},
      {8, "SoValue 0xc 0x2 0x0 0x0\nSoValue 0x14 0x0 0x0 0x2\n"},
      {4, "SoValue 0xc 0x3 0x0 0x0\nSoValue 0x14 0x0 0x0 0x2\n"},
      {0x10, "SoValue 0xc 0x4 0x0 0x0\nSoValue 0x14 0x0 0x0 0x2\n"},
      {0, ""},
      {1, ""},
  };
  for (auto c : cases) {
    EmitAlignment(c.align, proc_);
    EXPECT_EQ(Take(), c.trace) << int(c.align);
  }
}

TEST_F(LevelsTest, IndentsFollowModesListsAndBlockquotes) {
  struct Case {
    uint32_t modes;
    int16_t listLevel;
    uint16_t kind;  // of the record at listLevel
    uint16_t paraFlags;
    uint16_t blockquotes;
    int16_t indent;  // of the top level
    int32_t left, right, first;
  } cases[] = {
      {0, -1, 0, 0, 0, 0, 0, 0, 0},
      {0, -1, 0, 0, 2, 0, 1440, 1440, 1440},
      {0x01, 2, 0x02, 0, 1, 3, 720, 720, 720},    // literal modes: only blockquotes indent
      {0x200, -1, 0, 0, 0, 0, 0, 0, 0},
      {0x20, -1, 0, 0, 0, 1, 540, 540, 540},      // quote
      {0x20, 1, 0x02, 0, 0, 1, 1620, 540, 1620},  // quote in a list
      {0, 1, 0x02, kParaHanging, 0, 0, 1080, 0, 800},
      {0, 1, 0x02, kParaHanging, 1, 0, 1800, 720, 1520},
      {0, 0, 0x01, kParaHanging, 0, 0, 540, 0, 260},
      {0, 0, 0x01, 0, 0, 0, 540, 0, 540},
      {0, 2, 0x10, kParaHanging, 0, 1, 1620, 0, 1620},  // definition list
      {0, 12, 0, kParaHanging, 0, 0, 7020, 0, 6740},     // deeper than any record
  };
  for (const Case &c : cases) {
    FormatLevel l = kDefaultStyles[0];
    l.indent = c.indent;
    TokenRecord token = {4, 4, InternLevel(&l, proc_), 0, 0};
    proc_->save.elementTop = 0;
    PushElement(&token, proc_);
    proc_->save.modeFlags = c.modes;
    proc_->save.listLevel = c.listLevel;
    if (c.listLevel >= 0 && c.listLevel < kListLevels) proc_->save.lists[c.listLevel].kind = c.kind;
    proc_->save.paraFlags = c.paraFlags;
    proc_->save.blockquoteDepth = c.blockquotes;
    for (int32_t &i : proc_->indents) i = -1;
    Take();
    UpdateIndents(proc_);
    std::string expected = "SoValue 0xd ";
    host::AppendInt(&expected, uint32_t(c.left));
    expected += ' ';
    host::AppendInt(&expected, uint32_t(c.right));
    expected += ' ';
    host::AppendInt(&expected, uint32_t(c.first));
    expected += '\n';
    EXPECT_EQ(Take(), expected) << c.modes << " " << c.listLevel;
    UpdateIndents(proc_);  // unchanged: nothing more
    EXPECT_EQ(Take(), "");
  }
  // No top level: nothing.
  proc_->save.elementTop = -1;
  for (int32_t &i : proc_->indents) i = -1;
  UpdateIndents(proc_);
  EXPECT_EQ(Take(), "");
}

TEST_F(LevelsTest, FontNamesAreFoundAsTheyWereStored) {
  // After section start (0x44D): 1 Times New Roman, 2 Arial, 3 Courier New.
  EXPECT_EQ(InternFontName("arial", proc_), 2);
  EXPECT_EQ(InternFontName("COURIER NEW", proc_), 3);
  const std::string longName(40, 'x');
  const uint8_t n = InternFontName(longName.c_str(), proc_);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(InternFontName(longName.c_str(), proc_), 4);
  EXPECT_EQ(InternFontName((longName + "yz").c_str(), proc_), 4);  // same first 31 characters
  EXPECT_EQ(InternFontName("Verdana", proc_), 5);

  EmitFont(2, proc_);
  EmitFont(n, proc_);
  EmitFont(200, proc_);  // no such record
  EXPECT_EQ(Take(), "SoFontNumber 0x2\nSoFontRecord 0x1 \"" + std::string(31, 'x') + "\"\n");
}

TEST_F(LevelsTest, TheFontTableStopsAtTheLastNumber) {
  char name[16];
  for (int i = 4; i <= 255; ++i) {
    std::snprintf(name, sizeof name, "Face%d", i);
    ASSERT_EQ(InternFontName(name, proc_), i);
  }
  EXPECT_EQ(InternFontName("Face255", proc_), 255);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(InternFontName("One more", proc_), 0);
  EXPECT_EQ(proc_->fontNames.count, 255);
}

TEST_F(LevelsTest, BuiltinFontsGoOutAsZeroForOtherFileTypes) {
  Close();
  Open("", VW_FILETYPE_HTML_SJIS);
  // MS Gothic was entered first.
  EXPECT_EQ(InternFontName("MS Gothic", proc_), 1);
  EXPECT_EQ(InternFontName("Courier New", proc_), 4);
  EmitFont(3, proc_);
  EmitFont(4, proc_);
  EXPECT_EQ(Take(), "SoFontNumber 0x0\nSoFontRecord 0x1 \"Courier New\"\n");
}

TEST_F(LevelsTest, TagLevelsMergeIntoTheTopElement) {
  TokenRecord b = {13, 4, -1, 13, 0};
  MakeTagLevel(&b, proc_);
  ASSERT_GE(b.level, 0);
  EXPECT_EQ(LevelRecord(b.level, proc_)->attributes, 0x10000u);
  EXPECT_EQ(LevelRecord(b.level, proc_)->size, 24);

  TokenRecord none = {13, 4, 5, 0, 0};
  MakeTagLevel(&none, proc_);
  EXPECT_EQ(none.level, -1);  // style 0: no level
  TokenRecord beyond = {13, 4, 5, 45, 0};
  MakeTagLevel(&beyond, proc_);
  EXPECT_EQ(beyond.level, -1);
  TokenRecord custom = {13, 4, 7, 0xFF, 0};
  MakeTagLevel(&custom, proc_);
  EXPECT_EQ(custom.level, 7);  // keeps its custom level

  FormatLevel red = Level(0, 0, 0, 0, 0, 0, 0, 0x0000FF);
  TokenRecord font = {42, 4, -1, 0, 0};
  MakeCustomLevel(&font, &red, proc_);
  EXPECT_EQ(font.style, 0xFF);
  ASSERT_GE(font.level, 0);
  EXPECT_EQ(LevelRecord(font.level, proc_)->colour, 0x0000FFu);
  TokenRecord untouched = {42, 4, -1, 0, 0};
  MakeCustomLevel(&untouched, nullptr, proc_);
  EXPECT_EQ(untouched.level, -1);
  EXPECT_EQ(untouched.style, 0);

  // A top element without a level leaves the token unchanged.
  proc_->save.elements[0].level = -1;
  TokenRecord i = {57, 4, -1, 14, 0};
  MakeTagLevel(&i, proc_);
  EXPECT_EQ(i.level, -1);
  EXPECT_EQ(Take(), "");
}

// The level of a tag is remembered for its style inside the enclosing level,
// but a style that takes its alignment from the tag's align attribute gives
// another level to a tag with one.
TEST_F(LevelsTest, TagLevelsOfAStyleFollowTheAlignAttribute) {
  Close();
  Open("xcenter>");  // the value of the align attribute below starts at 1
  const uint8_t heading = TagStyle(kTagH2);
  TokenRecord plain = {kTagH2, 4, -1, heading, 0};
  MakeTagLevel(&plain, proc_);
  ASSERT_GE(plain.level, 0);
  EXPECT_EQ(LevelRecord(plain.level, proc_)->align, 0);

  proc_->attributes[0] = {kAttrAlign, 1};
  proc_->attributeCount = 1;
  TokenRecord centred = {kTagH2, 4, -1, heading, 0};
  MakeTagLevel(&centred, proc_);
  ASSERT_GE(centred.level, 0);
  EXPECT_EQ(LevelRecord(centred.level, proc_)->align, kAlignCenter);

  proc_->attributeCount = 0;
  TokenRecord again = {kTagH2, 4, -1, heading, 0};
  MakeTagLevel(&again, proc_);
  EXPECT_EQ(again.level, plain.level);

  // Inside another element (italic) the same style makes another level.
  TokenRecord italic = {57, 4, -1, 14, 0};
  MakeTagLevel(&italic, proc_);
  ASSERT_GE(PushElement(&italic, proc_), 0);
  TokenRecord inner = {kTagH2, 4, -1, heading, 0};
  MakeTagLevel(&inner, proc_);
  ASSERT_GE(inner.level, 0);
  EXPECT_NE(inner.level, plain.level);
  EXPECT_EQ(LevelRecord(inner.level, proc_)->attributes, LevelRecord(plain.level, proc_)->attributes | 0x20000u);
  Take();
}

}  // namespace
}  // namespace hf
