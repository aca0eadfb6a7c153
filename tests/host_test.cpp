// Tests of the stand-in host: the in-memory host stream, the trace printer
// and recording routines called directly, the driving sequence and the
// resume check against a small scripted filter, and the tool's options.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "cli.h"
#include "host_stream.h"
#include "printer.h"
#include "recorder.h"
#include "trace.h"

namespace hf::host {
namespace {

// ---------------------------------------------------------------------------
// Host stream

TEST(HostStream, DeliversAtMostTheChunkAndTheCountPerRead) {
  // Ten bytes read with a chunk of 4 come back as 4, 4 and 2. The two zero reads after that show
  // that the end can be read repeatedly and still gives status 0.
  const std::string doc = "0123456789";
  MemoryStream s;
  InitMemoryStream(&s, doc, 4);
  HostStream *h = &s.routines;
  char buf[2048];
  // Starts at a value no read here can return, so the first check fails if Read leaves the count
  // unwritten.
  uint32_t got = 99;
  std::string seen;
  const uint32_t expected[] = {4, 4, 2, 0, 0};
  for (uint32_t want : expected) {
    ASSERT_EQ(h->Read(h, buf, VW_HOST_READ_COUNT, &got), 0);
    EXPECT_EQ(got, want);
    seen.append(buf, got);
  }
  EXPECT_EQ(seen, doc);

  // The stream has already reached its end, so this also shows that a seek makes it readable
  // again. Asking for 3 bytes with a chunk of 4 gives the 3 bytes from offset 1.
  ASSERT_EQ(h->Seek(h, VW_SEEK_SET, 1), 0);
  ASSERT_EQ(h->Read(h, buf, 3, &got), 0);  // a count below the chunk limits too
  EXPECT_EQ(std::string(buf, got), "123");
}

TEST(HostStream, SeeksFromBeginningAndEndAndTells) {
  const std::string doc = "abcdefgh";
  MemoryStream s;
  InitMemoryStream(&s, doc, 2048);
  HostStream *h = &s.routines;
  // The offset is signed because seeks from the end use negative values. The position is checked
  // through Tell after the seek, whether it succeeded or not.
  struct Case {
    int32_t origin, offset, result;
    uint32_t pos;  // position after the seek
  };
  // The cases run in this order on one stream and depend on it: the failing seeks expect 5 because
  // the last successful one went there. Offset 8, just past the last of the 8 bytes, is a valid
  // position, while 9 is not. From the end, -2 gives 8 - 2 = 6, and -9 would land before the
  // start.
  const Case cases[] = {
      {VW_SEEK_SET, 3, 0, 3}, {VW_SEEK_END, -2, 0, 6}, {VW_SEEK_END, 0, 0, 8}, {VW_SEEK_SET, 0, 0, 0},
      {VW_SEEK_SET, 8, 0, 8}, {VW_SEEK_SET, 5, 0, 5},
      {VW_SEEK_SET, -1, -1, 5},  // failures leave the position alone
      {VW_SEEK_SET, 9, -1, 5},  {VW_SEEK_END, 1, -1, 5}, {VW_SEEK_END, -9, -1, 5},
      {VW_SEEK_CUR, 0, -1, 5},  // relative seeks are not part of the contract
  };
  for (const Case &c : cases) {
    EXPECT_EQ(h->Seek(h, c.origin, c.offset), c.result) << c.origin << " " << c.offset;
    // A value that no case expects, so a Tell that reports success without storing a position is
    // noticed.
    uint32_t pos = 77;
    ASSERT_EQ(h->Tell(h, &pos), 0);
    EXPECT_EQ(pos, c.pos) << c.origin << " " << c.offset;
  }
  // The position is still 5 after the failed seeks, so the read must deliver the last three bytes
  // and leave the position at 8.
  char buf[8];
  uint32_t got = 0;
  h->Read(h, buf, sizeof buf, &got);
  EXPECT_EQ(std::string(buf, got), "fgh");
  uint32_t pos = 0;
  h->Tell(h, &pos);
  EXPECT_EQ(pos, 8u);
}

// ---------------------------------------------------------------------------
// Printer forms

TEST(Printer, IntegersStringsAndRecords) {
  // Numbers print as unsigned lower-case hex without padding, so -2 shows as its 32-bit two's
  // complement form.
  const struct {
    uint32_t v;
    const char *text;
  } ints[] = {{0, "0x0"}, {0x18, "0x18"}, {0xFFFFFFFF, "0xffffffff"}, {uint32_t(-2), "0xfffffffe"},
              {0x14B00000, "0x14b00000"}, {0x10, "0x10"}};
  for (const auto &c : ints) {
    std::string s;
    AppendInt(&s, c.v);
    EXPECT_EQ(s, c.text);
  }

  // Printable ASCII stays as it is, the quote and the backslash get a backslash, and the other
  // units become a hex escape. The zero unit comes last to show that the count, not a terminator,
  // decides where the text ends.
  const uint16_t units[] = {'a', ' ', '~', '"', '\\', 0xA0, 0x201C, 0x82A0, 0x9, 0x7F, 0x1F, 0};
  std::string s;
  AppendText16(&s, units, 12);
  EXPECT_EQ(s, R"("a ~\"\\\x{a0}\x{201c}\x{82a0}\x{9}\x{7f}\x{1f}\x{0}")");
  s.clear();
  // The three bytes are 0xE9, a backslash and the letter x. Were the first one read as a signed
  // char, it would be sign-extended and print as a much larger number.
  AppendBytes(&s, "\xE9\\x", 3);  // bytes count unsigned
  EXPECT_EQ(s, R"("\x{e9}\\x")");
  s.clear();
  // A null text prints as the bare word, without quotes, even with a count of 3. That keeps it
  // distinct from an empty text, which prints as a pair of quotes.
  AppendText16(&s, nullptr, 3);
  EXPECT_EQ(s, "null");

  const uint32_t rec[] = {2, 0x80, 0, 0xFFFFFFFF};
  s.clear();
  AppendRecord(&s, rec, 4);
  EXPECT_EQ(s, "{0x2 0x80 0x0 0xffffffff}");
  s.clear();
  AppendRecord(&s, nullptr, 4);
  EXPECT_EQ(s, "null");
}

// ---------------------------------------------------------------------------
// Recording routines, called as the filter would call them

class Routines : public ::testing::Test {
 protected:
  // Tests start with merging on; a test that wants single characters calls Use(false) itself.
  void SetUp() override { Use(true); }
  // Gives a test a clean start in the middle of its body: empty text, a new printer and a new
  // recorder. Assigning a new Recorder replaces all its fields, including the printer pointer, so
  // that pointer has to be set afterwards. The recorder object keeps its address, so the pointer
  // held by scope stays valid.
  void Use(bool merge) {
    text.clear();
    printer = Printer(&text, merge);
    rec = Recorder();
    rec.printer = &printer;
  }
  template <typename Fn>
  static Fn Slot(int slot) {
    // The table holds routines of one untyped kind, so the caller names the real signature. It
    // must be the one that belongs to the slot, because the cast checks nothing.
    return reinterpret_cast<Fn>(RecordingRoutine(slot));
  }
  // The defaults are the user values the recorder expects; a test passes others to provoke the
  // report line.
  static int32_t Char(uint32_t ch, uint32_t u1 = kUser1, uint32_t u2 = kUser2) {
    return Slot<SoEmitCharFn>(SO_EMITCHAR)(ch, u1, u2);
  }
  static int32_t Value(uint32_t code, uint32_t a, uint32_t b, uint32_t c) {
    return Slot<SoValueFn>(SO_VALUE)(code, a, b, c, kUser1, kUser2);
  }

  // The order of these members matters, since they are constructed from top to bottom: the printer
  // takes the address of text, and scope takes the address of rec. Destruction runs the other way,
  // so scope goes while the recorder it refers to still exists.
  std::string text;
  Printer printer{&text, true};
  Recorder rec;
  ScopedRecorder scope{&rec};
};

TEST_F(Routines, CharRunsMergeUntilAnyOtherLine) {
  // Three calls make one output line; 0xA0 is part of the run although it prints as an escape.
  for (uint32_t ch : {0x48u, 0x69u, 0xA0u}) Char(ch);
  Value(8, 2, 1, 0);
  Char('"');
  printer.Line("> VwStreamRead");  // driver lines end a run too
  Char('x');
  Char('y', 5, kUser2);  // and so does the user-value line
  // A run is held back until something ends it, so the last character reaches the text only
  // through this call.
  printer.Flush();
  EXPECT_EQ(text,
            "SoEmitChar \"Hi\\x{a0}\"\n"
            "SoValue 0x8 0x2 0x1 0x0\n"
            "SoEmitChar \"\\\"\"\n"
            "> VwStreamRead\n"
            "SoEmitChar \"x\"\n"
            "! user values 0x5 0x22222222\n"
            "SoEmitChar \"y\"\n");
  EXPECT_TRUE(rec.badUser);

  // Without merging each character is a line of its own and is there at once, with no flush. The
  // new recorder has also dropped the mark left by the wrong user value above.
  Use(false);
  Char('a');
  Char('b');
  EXPECT_EQ(text, "SoEmitChar \"a\"\nSoEmitChar \"b\"\n");
  EXPECT_FALSE(rec.badUser);
}

TEST_F(Routines, ValuesHandedBackCountPerKind) {
  // Four units, of which the first call below passes a length of 3, so the z must not appear in
  // the output.
  const uint16_t addr[] = {'a', '/', 0x201C, 'z'};
  uint32_t id = 0, target = 0;
  auto reg = Slot<SoRegisterTextFn>(SO_REGISTERTEXT);
  EXPECT_EQ(reg(addr, 0x30100, 3, &id, kUser1, kUser2), 0);  // only LENGTH units are printed
  EXPECT_EQ(id, 1u);
  // An empty text still uses up a number: the id goes from 1 to 2.
  EXPECT_EQ(reg(addr, 0x30100, 0, &id, kUser1, kUser2), 0);
  EXPECT_EQ(id, 2u);
  // Texts, targets, row formats and cell formats are counted separately. Each kind starts from its
  // own base, so the first target is 0x1001 although two texts were registered before it.
  EXPECT_EQ(Slot<SoNewTargetFn>(SO_NEWTARGET)(&target, kUser1, kUser2), 0);
  EXPECT_EQ(target, 0x1001u);
  Slot<SoNewTargetFn>(SO_NEWTARGET)(&target, kUser1, kUser2);
  EXPECT_EQ(target, 0x1002u);
  uint32_t row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(Slot<SoRecordFn>(SO_ROWFORMAT)(row, kUser1, kUser2), 0x2001);
  EXPECT_EQ(Slot<SoRecordFn>(SO_ROWFORMAT)(row, kUser1, kUser2), 0x2002);
  // Only the first and the last of the 32 words are set, so a record printed too short or shifted
  // shows up in the expected line.
  uint32_t cell[32] = {};
  cell[0] = 9;
  cell[31] = 0x31;
  EXPECT_EQ(Slot<SoRecordFn>(SO_CELLFORMAT)(cell, kUser1, kUser2), 0x3001);
  EXPECT_EQ(text,
            "SoRegisterText \"a/\\x{201c}\" 0x30100 0x3 -> 0x1\n"
            "SoRegisterText \"\" 0x30100 0x0 -> 0x2\n"
            "SoNewTarget -> 0x1001\n"
            "SoNewTarget -> 0x1002\n"
            "SoRowFormat {0x1 0x2 0x3 0x4 0x5 0x6 0x7 0x8} -> 0x2001\n"
            "SoRowFormat {0x1 0x2 0x3 0x4 0x5 0x6 0x7 0x8} -> 0x2002\n"
            "SoCellFormat {0x9" +
                [] {
                  // Builds the 30 zero words that lie between the first and the last word of the
                  // cell record.
                  std::string zeros;
                  for (int i = 0; i < 30; ++i) zeros += " 0x0";
                  return zeros;
                }() +
                " 0x31} -> 0x3001\n");
}

TEST_F(Routines, BreakStopsFollowTheStopKinds) {
  // Two of the three stop kinds are on. Breaks 1 and 0x0B therefore answer 1, while 0x13 and 0x14
  // answer 0. A nonzero answer is printed after the arrow and a zero one is left out.
  rec.stopPara = true;
  rec.stopRowDesc = true;
  auto brk = Slot<SoEmitBreakFn>(SO_EMITBREAK);
  EXPECT_EQ(brk(1, 0, kUser1, kUser2), 1);
  EXPECT_EQ(brk(0x13, 0x2001, kUser1, kUser2), 0);
  EXPECT_EQ(brk(0x0B, 0, kUser1, kUser2), 1);
  EXPECT_EQ(brk(0x14, 0x3001, kUser1, kUser2), 0);
  // The breaks so far, including the two that stopped, must not count as the end of the document;
  // break 2 sets the mark, and it does so while answering 0.
  EXPECT_FALSE(rec.endSeen);
  EXPECT_EQ(brk(2, 0, kUser1, kUser2), 0);
  EXPECT_TRUE(rec.endSeen);
  EXPECT_EQ(text,
            "SoEmitBreak 0x1 0x0 -> 0x1\n"
            "SoEmitBreak 0x13 0x2001\n"
            "SoEmitBreak 0xb 0x0 -> 0x1\n"
            "SoEmitBreak 0x14 0x3001\n"
            "SoEmitBreak 0x2 0x0\n");
}

TEST_F(Routines, RecordsAndNamesPrintAsTheirFields) {
  // The kind of range decides how many words of the record are printed: one for a property or a
  // property name, three for a link, two for a bookmark. A null record prints as null whatever the
  // kind.
  const uint32_t prop = 7;
  const VwLinkRecord link = {1, 0xFFFFFFFF, 3};
  const VwLinkRecord mark = {0, 5, 0xDEAD};  // the third field is not a bookmark's
  auto range = Slot<SoRangeBeginFn>(SO_RANGEBEGIN);
  range(SO_RANGE_PROPERTY, 1, &prop, kUser1, kUser2);
  range(SO_RANGE_PROPERTYNAME, 2, &prop, kUser1, kUser2);
  range(SO_RANGE_LINK, 3, &link, kUser1, kUser2);
  range(SO_RANGE_BOOKMARK, 4, &mark, kUser1, kUser2);
  range(SO_RANGE_LINK, 5, nullptr, kUser1, kUser2);
  range(SO_RANGE_HIDDEN, 6, nullptr, kUser1, kUser2);
  Slot<SoRangeEndFn>(SO_RANGEEND)(SO_RANGE_HIDDEN, 0xFFFFFFFF, kUser1, kUser2);

  // The fourth field is negative and prints as 0xffffffec. Of the plain arguments that follow the
  // record, 1440 prints as 0x5a0.
  const VwRuleRecord rule = {2, 0x80, 10, -20, {0, 0, 0, 0}};
  Slot<SoRuleFn>(SO_RULE)(&rule, 0xFF, 0, 1440, 2, kUser1, kUser2);
  VwFontName font;
  std::memset(font.Name, 'W', sizeof font.Name);  // no NUL: at most 32 bytes
  Slot<SoFontRecordFn>(SO_FONTRECORD)(1, &font, kUser1, kUser2);
  // The rest of the field still holds the letter W behind the terminator, so this checks that a
  // name shorter than the field ends at its NUL.
  std::strcpy(font.Name, "Arial");
  Slot<SoFontRecordFn>(SO_FONTRECORD)(1, &font, kUser1, kUser2);
  Slot<SoFontTableEntryFn>(SO_FONTTABLEENTRY)(3, 4, "Courier New", kUser1, kUser2);
  Slot<SoRecordFn>(SO_TABLEFORMAT)(nullptr, kUser1, kUser2);
  // All 40 words have to be printed; the nonzero last one proves that the record is followed to
  // its end.
  uint32_t graphic[40] = {};
  graphic[39] = 0x27;
  Slot<SoGraphicFn>(SO_GRAPHIC)(graphic, kUser1, kUser2);
  Slot<SoRuleFrameFn>(SO_RULEFRAME)(3, 2, 0x48, 0x90, kUser1, kUser2);
  Slot<SoNoArgFn>(SO_TABLEEND)(kUser1, kUser2);
  // Slot 7 has no name in the trace and prints under its number.
  reinterpret_cast<SoNoArgFn>(RecordingRoutine(7))(kUser1, kUser2);
  // Slots run from 1 to 121, so the numbers just outside on both sides give no routine.
  EXPECT_EQ(RecordingRoutine(0), nullptr);
  EXPECT_EQ(RecordingRoutine(122), nullptr);

  std::string graphicLine = "SoGraphic {";
  for (int i = 0; i < 39; ++i) graphicLine += "0x0 ";
  graphicLine += "0x27}\n";
  EXPECT_EQ(text,
            "SoRangeBegin 0xa0010004 0x1 {0x7}\n"
            "SoRangeBegin 0x201c0000 0x2 {0x7}\n"
            "SoRangeBegin 0x8003000c 0x3 {0x1 0xffffffff 0x3}\n"
            "SoRangeBegin 0x80020008 0x4 {0x0 0x5}\n"
            "SoRangeBegin 0x8003000c 0x5 null\n"
            "SoRangeBegin 0xa00a0000 0x6 null\n"
            "SoRangeEnd 0xa00a0000 0xffffffff\n"
            "SoRule {0x2 0x80 0xa 0xffffffec 0x0 0x0 0x0 0x0} 0xff 0x0 0x5a0 0x2\n"
            "SoFontRecord 0x1 \"" +
                std::string(32, 'W') +
                "\"\n"
                "SoFontRecord 0x1 \"Arial\"\n"
                "SoFontTableEntry 0x3 0x4 \"Courier New\"\n"
                "SoTableFormat null\n" +
                graphicLine +
                "SoRuleFrame 0x3 0x2 0x48 0x90\n"
                "SoTableEnd\n"
                "Slot7\n");
}

TEST_F(Routines, WrongUserValuesAreReportedBeforeTheLine) {
  // The two values are swapped here, and the report shows them in the order received.
  Slot<SoCharsetFn>(SO_CHARSET)(0x14B00000, kUser2, kUser1);
  // One wrong value of the two is enough for a report. The correct call after it adds no report
  // line, but the mark on the recorder stays set.
  Slot<SoNoArgFn>(SO_TABLEBEGIN)(kUser1, 0);
  Slot<SoTextColorFn>(SO_TEXTCOLOR)(1, 0, kUser1, kUser2);
  EXPECT_EQ(text,
            "! user values 0x22222222 0x11111111\n"
            "SoCharset 0x14b00000\n"
            "! user values 0x11111111 0x0\n"
            "SoTableBegin\n"
            "SoTextColor 0x1 0x0\n");
  EXPECT_TRUE(rec.badUser);
}

// ---------------------------------------------------------------------------
// The driving sequence against a scripted filter. It reads the document one
// byte per host read: a newline ends a paragraph (a registered text and a
// paragraph break), the end of the bytes ends the document. Its only reading
// state is the number of paragraphs, kept in the save record; the host
// stream position is the rest.

enum class Script { kNormal, kIdle, kWrongUser, kEndMinusOne, kUnsavedState };
// The filter routines have fixed signatures with no room for a script, so the choice is a global.
// Run sets it, tests that call CheckResume directly set it themselves, and the fixture puts it
// back to normal afterwards.
Script g_script = Script::kNormal;

// The first VW_SAVEDATA_SIZE bytes are the save record, which FakeGetData and FakeSetData copy
// straight from the start of the structure. A field that is to be saved must lie inside that part,
// and one that must not be saved, such as unsaved, has to come after it.
struct FakeProc {
  uint32_t paragraphs;  // the save record's first field
  uint8_t saveRest[VW_SAVEDATA_SIZE - 4];
  uint32_t unsaved;  // state a faulty filter forgets to save
  VwRoutine so[VW_SO_SLOT_COUNT];
  uint32_t u1, u2;
};
// Proc and StreamRecord serve here as opaque handles: the first is really a FakeProc, and the
// second is the host stream itself, so no separate stream object exists.
FakeProc *AsFake(Proc *p) { return reinterpret_cast<FakeProc *>(p); }
HostStream *AsHost(StreamRecord *s) { return reinterpret_cast<HostStream *>(s); }

// Calls an output routine with the two user values appended, as a real filter must. Slots count
// from 1 and the array from 0. Under kWrongUser the first value is one too high, so 0x11111111
// arrives as 0x11111112.
template <typename Fn, typename... A>
int32_t Call(FakeProc *p, int slot, A... a) {
  const uint32_t u1 = g_script == Script::kWrongUser ? p->u1 + 1 : p->u1;
  return reinterpret_cast<Fn>(p->so[slot - 1])(a..., u1, p->u2);
}

// The parentheses zero the whole structure, so the counts start at 0. The object belongs to the
// caller until FakeFree, which must cast back to the real type before deleting it.
Proc *VW_CALL FakeAlloc() { return reinterpret_cast<Proc *>(new FakeProc()); }
void VW_CALL FakeFree(Proc *p) { delete AsFake(p); }
Proc *VW_CALL FakeLocalUp(HostStream *h, StreamRecord **out, Proc *p) {
  *out = reinterpret_cast<StreamRecord *>(h);
  return p;
}
HostStream *VW_CALL FakeLocalDown(StreamRecord *s, HostStream **out) { return *out = AsHost(s); }
VwRoutine VW_CALL FakeSetSoRtn(int32_t slot, VwRoutine r, Proc *p) { return AsFake(p)->so[slot - 1] = r; }
void VW_CALL FakeSetUser(uint32_t u1, uint32_t u2, Proc *p) {
  AsFake(p)->u1 = u1;
  AsFake(p)->u2 = u2;
}
int16_t VW_CALL FakeOpen(StreamRecord *, uint16_t, uint32_t, VwFileInfo *info, Proc *) {
  info->Code = 120;
  info->Charset = 0x14B00000;
  std::strcpy(info->Name, "Internet HTML");
  return 0;
}
// This one call produces the SoSectionBegin line that appears in kOpened.
int16_t VW_CALL FakeSection(StreamRecord *, Proc *p) {
  Call<SoSectionBeginFn>(AsFake(p), SO_SECTIONBEGIN, 0u, 0u, 0u);
  return 0;
}
// Reads on until a paragraph break is answered with 1 or the bytes run out. Everything a later
// call needs is in the paragraph count and the host position, so the next call simply continues
// with the following byte.
int16_t VW_CALL FakeRead(StreamRecord *s, Proc *proc) {
  FakeProc *p = AsFake(proc);
  // Returns before touching the host, so neither the position nor the state nor the output
  // changes; the driver has to notice this.
  if (g_script == Script::kIdle) return 0;
  HostStream *h = AsHost(s);
  for (;;) {
    char c;
    uint32_t got = 0;
    // Reading one byte at a time leaves the host position just past the last byte handled. Nothing
    // is buffered in the filter that a resume could lose.
    h->Read(h, &c, 1, &got);
    if (!got) {
      Call<SoEmitBreakFn>(p, SO_EMITBREAK, 2u, 0u);
      // The end break has already been sent, so the -1 tests that the driver goes by the break and
      // not by the returned value.
      return g_script == Script::kEndMinusOne ? -1 : 0;
    }
    if (c != '\n') {
      // The cast to uint8_t comes first, so a byte from 0x80 up is sent as 0x80 to 0xFF and is not
      // sign-extended.
      Call<SoEmitCharFn>(p, SO_EMITCHAR, uint32_t(uint8_t(c)));
      continue;
    }
    // Counted before the break is sent, so that a state saved at the stop already includes this
    // paragraph.
    ++p->paragraphs;
    ++p->unsaved;
    if (g_script == Script::kUnsavedState) Call<SoValueFn>(p, SO_VALUE, 0x99u, p->unsaved, 0u, 0u);
    // The text is a p and the last digit of the count: paragraph 1 gives p1 and paragraph 10 gives
    // p0.
    const uint16_t name[] = {'p', uint16_t('0' + p->paragraphs % 10)};
    uint32_t id = 0;
    // The host fills in the id, and the next call passes it back. The host's own counter thus
    // shows up in two lines of the trace, which is what makes a resume with the wrong counter
    // visible.
    Call<SoRegisterTextFn>(p, SO_REGISTERTEXT, name, 0x30100u, 2u, &id);
    Call<SoValueFn>(p, SO_VALUE, 0xC1u, 0x80u, id, 0u);
    // At this point the newline has been consumed and counted, so returning here is a clean place
    // to resume. With any other answer the loop goes on within the same call.
    if (Call<SoEmitBreakFn>(p, SO_EMITBREAK, 1u, 0u) == 1) return 0;
  }
}
int16_t VW_CALL FakeTell(StreamRecord *s, uint32_t *pos) { return int16_t(AsHost(s)->Tell(AsHost(s), pos)); }
int16_t VW_CALL FakeSeek(StreamRecord *s, const uint32_t *pos) {
  // The saved position is absolute, hence a seek from the beginning. Any failure of the host
  // becomes -1.
  return AsHost(s)->Seek(AsHost(s), VW_SEEK_SET, int32_t(*pos)) ? -1 : 0;
}
// The comma operator does the copy and then returns 0. The buffer must hold VW_SAVEDATA_SIZE
// bytes.
int16_t VW_CALL FakeGetData(void *buf, Proc *p) { return std::memcpy(buf, p, VW_SAVEDATA_SIZE), 0; }
int16_t VW_CALL FakeSetData(const void *buf, Proc *p) { return std::memcpy(p, buf, VW_SAVEDATA_SIZE), 0; }
int16_t VW_CALL FakeClose(StreamRecord *, Proc *) { return 0; }

// Fills the same kind of table as the real filter's VwGetRtns, so RunTrace and CheckResume can be
// given either. The second argument is ignored.
VwRoutine *VW_CALL FakeGetRtns(VwRoutine *t, uint16_t) {
  t[VW_RTN_STREAMOPEN] = reinterpret_cast<VwRoutine>(&FakeOpen);
  t[VW_RTN_STREAMSECTION] = reinterpret_cast<VwRoutine>(&FakeSection);
  t[VW_RTN_STREAMREAD] = reinterpret_cast<VwRoutine>(&FakeRead);
  t[VW_RTN_STREAMTELL] = reinterpret_cast<VwRoutine>(&FakeTell);
  t[VW_RTN_STREAMSEEK] = reinterpret_cast<VwRoutine>(&FakeSeek);
  t[VW_RTN_GETDATA] = reinterpret_cast<VwRoutine>(&FakeGetData);
  t[VW_RTN_SETDATA] = reinterpret_cast<VwRoutine>(&FakeSetData);
  t[VW_RTN_LOCALUP] = reinterpret_cast<VwRoutine>(&FakeLocalUp);
  t[VW_RTN_LOCALDOWN] = reinterpret_cast<VwRoutine>(&FakeLocalDown);
  t[VW_RTN_ALLOCPROC] = reinterpret_cast<VwRoutine>(&FakeAlloc);
  t[VW_RTN_FREEPROC] = reinterpret_cast<VwRoutine>(&FakeFree);
  t[VW_RTN_SETUSER] = reinterpret_cast<VwRoutine>(&FakeSetUser);
  t[VW_RTN_SETSORTN] = reinterpret_cast<VwRoutine>(&FakeSetSoRtn);
  t[VW_RTN_STREAMCLOSE] = reinterpret_cast<VwRoutine>(&FakeClose);
  return t;
}

class Driver : public ::testing::Test {
 protected:
  void TearDown() override { g_script = Script::kNormal; }
  // Clears both texts first, so one test can run several documents and compare each output by
  // itself.
  int Run(Script script, const std::string &doc, TraceOptions o = {}) {
    g_script = script;
    out.clear();
    err.clear();
    return RunTrace(&FakeGetRtns, doc, o, &out, &err);
  }
  std::string out, err;
};

// The lines that precede the first read call with the default file type 0x44d. The code 120 from
// FakeOpen prints as 0x78. Tests with another file type or with wrong user values spell these
// lines out instead.
const char kOpened[] =
    "> VwStreamOpen 0x44d\n"
    "< 0x0 info 0x78 0x14b00000 \"Internet HTML\"\n"
    "> VwStreamSection\n"
    "SoSectionBegin 0x0 0x0 0x0\n"
    "< 0x0\n";

TEST_F(Driver, ReadsUntilTheEndBreakWithStopsAndIds) {
  TraceOptions o;
  o.stopPara = true;
  // Two newlines mean two stops and so three read calls. The document ends with a newline, so the
  // third call finds no character and sends just the end break. The ids 1 and 2 show that the
  // host's counter runs on across calls.
  EXPECT_EQ(Run(Script::kNormal, "ab\nc\n", o), kExitOk);
  EXPECT_EQ(out, std::string(kOpened) +
                     "> VwStreamRead\n"
                     "SoEmitChar \"ab\"\n"
                     "SoRegisterText \"p1\" 0x30100 0x2 -> 0x1\n"
                     "SoValue 0xc1 0x80 0x1 0x0\n"
                     "SoEmitBreak 0x1 0x0 -> 0x1\n"
                     "< 0x0\n"
                     "> VwStreamRead\n"
                     "SoEmitChar \"c\"\n"
                     "SoRegisterText \"p2\" 0x30100 0x2 -> 0x2\n"
                     "SoValue 0xc1 0x80 0x2 0x0\n"
                     "SoEmitBreak 0x1 0x0 -> 0x1\n"
                     "< 0x0\n"
                     "> VwStreamRead\n"
                     "SoEmitBreak 0x2 0x0\n"
                     "< 0x0\n");

  o = TraceOptions();
  o.fileType = 0x456;
  o.chunk = 1;
  // An empty document still gets one read call. The returned -1 prints as 0xffffffff, yet the exit
  // status is good because the end break was seen.
  EXPECT_EQ(Run(Script::kEndMinusOne, "", o), kExitOk);
  EXPECT_EQ(out,
            "> VwStreamOpen 0x456\n"
            "< 0x0 info 0x78 0x14b00000 \"Internet HTML\"\n"
            "> VwStreamSection\n"
            "SoSectionBegin 0x0 0x0 0x0\n"
            "< 0x0\n"
            "> VwStreamRead\n"
            "SoEmitBreak 0x2 0x0\n"
            "< 0xffffffff\n");
}

TEST_F(Driver, AReadCallThatRepeatsTheOneBeforeIsNoProgress) {
  // One empty call is not enough for the verdict: the driver makes a second one and gives up when
  // it repeats the first.
  EXPECT_EQ(Run(Script::kIdle, "abc"), kExitNoProgress);
  EXPECT_EQ(out, std::string(kOpened) +
                     "> VwStreamRead\n"
                     "< 0x0\n"
                     "> VwStreamRead\n"
                     "< 0x0\n"
                     "! no progress\n");
}

TEST_F(Driver, WrongUserValuesReadOnAndExitFour) {
  // The error does not cut the trace short. The document is read to its end with a report before
  // each line, and only the exit status tells that something was wrong.
  EXPECT_EQ(Run(Script::kWrongUser, "a"), kExitUserValues);
  EXPECT_EQ(out,
            "> VwStreamOpen 0x44d\n"
            "< 0x0 info 0x78 0x14b00000 \"Internet HTML\"\n"
            "> VwStreamSection\n"
            "! user values 0x11111112 0x22222222\n"
            "SoSectionBegin 0x0 0x0 0x0\n"
            "< 0x0\n"
            "> VwStreamRead\n"
            "! user values 0x11111112 0x22222222\n"
            "SoEmitChar \"a\"\n"
            "! user values 0x11111112 0x22222222\n"
            "SoEmitBreak 0x2 0x0\n"
            "< 0x0\n");
}

TEST_F(Driver, BadOptionsExitTwo) {
  TraceOptions o;
  o.chunk = 0;
  EXPECT_EQ(Run(Script::kNormal, "a", o), kExitUsage);
  // The limits are 1 and 2048, so 0 and 2049 are the nearest values outside.
  o.chunk = 2049;
  EXPECT_EQ(Run(Script::kNormal, "a", o), kExitUsage);
  // Only a direct parse has a known-target list.
  o = TraceOptions();
  o.knownTargets.push_back(KnownTargetOption());
  EXPECT_EQ(Run(Script::kNormal, "a", o), kExitUsage);
  EXPECT_NE(err.find("--known-target needs --direct"), std::string::npos) << err;
  // Bad options are refused before the filter is opened, so not even the first trace line is
  // written.
  EXPECT_EQ(out, "");
}

TEST_F(Driver, CheckResumeMatchesAndRestoresTheHostCounters) {
  TraceOptions o;
  o.stopPara = true;
  o.chunk = 3;
  g_script = Script::kNormal;
  std::string summary;
  // Four paragraph stops: four points; the registered-text ids after each
  // point only match when the host's counters come back with the point.
  EXPECT_EQ(CheckResume(&FakeGetRtns, "a\nbb\n\nccc\ndd", o, &summary), kExitOk);
  EXPECT_EQ(summary, "check-resume: 4 points, all match\n");

  // Without a stop there is no point to resume from, which counts as a match and not as a failure.
  summary.clear();
  EXPECT_EQ(CheckResume(&FakeGetRtns, "no stops", TraceOptions(), &summary), kExitOk);
  EXPECT_EQ(summary, "check-resume: 0 points, all match\n");
}

TEST_F(Driver, CheckResumeReportsTheFirstDivergingLine) {
  TraceOptions o;
  o.stopPara = true;
  // CheckResume is called directly and not through Run, so the script has to be chosen here. With
  // this script the filter prints a count that lies outside the save record, and restoring a point
  // does not bring that count back.
  g_script = Script::kUnsavedState;
  std::string report;
  EXPECT_EQ(CheckResume(&FakeGetRtns, "a\nb\nc", o, &report), kExitMismatch);
  // After point 1 the first reading went on with the state at 1; the
  // resumed one starts from the state at the end of the document, 2.
  EXPECT_EQ(report,
            "check-resume: point 1 of 2 (after read call 1, position 0x2): output line 2 of the rest differs\n"
            "  first:   SoValue 0x99 0x2 0x0 0x0\n"
            "  resumed: SoValue 0x99 0x3 0x0 0x0\n");

  g_script = Script::kIdle;
  report.clear();
  // A filter that makes no progress is reported as such, before any comparison of resumed
  // readings.
  EXPECT_EQ(CheckResume(&FakeGetRtns, "abc", o, &report), kExitNoProgress);
}

// ---------------------------------------------------------------------------
// Command line

int Parse(std::initializer_list<const char *> args, CommandLine *cmd, std::string *err) {
  // The parser expects the program name in front, as main receives it, so the tests list only what
  // follows.
  std::vector<const char *> argv = {"htmlfilter"};
  argv.insert(argv.end(), args);
  return ParseCommandLine(int(argv.size()), argv.data(), cmd, err);
}

TEST(CommandLine, AcceptsTheOptions) {
  CommandLine cmd;
  std::string err;
  // Covers an upper-case hex prefix and a stop list in another order than the flags. The --type
  // value may be written as a separate argument, as here, or after an equals sign, as further
  // down.
  ASSERT_EQ(Parse({"trace", "--type", "0X456", "--stop", "row,para", "--chunk", "1", "--no-merge", "x.html"},
                  &cmd, &err),
            0)
      << err;
  EXPECT_EQ(cmd.command, Command::kTrace);
  EXPECT_EQ(cmd.options.fileType, 0x456);
  EXPECT_TRUE(cmd.options.stopPara && cmd.options.stopRow && !cmd.options.stopRowDesc);
  EXPECT_EQ(cmd.options.chunk, 1u);
  EXPECT_FALSE(cmd.options.merge);
  EXPECT_EQ(cmd.file, "x.html");

  // The same CommandLine is used again, so this also checks that a parse starts from the defaults:
  // merging is back on and the paragraph stop is off. The type is given in decimal, and 1117 is
  // 0x45D.
  ASSERT_EQ(Parse({"check-resume", "--type", "1117", "--stop", "rowdesc", "--chunk", "2048", "-"}, &cmd, &err), 0)
      << err;
  EXPECT_EQ(cmd.command, Command::kCheckResume);
  EXPECT_EQ(cmd.options.fileType, 0x45D);
  EXPECT_TRUE(cmd.options.stopRowDesc && !cmd.options.stopPara);
  EXPECT_EQ(cmd.options.chunk, 2048u);
  EXPECT_TRUE(cmd.options.merge);
  EXPECT_EQ(cmd.file, "-");

  // 0xFFFF and the 0 below are the two ends of the range for a file type.
  ASSERT_EQ(Parse({"trace", "--direct", "--type=0xffff", "f"}, &cmd, &err), 0) << err;
  EXPECT_TRUE(cmd.options.direct);
  EXPECT_EQ(cmd.options.fileType, 0xFFFF);
  ASSERT_EQ(Parse({"trace", "--type", "0", "f"}, &cmd, &err), 0) << err;
  EXPECT_EQ(cmd.options.fileType, 0);

  // Known targets: the target after the last "=", the strings split at the
  // first "|", an empty first string and a missing second one null.
  ASSERT_EQ(Parse({"trace", "--direct", "--known-target", "a=b|c=0x10", "--known-target=|x=7",
                   "--known-target", "cid:p=1", "f"},
                  &cmd, &err),
            0)
      << err;
  ASSERT_EQ(cmd.options.knownTargets.size(), 3u);
  // In a=b|c=0x10 the last equals sign cuts off 0x10, and the bar then splits the rest into a=b
  // and c. The first string may therefore contain an equals sign itself.
  const KnownTargetOption &k0 = cmd.options.knownTargets[0];
  EXPECT_TRUE(k0.hasFirst && k0.hasSecond);
  EXPECT_EQ(k0.first, "a=b");
  EXPECT_EQ(k0.second, "c");
  EXPECT_EQ(k0.target, 0x10u);
  const KnownTargetOption &k1 = cmd.options.knownTargets[1];
  EXPECT_TRUE(!k1.hasFirst && k1.hasSecond && k1.second == "x" && k1.target == 7);
  const KnownTargetOption &k2 = cmd.options.knownTargets[2];
  EXPECT_TRUE(k2.hasFirst && !k2.hasSecond && k2.first == "cid:p" && k2.target == 1);
}

TEST(CommandLine, RejectsBadOptionsWithStatusTwo) {
  // The number cases cover one past 0xFFFF in hex and in decimal, a sign, a prefix without digits,
  // trailing letters, and a value that must be refused instead of wrapping round. The rest are
  // missing or extra arguments, empty or unknown stop names, a value given to a plain switch, and
  // options that do not fit the command.
  const std::vector<std::vector<const char *>> bad = {
      {},
      {"dump", "f"},
      {"trace"},
      {"trace", "a", "b"},
      {"trace", "--type", "0x10000", "f"},
      {"trace", "--type", "65536", "f"},
      {"trace", "--type", "-1", "f"},
      {"trace", "--type", "0x", "f"},
      {"trace", "--type", "12a", "f"},
      {"trace", "--type", "0x99999999999999999", "f"},
      {"trace", "f", "--type"},
      {"trace", "--stop", "para,cell", "f"},
      {"trace", "--stop", "para,", "f"},
      {"trace", "--stop", "", "f"},
      {"trace", "--chunk", "0", "f"},
      {"trace", "--chunk", "2049", "f"},
      {"trace", "--no-merge=1", "f"},
      {"trace", "--verbose", "f"},
      {"check-resume", "--direct", "f"},
      {"trace", "--known-target", "a=1", "f"},
      {"trace", "--direct", "--known-target", "a", "f"},
      {"trace", "--direct", "--known-target", "a=x", "f"},
      {"trace", "--direct", "--known-target", "a=", "f"},
      {"check-resume", "--known-target", "a=1", "f"},
  };
  for (const auto &args : bad) {
    std::vector<const char *> argv = {"htmlfilter"};
    argv.insert(argv.end(), args.begin(), args.end());
    // A new object for each case, so nothing left by the one before can influence the result.
    CommandLine cmd;
    std::string err;
    std::string shown;
    for (const char *a : args) shown += std::string(a) + " ";
    EXPECT_EQ(ParseCommandLine(int(argv.size()), argv.data(), &cmd, &err), kExitUsage) << shown;
    // The status alone is not enough: a refusal must also come with a message for the user.
    EXPECT_FALSE(err.empty()) << shown;
  }
}

TEST(CommandLine, ToolExitsTwoWithAMessage) {
  // HF_TOOL and HF_SOURCE_DIR are macros that must be defined for the compilation, the first as
  // the path of the built tool. Where /dev/null is the input it can be opened, so the option or
  // the command is what fails; the middle case uses a path that does not exist.
  const std::string tool = HF_TOOL;
  const std::string cases[] = {
      tool + " trace --chunk 4096 /dev/null",
      tool + " trace " + HF_SOURCE_DIR + "/no/such/file.html",
      tool + " frobnicate /dev/null",
  };
  for (const std::string &c : cases) {
    // The result is a wait status and not the exit code, so it has to be taken apart with the
    // macros below. The check for a normal exit comes first because the code has a meaning only
    // then.
    const int status = std::system((c + " >/dev/null 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c;
    EXPECT_EQ(WEXITSTATUS(status), kExitUsage) << c;
  }
}

}  // namespace
}  // namespace hf::host
