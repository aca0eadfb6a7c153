// The buffered stream over the host stream: refills, positions, seeks inside
// and just past the buffer, peeking and stepping back, and host reads and
// seeks that fail.
#include <gtest/gtest.h>

#include <string>

#include "input/stream.h"
#include "mem_stream.h"

namespace hf {
namespace {

using test::ProcFixture;

// The byte at offset n is 'a' + n % 26, so a test can work out the expected byte from a position
// alone: offset 50 gives 24, which is 'y'.
std::string Bytes(size_t n) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = char('a' + i % 26);
  return s;
}

TEST(Stream, EmptyDocumentEndsAtOnceAndStaysEnded) {
  ProcFixture f("");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(GetByte(f.stream), kEndOfData);
  EXPECT_EQ(f.mem.reads, 3);  // every further take asks the host again
}

TEST(Stream, SecondBlockIsReadAfterTheFirstIsTaken) {
  ProcFixture f(Bytes(3000));
  for (int i = 0; i < 2048; ++i) ASSERT_EQ(GetByte(f.stream), 'a' + i % 26);
  // Taking the last buffered byte does not refill: the position is already 2048 while the host has
  // been read once. The second read waits for the next take.
  EXPECT_EQ(Tell(f.stream), 2048u);
  EXPECT_EQ(f.mem.reads, 1);
  EXPECT_EQ(GetByte(f.stream), 'a' + 2048 % 26);
  EXPECT_EQ(f.mem.reads, 2);
  EXPECT_EQ(Tell(f.stream), 2049u);
}

TEST(Stream, ShortHostReadsGiveTheSameBytesAndPositions) {
  const std::string doc = Bytes(100);
  ProcFixture f(doc, VW_FILETYPE_HTML, 7);
  for (size_t i = 0; i < doc.size(); ++i) {
    ASSERT_EQ(Tell(f.stream), i);
    ASSERT_EQ(GetByte(f.stream), uint8_t(doc[i]));
  }
  EXPECT_EQ(GetByte(f.stream), kEndOfData);
}

TEST(Stream, SeekInsideTheBufferLeavesTheHostAlone) {
  ProcFixture f(Bytes(100));
  GetByte(f.stream);
  // The counts are taken after the first GetByte, because that take fills the buffer and reads the
  // host itself.
  const int seeks = f.mem.seeks, reads = f.mem.reads;
  EXPECT_EQ(Seek(f.stream, 50, VW_SEEK_SET), 0);
  EXPECT_EQ(GetByte(f.stream), 'a' + 50 % 26);
  // The take at 50 moved the position to 51, so ten back is 41, still inside the buffer.
  EXPECT_EQ(Seek(f.stream, -10, VW_SEEK_CUR), 0);
  EXPECT_EQ(Tell(f.stream), 41u);
  EXPECT_EQ(f.mem.seeks, seeks);
  EXPECT_EQ(f.mem.reads, reads);
}

TEST(Stream, SeekOnePastTheBufferAsksTheHost) {
  ProcFixture f(Bytes(100));
  GetByte(f.stream);  // the buffer holds bytes 0..99
  const int seeks = f.mem.seeks;
  // Offset 100 is just past the last buffered byte, 99, and already counts as outside, so the host
  // is asked to seek.
  EXPECT_EQ(Seek(f.stream, 100, VW_SEEK_SET), 0);
  EXPECT_EQ(f.mem.seeks, seeks + 1);
  EXPECT_EQ(Tell(f.stream), 100u);
  EXPECT_EQ(GetByte(f.stream), kEndOfData);
  // And back into the data: read again from the host.
  EXPECT_EQ(Seek(f.stream, 3, VW_SEEK_SET), 0);
  EXPECT_EQ(GetByte(f.stream), 'd');
}

TEST(Stream, SeekFromTheEndTakesTheHostPosition) {
  ProcFixture f(Bytes(100));
  EXPECT_EQ(Seek(f.stream, -4, VW_SEEK_END), 0);
  EXPECT_EQ(Tell(f.stream), 96u);
  EXPECT_EQ(GetByte(f.stream), 'a' + 96 % 26);
}

TEST(Stream, PeekThenTakeGivesTheFirstByte) {
  ProcFixture f("xyz!");
  // The count is one-based and nothing is consumed: 3 looks at the third unread byte, and the next
  // take still gives 'x'.
  EXPECT_EQ(PeekByte(f.proc, 3), 'z');
  EXPECT_EQ(GetByte(f.stream), 'x');
  EXPECT_EQ(PeekByte(f.proc, 5), kEndOfData);  // the data ends first
  EXPECT_EQ(GetByte(f.stream), 'y');
  f.proc->inputFlags = kInputEnd;
  // With the end flag set a peek gives 0, not kEndOfData, even though "z!" is still unread.
  EXPECT_EQ(PeekByte(f.proc, 1), 0);
}

TEST(Stream, StepBackCountsUtf16UnitsAsTwoBytes) {
  ProcFixture f(Bytes(20));
  for (int i = 0; i < 10; ++i) GetByte(f.stream);
  StepBack(f.proc, 2);
  EXPECT_EQ(Tell(f.stream), 8u);
  // With a UTF-16 order set, two units are four bytes, so the position goes from 8 to 4.
  f.proc->utf16Order = 0xFE;
  StepBack(f.proc, 2);
  EXPECT_EQ(Tell(f.stream), 4u);
}

TEST(Stream, PositionsOfTheReadingPosition) {
  ProcFixture f("abc");
  GetByte(f.stream);
  EXPECT_EQ(TellPosition(f.proc), 1u);
  EXPECT_EQ(SeekPosition(f.proc, 2), 2u);
  EXPECT_EQ(GetByte(f.stream), 'c');
  // The all-ones position comes back unchanged and does not move the stream: the Tell below still
  // finds 3, just after 'c'.
  EXPECT_EQ(SeekPosition(f.proc, 0xFFFFFFFFu), 0xFFFFFFFFu);
  f.proc->inputFlags = kInputEnd;
  // The end flag hides the position from TellPosition only; VwStreamTell and VwStreamSeek go on
  // working on the stream.
  EXPECT_EQ(TellPosition(f.proc), 0xFFFFFFFFu);
  uint32_t pos = 0;
  EXPECT_EQ(VwStreamTell(f.stream, &pos), 0);
  EXPECT_EQ(pos, 3u);
  pos = 1;
  EXPECT_EQ(VwStreamSeek(f.stream, &pos), 0);
  EXPECT_EQ(GetByte(f.stream), 'b');
}

TEST(Stream, FailedHostReadIsTheEndOfTheData) {
  ProcFixture f("abc");
  f.mem.failReads = true;
  EXPECT_EQ(GetByte(f.stream), kEndOfData);
  f.mem.failReads = false;
  EXPECT_EQ(GetByte(f.stream), 'a');  // the next take reads the host again
}

TEST(Stream, FailedHostSeekLeavesAnEmptyBufferAtTheNewPosition) {
  ProcFixture f(Bytes(100));
  GetByte(f.stream);
  f.mem.failSeeks = true;
  EXPECT_EQ(Seek(f.stream, 500, VW_SEEK_SET), -1);
  EXPECT_EQ(Tell(f.stream), 500u);
  EXPECT_EQ(Seek(f.stream, 0, VW_SEEK_END), -1);
  uint32_t pos = 7;
  // Offset 7 was buffered before the first failed seek. The -1 shows that those bytes were dropped
  // and the host had to be asked.
  EXPECT_EQ(VwStreamSeek(f.stream, &pos), -1);
  f.mem.failSeeks = false;
  EXPECT_EQ(Seek(f.stream, 7, VW_SEEK_SET), 0);
  EXPECT_EQ(GetByte(f.stream), 'h');
}

TEST(Stream, RefillThatCannotRepositionTheHostReadsNothing) {
  // The host stands at 2048 after the first block; the buffer must not take
  // the bytes found there for those at 2500.
  ProcFixture f(Bytes(3000));
  GetByte(f.stream);
  f.mem.failSeeks = true;
  EXPECT_EQ(Seek(f.stream, 2500, VW_SEEK_SET), -1);
  EXPECT_EQ(GetByte(f.stream), kEndOfData);
  f.mem.failSeeks = false;
  // No new Seek is needed, as the take itself repositions the host. 2500 % 26 is 4, so 'e' is
  // expected; the byte at 2048 would be 'u'.
  EXPECT_EQ(GetByte(f.stream), 'a' + 2500 % 26);
  EXPECT_EQ(Tell(f.stream), 2501u);
}

}  // namespace
}  // namespace hf
