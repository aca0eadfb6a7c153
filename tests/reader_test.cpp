// The reading loop driven directly on an instance: text emission and the
// closing rules, section start and its failure, allocation on the text path,
// a read call without its buffers, the dispatcher's first steps, and save
// records of any content. (Whole traces of small documents are cases in
// tests/cases/reader/.)
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "emit/emit.h"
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

// An anchor that a host's save record holds open is ended by the next
// anchor, as one opened in the same read call is: the open bookmark 7 ends
// before the new tag's bookmark 8 begins.
TEST_F(ReaderTest, AnAnchorOpenInTheSaveRecordIsEndedByTheNextAnchor) {
  Open("<a name=n>x");
  Take();
  SaveData record = proc_->save;
  ASSERT_EQ(record.elementTop, 0);
  record.elements[1] = {kTagA, kTokStart, record.elements[0].level, 0, 0};
  record.elementTop = 1;
  record.paraFlags = 0;
  record.modeFlags |= kModeBookmark;
  record.bookmarkId = 7;
  VwSetData(&record, proc_);
  VwStreamRead(stream_, proc_);
  const std::string trace = Take();
  const size_t ended = trace.find("SoRangeEnd 0x80020008 0x7\n");
  const size_t begun = trace.find("SoRangeBegin 0x80020008 0x8 ");
  ASSERT_NE(ended, std::string::npos) << trace;
  ASSERT_NE(begun, std::string::npos) << trace;
  EXPECT_LT(ended, begun) << trace;
}

// A read call that cannot get its two buffers says so and ends the document,
// closing the open elements: without that, a host whose memory stays short
// would call it forever without progress.
TEST_F(ReaderTest, AReadCallWithoutBuffersReportsItAndEndsTheDocument) {
  for (uint64_t failing : {1u, 2u}) {
    const int64_t live = LiveBlocks();
    Open("<b>one<p>two</b>");
    rec_.stopPara = true;
    EXPECT_EQ(VwStreamRead(stream_, proc_), 0);  // ends at the paragraph, inside b
    const std::string first = Take();
    ASSERT_NE(first.find("SoEmitBreak 0x1 0x0 -> 0x1"), std::string::npos) << first;
    FailAllocationAt(failing);
    EXPECT_EQ(VwStreamRead(stream_, proc_), 0);
    FailAllocationAt(0);
    // The bold element is popped (bold off), then the end of the document.
    EXPECT_EQ(Take(), "SoFail 0x0\nSoValue 0x8 0x2 0x0 0x0\nSoEmitBreak 0x2 0x0\n");
    EXPECT_EQ(proc_->attrBuffer, nullptr);
    EXPECT_EQ(proc_->inputFlags & kInputNoMemory, 0);
    Close();
    EXPECT_EQ(LiveBlocks(), live);
  }
}

// Later read calls of a document use the scratch blocks of the first again,
// but every call asks the allocation layer for them: a failure there is
// reported and ends the document as on a first call, and a host that goes
// back to the point it kept before that call reads on from there.
TEST_F(ReaderTest, KeptBuffersAreAskedForByEveryReadCall) {
  for (uint64_t failing : {1u, 2u}) {
    const int64_t live = LiveBlocks();
    Open("<p>one<p>two<p>three");
    rec_.stopPara = true;
    uint64_t before = AllocationCount();
    EXPECT_EQ(VwStreamRead(stream_, proc_), 0);
    EXPECT_EQ(AllocationCount() - before, 2u);
    const std::string first = Take();
    // The second <p> ends the first paragraph with a gap; the host stops the
    // call at its first break.
    EXPECT_NE(first.find("SoEmitChar \"one\"\nSoEmitBreak 0x1 0x0 -> 0x1\nSoEmitBreak 0x1 0x0 -> 0x1\n"),
              std::string::npos)
        << first;
    EXPECT_EQ(first.find("two"), std::string::npos) << first;
    uint8_t save[VW_SAVEDATA_SIZE];
    VwGetData(save, proc_);
    uint32_t pos = 0;
    VwStreamTell(stream_, &pos);

    before = AllocationCount();
    FailAllocationAt(failing);
    EXPECT_EQ(VwStreamRead(stream_, proc_), 0);
    FailAllocationAt(0);
    EXPECT_EQ(AllocationCount() - before, failing);
    EXPECT_EQ(Take(), "SoFail 0x0\nSoEmitBreak 0x2 0x0\n");
    EXPECT_EQ(proc_->attrBuffer, nullptr);

    VwSetData(save, proc_);
    EXPECT_EQ(VwStreamSeek(stream_, &pos), 0);
    EXPECT_EQ(VwStreamRead(stream_, proc_), 0);
    const std::string next = Take();
    EXPECT_NE(next.find("SoEmitChar \"two\"\nSoEmitBreak 0x1 0x0 -> 0x1\n"), std::string::npos) << next;
    EXPECT_EQ(next.find("SoFail"), std::string::npos) << next;
    Close();
    EXPECT_EQ(LiveBlocks(), live);
  }
}

// With every allocation failing, each read call still ends the document.
TEST_F(ReaderTest, PersistentlyShortMemoryEndsEveryReadCall) {
  Open("<p>one<p>two");
  const int64_t live = LiveBlocks();
  FailAllocationsFrom(1);
  for (int call = 0; call < 3; ++call) {
    EXPECT_EQ(VwStreamRead(stream_, proc_), 0);
    EXPECT_EQ(Take(), "SoFail 0x0\nSoEmitBreak 0x2 0x0\n") << call;
  }
  FailAllocationsFrom(0);
  EXPECT_EQ(LiveBlocks(), live);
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

// A save record is the host's to give back: whatever bytes it holds, a sound
// reading stays inside the instance's records, calls only the routines the
// host installed (every call one of the output calls, with the host's user
// values), and still ends the document within a few read calls, the document
// end being the last call of its read call, so that the host needs no read
// call after it.
TEST_F(ReaderTest, AnySaveRecordIsReadSafely) {
  const std::string doc = "<b>a</b><pre>b\n</pre><i>c&amp;</i>\n<xmp>d</xmp>";
  // Without stops a read call reads to the end of the input unless a table
  // ends it sooner: at most one read call per byte, and two more.
  const int maxReads = int(doc.size()) + 2;
  const std::string end = "SoEmitBreak 0x2 0x0\n";
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return uint8_t(seed >> 16);
  };
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Open(doc);
    uint8_t record[VW_SAVEDATA_SIZE];
    for (uint8_t &b : record) b = next();
    if (round % 2) {  // a small stack top, so that the entries are used
      const int16_t top = int16_t(round % 40);
      std::memcpy(record + offsetof(SaveData, elementTop), &top, sizeof top);
    }
    VwSetData(record, proc_);
    std::string trace;
    int reads = 0;
    rec_.endSeen = false;
    while (!rec_.endSeen && reads < maxReads) {
      VwStreamRead(stream_, proc_);
      ++reads;
      const std::string call = Take();
      trace += call;
      if (rec_.endSeen) {
        EXPECT_EQ(call.find(end), call.size() - end.size()) << call;
      }
    }
    EXPECT_TRUE(rec_.endSeen) << "no document end after " << reads << " read calls:\n" << trace;
    EXPECT_FALSE(rec_.badUser) << trace;
    for (const std::string &line : Lines(trace)) {
      EXPECT_TRUE(line.compare(0, 4, "Slot") != 0 && line[0] != '!') << line;
    }
    for (int slot = 1; slot <= VW_SO_SLOT_COUNT; ++slot) {
      if (slot == 119 || slot == 120) continue;  // accepted, stored nowhere
      ASSERT_EQ(proc_->so[slot - 1], host::RecordingRoutine(slot)) << "slot " << slot;
    }
    EXPECT_EQ(proc_->user1, host::kUser1);
    EXPECT_EQ(proc_->user2, host::kUser2);
    Close();
  }
}

}  // namespace
}  // namespace hf
