// Character decoding: the initial set from byte-order marks and file types,
// every decoding of the table, peeking, ISO 2022 escapes and shifts, the
// returns to the base set, and the announcements that go with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/decode.h"
#include "input/stream.h"
#include "mem_stream.h"

namespace hf {
namespace {

using test::ProcFixture;

std::vector<uint32_t> g_announced;

int32_t VW_CALL RecordCharset(uint32_t code, uint32_t, uint32_t) {
  g_announced.push_back(code);
  return 0;
}

void ListenForCharsets(Proc *proc) {
  g_announced.clear();
  VwSetSoRtn(SO_CHARSET, reinterpret_cast<VwRoutine>(&RecordCharset), proc);
}

// Every character up to the end, the end included as 0xFFFF.
std::vector<uint16_t> DecodeAll(Proc *proc) {
  std::vector<uint16_t> out;
  for (int i = 0; i < 64; ++i) {
    const uint16_t c = DecodeChar(proc);
    out.push_back(c);
    if (c == 0xFFFF) break;
  }
  return out;
}

TEST(Decode, ByteOrderMarksAndFileTypes) {
  struct Case {
    std::string bytes;
    uint16_t fileType;
    uint16_t base, utf16;
    std::vector<uint16_t> chars;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF" "A", 0x44D, 0x3027, 0, {0x41, 0xFFFF}},
      {std::string("\xFF\xFE" "A\0<\0", 6), 0x44D, 0x1000, 0xFE, {0x41, 0x3C, 0xFFFF}},
      {std::string("\xFE\xFF\0A", 4), 0x44D, 0x1000, 0xFF, {0x41, 0xFFFF}},
      // Any two of FF and FE: the second byte gives the order.
      {std::string("\xFF\xFF\0A", 4), 0x44D, 0x1000, 0xFF, {0x41, 0xFFFF}},
      {std::string("\xFE\xFE" "A\0", 4), 0x44D, 0x1000, 0xFE, {0x41, 0xFFFF}},
      {std::string("\0<\0h", 4), 0x49D, 0x1000, 0xFF, {0x3C, 0x68, 0xFFFF}},
      {std::string("\xEF\xBB\xBF\0A", 5), 0x49D, 0x1000, 0xFF, {0x41, 0xFFFF}},
      {"<h", 0x49D, 0x9000, 0, {0x3C, 0x68, 0xFFFF}},
      // The file type decides the set; the mark stays skipped.
      {"\xEF\xBB\xBF\x9A", 0x455, 0x8001, 0, {0x9A, 0xFFFF}},
      {std::string("\xFF\xFE" "A\0", 4), 0x455, 0x8001, 0xFE, {0x41, 0xFFFF}},
      // A UTF-16 mark already fixes the order: a zero byte after it is a
      // character, not a sign of big-endian input.
      {std::string("\xFF\xFE\0N", 4), 0x49D, 0x1000, 0xFE, {0x4E00, 0xFFFF}},
      {"\x93", 0x44D, 0x9000, 0, {0x201C, 0xFFFF}},
      {"", 0x44D, 0x9000, 0, {0xFFFF}},
  };
  for (const Case &c : cases) {
    ProcFixture f(c.bytes, c.fileType);
    f.proc->save.g1Set = 7;
    SelectInitialCharset(f.proc);
    EXPECT_EQ(f.proc->baseCharset, c.base) << c.fileType;
    EXPECT_EQ(f.proc->save.charset, c.base);
    EXPECT_EQ(f.proc->utf16Order, c.utf16);
    EXPECT_EQ(f.proc->save.g1Set, 0);
    EXPECT_EQ(DecodeAll(f.proc), c.chars) << c.fileType;
  }
}

TEST(Decode, FileTypeSets) {
  const std::pair<uint16_t, uint16_t> types[] = {
      {0x44D, 0x9000}, {0x455, 0x8001}, {0x456, 0x2005}, {0x457, 0x2004}, {0x458, 0x2006},
      {0x459, 0x2007}, {0x45A, 0x2008}, {0x45B, 0x2009}, {0x45C, 0x800A}, {0x45D, 0x800B},
      {0x481, 0x4003}, {0x49E, 0x9000}, {0x47B, 0x9000}, {0x47C, 0x9000}, {0x47D, 0x9000},
  };
  for (const auto &[type, set] : types) {
    ProcFixture f("\xEF\xBB\xBFx", type);
    SelectInitialCharset(f.proc);
    // Types without a set of their own keep what the mark said.
    const uint16_t want = set == 0x9000 && type != 0x49E ? 0x3027 : set;
    EXPECT_EQ(f.proc->save.charset, want) << std::hex << type;
  }
}

TEST(Decode, CharactersOfEachSet) {
  struct Case {
    uint16_t charset, utf16;
    std::string bytes;
    std::vector<uint16_t> chars;
  };
  const Case cases[] = {
      // UTF-8: lengths, masks, the stray bytes and the long forms.
      {0x3027, 0, "\xC3\xA9", {0xE9, 0xFFFF}},
      {0x3027, 0, "\xE2\x80\x94", {0x2014, 0xFFFF}},
      {0x3027, 0, "\xF0\x9F\x98\x80" "a", {0xFFFD, 'a', 0xFFFF}},
      {0x3027, 0, "\xA9" "a", {0, 'a', 0xFFFF}},
      {0x3027, 0, "\xFE\xFF", {0, 0, 0xFFFF}},
      // A byte that is not a continuation ends the sequence and stays.
      {0x3027, 0, "\xE2\x80<b>", {0xFFFD, '<', 'b', '>', 0xFFFF}},
      {0x3027, 0, "\xC3", {0xFFFD, 0xFFFF}},
      {0x3027, 0, "\xEF\xBF\xBF", {0xFFFD, 0xFFFF}},  // 0xFFFF only ever means the end
      // The default set maps C1 bytes; single-byte code pages do not.
      {0x9000, 0, "\x93\x80\x9F\xA0", {0x201C, 0, 0x178, 0xA0, 0xFFFF}},
      {0x8015, 0, "\x93", {0x93, 0xFFFF}},
      {0x1000, 0, "\x93", {0x93, 0xFFFF}},
      // Double-byte sets: lead bytes pair with the next byte.
      {0x2005, 0, "\x82\xA0" "A", {0x82A0, 'A', 0xFFFF}},
      {0x2005, 0, "\xA0\xE0\x40", {0xA0, 0xE040, 0xFFFF}},
      {0x2006, 0, "\xA4\x40\xC7\xC9\x41", {0xA440, 0xC7, 0xC941, 0xFFFF}},
      {0x2008, 0, "\xB0\xA1\xAA", {0xB0A1, 0xAA, 0xFFFF}},
      {0x2009, 0, "\xB0\xA1\xC9\xCA\xA1", {0xB0A1, 0xC9, 0xCAA1, 0xFFFF}},
      {0x2005, 0, "\x82", {0x82FF, 0xFFFF}},  // a missing trail byte pairs as 0xFF
      {0x2007, 0, "\xB0\xA1", {0xB0, 0xA1, 0xFFFF}},
      // EUC-JP and JIS pairs become Shift_JIS codes.
      {0x2004, 0, "\xA4\xA2\x8E" "a", {0x82A0, 0x8E, 'a', 0xFFFF}},
      {0x4003, 0, "$\"", {0x82A0, 0xFFFF}},
      {0x4003, 0, "\x1B" "$\"", {0x1B, 0x82A0, 0xFFFF}},
      // UTF-16 units in both orders; half a unit at the end is the end.
      {0x1000, 0xFE, std::string("A\0\xFF\xFF\x01", 5), {0x41, 0xFFFD, 0xFFFF}},
      {0x1000, 0xFF, std::string("\xD8\x3D\xDE\x00", 4), {0xD83D, 0xDE00, 0xFFFF}},
      // SO, SI and ESC come through undecoded in every set.
      {0x3027, 0, "\x0E\x0F\x1B", {0x0E, 0x0F, 0x1B, 0xFFFF}},
  };
  for (const Case &c : cases) {
    ProcFixture f(c.bytes);
    f.SetCharset(c.charset, c.utf16);
    EXPECT_EQ(DecodeAll(f.proc), c.chars) << std::hex << c.charset << " " << c.bytes;
  }
}

TEST(Decode, EndOfInputIsStickyUntilCleared) {
  ProcFixture f("a");
  f.SetCharset(0x9000);
  EXPECT_EQ(DecodeChar(f.proc), 'a');
  EXPECT_EQ(DecodeChar(f.proc), 0xFFFF);
  EXPECT_EQ(f.proc->inputFlags, kInputEnd);
  const int reads = f.mem.reads;
  EXPECT_EQ(DecodeChar(f.proc), 0xFFFF);
  EXPECT_EQ(f.mem.reads, reads);  // not read again
}

TEST(Decode, JisToShiftJis) {
  EXPECT_EQ(JisToShiftJis(0x24, 0x22), 0x82A0);
  EXPECT_EQ(JisToShiftJis(0x30, 0x21), 0x889F);  // first kanji row
  EXPECT_EQ(JisToShiftJis(0x21, 0x60), 0x8180);  // odd row, trail above 0x5F
  EXPECT_EQ(JisToShiftJis(0x7E, 0x7E), 0xEFFC);
  EXPECT_EQ(JisToShiftJis(0x10, 0x22), 0x00A0);  // no lead byte outside the rows
}

TEST(Decode, PeekCharLooksAheadWithoutMoving) {
  ProcFixture f("\xC3\xA9z");
  f.SetCharset(0x3027);
  EXPECT_EQ(PeekChar(1, f.proc), 0xC3);  // raw bytes outside UTF-16
  EXPECT_EQ(PeekChar(3, f.proc), 'z');
  EXPECT_EQ(DecodeChar(f.proc), 0xE9);
  EXPECT_EQ(PeekChar(2, f.proc), 0xFFFF);  // the end comes first, and is marked
  EXPECT_EQ(f.proc->inputFlags, kInputEnd);
  EXPECT_EQ(PeekChar(1, f.proc), 0);
  f.proc->inputFlags = 0;
  EXPECT_EQ(DecodeChar(f.proc), 'z');

  ProcFixture g(std::string("A\0B", 3));
  g.SetCharset(0x1000, 0xFE);
  EXPECT_EQ(PeekChar(1, g.proc), 0x41);
  EXPECT_EQ(PeekChar(2, g.proc), 0xFFFF);  // half a unit
  g.proc->inputFlags = 0;
  EXPECT_EQ(DecodeChar(g.proc), 0x41);  // back exactly where it was
}

TEST(Decode, EscapeSequencesDesignateAndSwitch) {
  ProcFixture f("$B$\"(Bab$)Cx");
  f.SetCharset(0x9000);
  ListenForCharsets(f.proc);
  SwitchCodeSet(0x1B, f.proc);  // ESC $B
  EXPECT_EQ(f.proc->save.charset, 0x4003);
  EXPECT_EQ(f.proc->save.g1Set, 0x4003);
  EXPECT_EQ(DecodeChar(f.proc), 0x82A0);
  SwitchCodeSet(0x1B, f.proc);  // ESC (B
  EXPECT_EQ(f.proc->save.charset, 0x9000);
  EXPECT_EQ(DecodeChar(f.proc), 'a');
  EXPECT_EQ(DecodeChar(f.proc), 'b');
  SwitchCodeSet(0x1B, f.proc);  // ESC $)C designates only
  EXPECT_EQ(f.proc->save.charset, 0x9000);
  EXPECT_EQ(f.proc->save.g1Set, 0x2009);
  EXPECT_EQ(f.proc->save.paraFlags & kParaLineShift, kParaLineShift);
  EXPECT_EQ(DecodeChar(f.proc), 'x');
  EXPECT_EQ(g_announced, (std::vector<uint32_t>{0x13A40000u, 0x14B00000u}));
}

TEST(Decode, UnknownEscapeIsDroppedAndItsBytesReadOn) {
  for (const char *rest : {"zzzz", "$)", "$", ""}) {
    ProcFixture f(rest);
    f.SetCharset(0x9000);
    ListenForCharsets(f.proc);
    SwitchCodeSet(0x1B, f.proc);
    EXPECT_EQ(Tell(f.stream), 0u) << rest;
    EXPECT_EQ(f.proc->save.charset, 0x9000);
    EXPECT_TRUE(g_announced.empty());
    if (*rest) {
      EXPECT_EQ(DecodeChar(f.proc), uint8_t(rest[0]));
    }
  }
}

TEST(Decode, ShiftOutAndTheLineEndReturn) {
  ProcFixture f("$)C\xB0\xA1");
  f.SetCharset(0x9000);
  ListenForCharsets(f.proc);
  SwitchCodeSet(0x1B, f.proc);
  SwitchCodeSet(0x0E, f.proc);  // SO: to G1
  EXPECT_EQ(f.proc->save.charset, 0x2009);
  EXPECT_EQ(DecodeChar(f.proc), 0xB0A1);
  ReturnAfterCharacter(f.proc);  // no single shift pending
  EXPECT_EQ(f.proc->save.charset, 0x2009);
  ReturnAtLineEnd(f.proc);
  EXPECT_EQ(f.proc->save.charset, 0x9000);
  EXPECT_EQ(f.proc->save.paraFlags & kParaLineShift, 0);
  ReturnAtLineEnd(f.proc);  // once only
  EXPECT_EQ(g_announced, (std::vector<uint32_t>{0x13B50000u, 0x14B00000u}));
  EXPECT_EQ(f.proc->save.announcedCharset, 0x14B00000u);

  SwitchCodeSet(0x0F, f.proc);  // SI: to the base set, announced even so
  EXPECT_EQ(g_announced.size(), 3u);
}

TEST(Decode, SingleShiftLastsOneCharacter) {
  ProcFixture f("$*HN");
  f.SetCharset(0x3027);
  f.proc->baseCharset = 0x3027;
  ListenForCharsets(f.proc);
  SwitchCodeSet(0x1B, f.proc);  // ESC $*H: G2 = Big5
  EXPECT_EQ(f.proc->save.g2Set, 0x2006);
  SwitchCodeSet(0x1B, f.proc);  // ESC N: single shift to G2
  EXPECT_EQ(f.proc->save.charset, 0x2006);
  EXPECT_EQ(f.proc->save.paraFlags & (kParaSingleShift | kParaLineShift), kParaSingleShift);
  f.proc->save.paraFlags |= kParaLineShift;
  ReturnAfterCharacter(f.proc);
  EXPECT_EQ(f.proc->save.charset, 0x3027);
  EXPECT_EQ(f.proc->save.paraFlags & (kParaSingleShift | kParaLineShift), 0);
  EXPECT_EQ(g_announced, (std::vector<uint32_t>{0x13B60000u, 0x14B00000u}));

  // ESC O with no G3 designated switches nothing, but the shift is noted.
  ProcFixture g("O");
  g.SetCharset(0x9000);
  SwitchCodeSet(0x1B, g.proc);
  EXPECT_EQ(g.proc->save.charset, 0x9000);
  EXPECT_EQ(g.proc->save.paraFlags & kParaSingleShift, kParaSingleShift);
}

TEST(Decode, HostCharsetCodes) {
  const std::pair<uint16_t, uint32_t> codes[] = {
      {0x1000, 0x14B00000}, {0x3027, 0x14B00000}, {0x9000, 0x14B00000}, {0x9002, 0x14B00000},
      {0x2004, 0x13A40000}, {0x2005, 0x13A40000}, {0x4003, 0x13A40000}, {0x2006, 0x13B60000},
      {0x2008, 0x13A80000}, {0x2009, 0x13B50000}, {0x201E, 0x15510000}, {0x401B, 0x15510000},
      {0x401D, 0x0F0C0000}, {0x8001, 0x14E20100}, {0x800A, 0x14E30100}, {0x800B, 0x000A0101},
      {0x800C, 0x00080101}, {0x8014, 0x00080109}, {0x8015, 0x14E40100}, {0x801A, 0x14E90100},
      {0x801F, 0x80000100}, {0x8020, 0x80030100}, {0x8021, 0x80050100}, {0x8026, 0x800A0100},
      {0x8028, 0x136A0100}, {0x2007, 0x14B00000}, {0x0000, 0x14B00000}, {0x8027, 0x14B00000},
  };
  for (const auto &[set, host] : codes) EXPECT_EQ(HostCharsetCode(set), host) << std::hex << set;
}

TEST(Decode, SectionStartDoesNotAnnounce) {
  ProcFixture f("x", 0x456);
  ListenForCharsets(f.proc);
  SelectInitialCharset(f.proc);
  EXPECT_TRUE(g_announced.empty());
  AnnounceCharset(f.proc);
  EXPECT_EQ(g_announced, (std::vector<uint32_t>{0x13A40000u}));
  EXPECT_EQ(f.proc->save.announcedCharset, 0x13A40000u);
}

}  // namespace
}  // namespace hf
