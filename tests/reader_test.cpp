// The reading loop: text emission and the closing rules driven directly on
// an instance, whole traces of small documents derived by hand (section
// start by file type, whitespace, literal modes, markup shown as text,
// references, nesting, the stack limit, stops and the re-sent formatting),
// allocation on the text path, and a read call without its buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/alloc.h"
#include "frame/proc.h"
#include "instance_fixture.h"
#include "lexer/vocab.h"
#include "reader/reader.h"
#include "state/levels.h"
#include "tags/tags.h"
#include "trace_util.h"

namespace hf {
namespace {

// An opened instance over a document, with the output calls printed in the
// trace format.
class ReaderTest : public InstanceTest {};

constexpr uint32_t kCentralEurope = 0x14E20100;
constexpr uint32_t kShiftJis = 0x13A40000;

TEST_F(ReaderTest, UnicodeCharactersAreBracketedUnderOtherSets) {
  Open("");
  proc_->save.announcedCharset = VW_HOST_CHARSET_UNICODE;
  EmitUnicodeChar(0x2022, proc_);
  EXPECT_EQ(Take(), "SoEmitChar \"\\x{2022}\"\n");
  EXPECT_TRUE(proc_->save.paraFlags & kParaText);

  proc_->save.announcedCharset = kCentralEurope;
  EmitUnicodeChar(0x151, proc_);
  EXPECT_EQ(Take(), "SoCharset 0x14b00000\nSoEmitChar \"\\x{151}\"\nSoCharset 0x14e20100\n");
  EXPECT_EQ(proc_->save.announcedCharset, kCentralEurope);

  // Document characters: as Unicode only from 0x100 under a Windows page.
  EmitChar(0xF5, proc_);
  EmitChar(0x151, proc_);
  proc_->save.announcedCharset = kShiftJis;
  EmitChar(0x82A0, proc_);
  EXPECT_EQ(Take(),
            "SoEmitChar \"\\x{f5}\"\n"
            "SoCharset 0x14b00000\nSoEmitChar \"\\x{151}\"\nSoCharset 0x14e20100\n"
            "SoEmitChar \"\\x{82a0}\"\n");
}

TEST_F(ReaderTest, StringsBreakAtLineFeedsAndForgetTheLastCharacter) {
  Open("");
  proc_->save.paraFlags = 0;
  EmitString("a\nb", proc_);
  EXPECT_EQ(Take(), "SoEmitChar \"a\"\nSoEmitBreak 0x1 0x0\nSoEmitChar \"b\"\n");
  EXPECT_EQ(proc_->save.lastChar, 0);
  EXPECT_TRUE(proc_->save.paraFlags & kParaText);
  EmitString("\xE9", proc_);  // bytes are unsigned
  EXPECT_EQ(Take(), "SoEmitChar \"\\x{e9}\"\n");
}

TEST_F(ReaderTest, ParagraphBreaksStopOnlyOutsideTables) {
  Open("");
  rec_.stopPara = true;
  proc_->save.paraFlags = kParaText | kParaOpen | kParaHanging | kParaIgnoreEnd;
  proc_->save.lastChar = 'x';
  EXPECT_EQ(ParagraphBreak(proc_), 1);
  EXPECT_EQ(proc_->inputFlags, kInputStop);
  EXPECT_EQ(proc_->save.paraFlags, kParaIgnoreEnd);
  EXPECT_EQ(proc_->save.lastChar, 0);

  proc_->inputFlags = 0;
  proc_->save.modeFlags = kModeTable;
  EXPECT_EQ(ParagraphBreak(proc_), 0);
  EXPECT_EQ(proc_->inputFlags, 0);
  EXPECT_EQ(Take(), "SoEmitBreak 0x1 0x0 -> 0x1\nSoEmitBreak 0x1 0x0 -> 0x1\n");
}

TEST_F(ReaderTest, ClosingRules) {
  Open("");
  struct {
    void (*rule)(Proc *);
    uint16_t flags;
    int breaks;
  } cases[] = {
      {EndParagraphIfText, 0, 0},          {EndParagraphIfText, kParaOpen, 0},
      {EndParagraphIfText, kParaText, 1},  {EndParagraphIfOpen, 0, 0},
      {EndParagraphIfOpen, kParaOpen, 1},  {EndParagraphIfOpen, kParaText, 1},
      {CloseParagraphWithGap, 0, 0},       {CloseParagraphWithGap, kParaOpen, 1},
      {CloseParagraphWithGap, kParaText, 2}, {CloseParagraphWithGap, kParaText | kParaOpen, 2},
  };
  for (auto c : cases) {
    proc_->save.paraFlags = c.flags;
    c.rule(proc_);
    std::string expected;
    for (int i = 0; i < c.breaks; ++i) expected += "SoEmitBreak 0x1 0x0\n";
    EXPECT_EQ(Take(), expected) << c.flags;
  }
}

TEST_F(ReaderTest, TargetsAreDescribedAfterTheHostGivesOne) {
  Open("");
  EXPECT_EQ(DescribeTarget(0x200, 5, proc_), 0x1001u);
  EXPECT_EQ(Take(), "SoNewTarget -> 0x1001\nSoValue 0xc1 0x200 0x5 0x0\nSoValue 0xc2 0x0 0x0 0x0\n");
}

// A section start that runs short of memory (here: no base level) leaves the
// mark for the first read call, which reports it and ends the document.
TEST_F(ReaderTest, AFailedSectionStartIsReportedByTheFirstReadCall) {
  Open("<b>text</b>", VW_FILETYPE_HTML, false);
  FailAllocationAt(4);  // three font names, then the level pool
  VwStreamSection(stream_, proc_);
  FailAllocationAt(0);
  EXPECT_EQ(proc_->save.elementTop, -1);
  Take();
  EXPECT_EQ(VwStreamRead(stream_, proc_), 0);
  EXPECT_EQ(Take(), "SoCharset 0x14b00000\nSoTextColor 0x1 0x0\nSoFail 0x0\nSoEmitBreak 0x2 0x0\n");
}

TEST_F(ReaderTest, SectionStartResetsTheSaveRecord) {
  Open("");
  const SaveData &s = proc_->save;
  EXPECT_EQ(s.elementTop, 0);
  EXPECT_EQ(s.listLevel, -1);
  EXPECT_EQ(s.currentTable, -1);
  EXPECT_EQ(s.backColor, 0xFFFFFFFFu);
  EXPECT_EQ(s.paraFlags, kParaIgnoreEnd);
  EXPECT_EQ(s.baseFontSize, 24);
  EXPECT_EQ(s.textColorKind, 1u);
  EXPECT_EQ(s.linkColor, 0x00FF0000u);
  EXPECT_EQ(s.charset, 0x9000);
  EXPECT_EQ(s.announcedCharset, 0u);  // announced by the first read call
  EXPECT_EQ(std::memcmp(proc_->styles, kDefaultStyles, sizeof proc_->styles), 0);
}

// A read call that cannot get its two buffers says so and sends nothing else.
TEST_F(ReaderTest, AReadCallWithoutBuffersReportsIt) {
  for (uint64_t failing : {1u, 2u}) {
    Open("<b>text</b>");
    const int64_t live = LiveBlocks();
    FailAllocationAt(failing);
    EXPECT_EQ(VwStreamRead(stream_, proc_), 0);
    FailAllocationAt(0);
    EXPECT_EQ(Take(), "SoFail 0x0\n");
    EXPECT_EQ(LiveBlocks(), live);
    EXPECT_EQ(proc_->attrBuffer, nullptr);
    // Reported once; the next call reads the document.
    EXPECT_EQ(VwStreamRead(stream_, proc_), 0);
    const std::string next = Take();
    EXPECT_EQ(next.find("SoFail"), std::string::npos) << next;
    EXPECT_NE(next.find("SoEmitChar \"text\""), std::string::npos) << next;
    Close();
  }
}

// The two scratch blocks are the only allocations of a read call over text
// and tags whose levels are known.
TEST_F(ReaderTest, NoAllocationPerCharacterOrToken) {
  std::string doc;
  for (int i = 0; i < 2000; ++i) doc += "<b>bold</b> <i>it</i> &amp; <u>x&#337;</u>\n<pre>p\tq\n</pre>";
  Open(doc);
  EXPECT_EQ(VwStreamRead(stream_, proc_), 0);  // learns every level
  Take();
  VwStreamSection(stream_, proc_);
  const uint32_t start = 0;
  VwStreamSeek(stream_, &start);
  Take();
  const uint64_t before = AllocationCount();
  const int64_t live = LiveBlocks();
  EXPECT_EQ(VwStreamRead(stream_, proc_), 0);
  EXPECT_EQ(AllocationCount() - before, 2u);
  EXPECT_EQ(LiveBlocks(), live);
  EXPECT_NE(Take().find("SoEmitBreak 0x2 0x0"), std::string::npos);
}

// The first steps of every start tag: unknown tags change nothing; any other
// tag makes end tags count again; in frameset mode formatting tags are
// ignored; outside it they take their style's level.
TEST_F(ReaderTest, DispatchTakesTheGenericPathForFormattingTags) {
  Open("");
  TokenRecord unknown = {0, kTokStart, -1, 0, 0};
  DispatchStartTag(&unknown, proc_);
  EXPECT_EQ(proc_->save.paraFlags, kParaIgnoreEnd);

  proc_->save.modeFlags = kModeFrameset;
  TokenRecord b = {kTagB, kTokStart, -1, 0, 0};
  DispatchStartTag(&b, proc_);
  EXPECT_EQ(proc_->save.paraFlags, 0);
  EXPECT_EQ(b.style, 0);
  EXPECT_EQ(b.level, -1);

  proc_->save.modeFlags = 0;
  DispatchStartTag(&b, proc_);
  EXPECT_EQ(b.style, 13);
  ASSERT_NE(LevelRecord(b.level, proc_), nullptr);
  EXPECT_EQ(LevelRecord(b.level, proc_)->attributes, 0x10000u);
  TokenRecord chosen = {kTagI, kTokStart, -1, 10, 0};  // a style chosen before
  DispatchStartTag(&chosen, proc_);
  EXPECT_EQ(chosen.style, 10);
  EXPECT_EQ(Take(), "");  // levels are applied by the push, not here
}

// A save record is the host's to give back: whatever bytes it holds, reading
// stays inside the instance's records and ends.
TEST_F(ReaderTest, AnySaveRecordIsReadSafely) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return uint8_t(seed >> 16);
  };
  for (int round = 0; round < 200; ++round) {
    Open("<b>a</b><pre>b\n</pre><i>c&amp;</i>\n<xmp>d</xmp>");
    uint8_t record[VW_SAVEDATA_SIZE];
    for (uint8_t &b : record) b = next();
    if (round % 2) {  // a small stack top, so that the entries are used
      record[272] = uint8_t(round % 40);
      record[273] = 0;
    }
    VwSetData(record, proc_);
    for (int call = 0; call < 4 && Take().find("SoEmitBreak 0x2 0x0") == std::string::npos; ++call)
      VwStreamRead(stream_, proc_);
    Close();
  }
}

// ---------------------------------------------------------------------------
// Whole traces
// ---------------------------------------------------------------------------

const char kOpen44D[] =
    "> VwStreamOpen 0x44d\n"
    "< 0x0 info 0x78 0x14b00000 \"Internet HTML\"\n";
const char kFontTable[] =
    "SoFontTableEntry 0x1 0x2 \"Times New Roman\"\n"
    "SoFontTableEntry 0x2 0x3 \"Arial\"\n"
    "SoFontTableEntry 0x3 0x4 \"Courier New\"\n"
    "SoFontTableEnd\n"
    "SoValue 0x1b 0x4088 0x0 0x0\n";
// The base formatting in full: size 24, left, normal layout, font 1, the
// colour "leave as is" as 0, indents 0. Font 1 goes out as 0 for file types
// other than 0x44D and 0x49E.
std::string Base(const char *font = "0x1") {
  return std::string(
             "SoEmitSize 0x18\n"
             "SoValue 0xc 0x1 0x0 0x0\n"
             "SoValue 0x14 0x0 0x0 0x2\n"
             "SoValue 0x58 0x21c 0x0 0x0\n"
             "SoFontNumber ") +
         font +
         "\n"
         "SoTextColor 0x0 0x0\n"
         "SoValue 0xd 0x0 0x0 0x0\n";
}
// The start of a read call with the base element on top, under US-ASCII.
const std::string kReadStart = Base() + "SoCharset 0x14b00000\nSoTextColor 0x1 0x0\n";
// Entering and leaving pre, xmp, listing or plaintext from the base.
const char kEnterLiteral[] = "SoEmitSize 0x14\nSoValue 0x58 0x492 0x0 0x0\nSoFontNumber 0x3\n";
// A read call that starts inside a literal element re-sends its level in
// full: the literal size, left alignment, the preformatted layout, the fixed
// font, the colour and zero indents; then the set and the text colour.
const std::string kResumeInLiteral =
    "SoEmitSize 0x14\nSoValue 0xc 0x1 0x0 0x0\nSoValue 0x14 0x0 0x0 0x2\nSoValue 0x58 0x492 0x0 0x0\n"
    "SoFontNumber 0x3\nSoTextColor 0x0 0x0\nSoValue 0xd 0x0 0x0 0x0\nSoCharset 0x14b00000\nSoTextColor 0x1 0x0\n";
const char kLeaveLiteral[] = "SoEmitSize 0x18\nSoValue 0x58 0x21c 0x0 0x0\nSoFontNumber 0x1\n";

TEST(ReaderTrace, EmptyDocument) {
  EXPECT_EQ(Trace(""), std::string(kOpen44D) + "> VwStreamSection\nSoSectionBegin 0x0 0x0 0x0\nSoFontTableBegin\n" +
                           kFontTable + Base() + "< 0x0\n> VwStreamRead\n" + kReadStart + kEnd);
}

TEST(ReaderTrace, SectionStartByFileType) {
  host::TraceOptions sjis;
  sjis.fileType = VW_FILETYPE_HTML_SJIS;
  EXPECT_EQ(Trace("", sjis),
            "> VwStreamOpen 0x456\n"
            "< 0x0 info 0x78 0x14b00000 \"Internet HTML\"\n"
            "> VwStreamSection\n"
            "SoSectionBegin 0x0 0x0 0x0\n"
            "SoFontTableBegin\n"
            "SoFontTableEntry 0x4 0x1 \"MS Gothic\"\n" +
                std::string(kFontTable) + Base("0x0") + "< 0x0\n> VwStreamRead\n" + Base("0x0") +
                "SoCharset 0x13a40000\nSoTextColor 0x1 0x0\n" + kEnd);
  host::TraceOptions eucjp;  // an empty font name
  eucjp.fileType = VW_FILETYPE_HTML_EUCJP;
  EXPECT_NE(Trace("", eucjp).find("SoFontTableBegin\nSoFontTableEntry 0x4 0x1 \"\"\nSoFontTableEntry 0x1 0x2"),
            std::string::npos);
  host::TraceOptions xml;  // numbered fonts, no font of its own
  xml.fileType = VW_FILETYPE_XML_HTML;
  EXPECT_NE(Trace("", xml).find("SoFontTableBegin\n" + std::string(kFontTable) + Base("0x1")), std::string::npos);
}

TEST(ReaderTrace, HelloWorld) {
  EXPECT_EQ(TraceBody("Hello <b>world</b>"), kReadStart +
                                                 "SoEmitChar \"Hello \"\n"
                                                 "SoValue 0x8 0x2 0x1 0x0\n"
                                                 "SoEmitChar \"world\"\n"
                                                 "SoValue 0x8 0x2 0x0 0x0\n" +
                                                 kEnd);
}

TEST(ReaderTrace, WhitespaceCollapsesOutsidePre) {
  // Blanks at the start and runs of blanks vanish; each run is one space.
  EXPECT_EQ(TraceBody("\n  a  b\r\n\nc\td \x01\x1f" "e"), kReadStart + "SoEmitChar \"a b c d e\"\n" + kEnd);
  // Inside pre every space stays, a line feed is a paragraph break, a tab a
  // tab control, a carriage return nothing.
  EXPECT_EQ(TraceBody("x<pre>a  b\n\tc\r\n\x01" "d</pre>e"),
            kReadStart + "SoEmitChar \"x\"\n" + kEnterLiteral +
                "SoEmitChar \"a  b\"\n"
                "SoEmitBreak 0x1 0x0\n"
                "SoEmitControl 0x1\n"
                "SoEmitChar \"c\"\n"
                "SoEmitBreak 0x1 0x0\n"
                "SoEmitChar \"d\"\n" +
                kLeaveLiteral + "SoEmitChar \"e\"\n" + kEnd);
  // After a tab the last character is a space: a blank after pre collapses.
  EXPECT_EQ(TraceBody("<pre>\t</pre> x"),
            kReadStart + kEnterLiteral + "SoEmitControl 0x1\n" + kLeaveLiteral + "SoEmitChar \"x\"\n" + kEnd);
}

TEST(ReaderTrace, XmpShowsMarkupAsText) {
  // A reference shows as written; "&amp;" is the character "&" itself.
  EXPECT_EQ(TraceBody("<xmp><b>&lt;&amp;</b> <i>\n</xmp>x"),
            kReadStart + kEnterLiteral +
                "SoEmitChar \"<b>&lt;&</b> <i>\"\n"
                "SoEmitBreak 0x1 0x0\n" +
                kLeaveLiteral + "SoEmitChar \"x\"\n" + kEnd);
  // listing: only its own end tag; an xmp end tag is text there.
  EXPECT_EQ(TraceBody("<listing>a</xmp></listing>"),
            kReadStart + kEnterLiteral + "SoEmitChar \"a</xmp>\"\n" + kLeaveLiteral + kEnd);
  // plaintext: no tag ends it, not even its own.
  EXPECT_EQ(TraceBody("<plaintext>a</plaintext><b>"),
            kReadStart + kEnterLiteral + "SoEmitChar \"a</plaintext><b>\"\n" + kLeaveLiteral + kEnd);
}

TEST(ReaderTrace, TheCommentOpenerOfLiteralModesIsText) {
  EXPECT_EQ(TraceBody("<xmp><!-- c --></xmp><!-- gone -->y"),
            kReadStart + kEnterLiteral + "SoEmitChar \"<!-- c -->\"\n" + kLeaveLiteral + "SoEmitChar \"y\"\n" +
                kEnd);
  // pre and lit keep skipping comments.
  EXPECT_EQ(TraceBody("<pre>a<!-- c -->b</pre>"),
            kReadStart + kEnterLiteral + "SoEmitChar \"ab\"\n" + kLeaveLiteral + kEnd);
}

TEST(ReaderTrace, CharacterReferences) {
  // Under US-ASCII the announced set is Unicode: no brackets.
  EXPECT_EQ(TraceBody("a&amp;b&#337;&#x2022;&zz; &lt;"),
            kReadStart + "SoEmitChar \"a&b\\x{151}\\x{2022}&zz; <\"\n" + kEnd);
  // Central European: a code point of 0x100 or more is bracketed.
  host::TraceOptions ce;
  ce.fileType = VW_FILETYPE_HTML_CE;
  EXPECT_EQ(TraceBody("\xF5&#337;.", ce), Base("0x0") +
                                              "SoCharset 0x14e20100\nSoTextColor 0x1 0x0\n"
                                              "SoEmitChar \"\\x{f5}\"\n"
                                              "SoCharset 0x14b00000\n"
                                              "SoEmitChar \"\\x{151}\"\n"
                                              "SoCharset 0x14e20100\n"
                                              "SoEmitChar \".\"\n" +
                                              kEnd);
}

TEST(ReaderTrace, MisnestedFormattingUnwindsStepByStep) {
  EXPECT_EQ(TraceBody("<b>1<i>2</b>3</i>4"), kReadStart +
                                                 "SoValue 0x8 0x2 0x1 0x0\n"
                                                 "SoEmitChar \"1\"\n"
                                                 "SoValue 0x8 0x3 0x1 0x0\n"
                                                 "SoEmitChar \"2\"\n"
                                                 "SoValue 0x8 0x3 0x0 0x0\n"
                                                 "SoValue 0x8 0x2 0x0 0x0\n"
                                                 "SoEmitChar \"34\"\n" +
                                                 kEnd);
  // b inside b sends nothing; unknown tags send nothing.
  EXPECT_EQ(TraceBody("<b><b>x</b></b><foo>y</foo>"),
            kReadStart + "SoValue 0x8 0x2 0x1 0x0\nSoEmitChar \"x\"\nSoValue 0x8 0x2 0x0 0x0\nSoEmitChar \"y\"\n" +
                kEnd);
}

TEST(ReaderTrace, TheStackHoldsFortyEntries) {
  std::string doc;
  for (int i = 0; i < 39; ++i) doc += "<i>";
  doc += "<b>x</b>y";  // refused: no bold, and its end tag finds nothing
  EXPECT_EQ(TraceBody(doc),
            kReadStart + "SoValue 0x8 0x3 0x1 0x0\nSoEmitChar \"xy\"\nSoValue 0x8 0x3 0x0 0x0\n" + kEnd);
}

TEST(ReaderTrace, EveryReadCallResendsTheFormattingInForce) {
  host::TraceOptions stop;
  stop.stopPara = true;
  // Read 1 stops at the pre line feed; read 2 begins with the pre level in
  // full (the bold of b is off in pre) and still in literal mode.
  EXPECT_EQ(TraceBody("<b><pre>a\nb  c</pre></b>", stop),
            kReadStart +
                "SoValue 0x8 0x2 0x1 0x0\n"
                "SoValue 0x8 0x2 0x0 0x0\n" +
                kEnterLiteral +
                "SoEmitChar \"a\"\n"
                "SoEmitBreak 0x1 0x0 -> 0x1\n"
                "< 0x0\n"
                "> VwStreamRead\n" +
                kResumeInLiteral +
                "SoEmitChar \"b  c\"\n"
                "SoValue 0x8 0x2 0x1 0x0\n" +
                kLeaveLiteral + "SoValue 0x8 0x2 0x0 0x0\n" + kEnd);
  // xmp line feeds stop too; the stop comes right after the break.
  EXPECT_EQ(TraceBody("<xmp>\n<b>\n</xmp>", stop),
            kReadStart + kEnterLiteral +
                "SoEmitBreak 0x1 0x0 -> 0x1\n"
                "< 0x0\n"
                "> VwStreamRead\n" +
                kResumeInLiteral +
                "SoEmitChar \"<b>\"\n"
                "SoEmitBreak 0x1 0x0 -> 0x1\n"
                "< 0x0\n"
                "> VwStreamRead\n" +
                kResumeInLiteral + +
                kLeaveLiteral + kEnd);
}

TEST(ReaderTrace, IdAttributesMakeEmptyBookmarks) {
  const std::string bookmark =
      "SoRegisterText \"n1\" 0x30100 0x2 -> 0x1\n"
      "SoNewTarget -> 0x1001\n"
      "SoValue 0xc1 0x200 0x1 0x0\n"
      "SoValue 0xc2 0x0 0x0 0x0\n"
      "SoRangeBegin 0x80020008 0x1 {0x0 0x1}\n"
      "SoRangeEnd 0x80020008 0x1\n";
  EXPECT_EQ(TraceBody("<b id=n1>x</b>"),
            kReadStart + bookmark + "SoValue 0x8 0x2 0x1 0x0\nSoEmitChar \"x\"\nSoValue 0x8 0x2 0x0 0x0\n" + kEnd);
  // Also on a tag outside the vocabulary; a valueless id makes none.
  EXPECT_EQ(TraceBody("<foo id='n1'><b id>x"),
            kReadStart + bookmark + "SoValue 0x8 0x2 0x1 0x0\nSoEmitChar \"x\"\nSoValue 0x8 0x2 0x0 0x0\n" + kEnd);
}

TEST(ReaderTrace, Iso2022ShiftsAreAnnouncedAndSwallowed) {
  // ESC $ B: JIS pairs; ESC ( B: back to the base set. An escape that
  // matches nothing is dropped with the bytes after it read as text.
  EXPECT_EQ(TraceBody("a\x1b$B$\"\x1b(Bz\x1bZq"), kReadStart +
                                                       "SoEmitChar \"a\"\n"
                                                       "SoCharset 0x13a40000\n"
                                                       "SoEmitChar \"\\x{82a0}\"\n"
                                                       "SoCharset 0x14b00000\n"
                                                       "SoEmitChar \"zZq\"\n" +
                                                       kEnd);
  // A single shift returns to the base set after one character.
  EXPECT_EQ(TraceBody("\x1b$*H\x1bN\xa4\x40x"), kReadStart +
                                                    "SoCharset 0x13b60000\n"
                                                    "SoEmitChar \"\\x{a440}\"\n"
                                                    "SoCharset 0x14b00000\n"
                                                    "SoEmitChar \"x\"\n" +
                                                    kEnd);
}

}  // namespace
}  // namespace hf
