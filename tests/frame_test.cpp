// The instance lifecycle, the output routine table bounds, the record arrays
// and the allocation layer's failure injection.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/alloc.h"
#include "frame/arrays.h"
#include "frame/proc.h"

namespace {

int32_t VW_CALL Marker() { return 7; }
VwRoutine MarkerRoutine() { return reinterpret_cast<VwRoutine>(&Marker); }
VwRoutine Empty() { return reinterpret_cast<VwRoutine>(&VwStreamReadRecord); }

struct ProcHolder {
  Proc *proc = VwAllocProc();
  ~ProcHolder() { VwFreeProc(proc); }
};

TEST(FrameTest, NewInstanceHasEverySlotEmpty) {
  ProcHolder h;
  ASSERT_NE(h.proc, nullptr);
  for (auto slot : h.proc->so) EXPECT_EQ(slot, Empty());
  EXPECT_EQ(h.proc->self, h.proc);
}

TEST(FrameTest, SetSoRtnBounds) {
  ProcHolder h;
  struct Case { int32_t slot; bool stored; } cases[] = {
      {0, false}, {122, false}, {-1, false}, {-121, false},
      {119, false}, {120, false}, {1, true}, {121, true}, {99, true},
  };
  for (const auto &c : cases) {
    Proc before;
    std::memcpy(&before, h.proc, sizeof(Proc));
    EXPECT_EQ(VwSetSoRtn(c.slot, MarkerRoutine(), h.proc), MarkerRoutine()) << c.slot;
    for (int s = 1; s <= VW_SO_SLOT_COUNT; ++s) {
      VwRoutine expected = (c.stored && s == c.slot) ? MarkerRoutine() : before.so[s - 1];
      EXPECT_EQ(h.proc->so[s - 1], expected) << "slot " << c.slot << " changed " << s;
    }
  }
  // A null routine installs the empty routine, and is what comes back.
  EXPECT_EQ(VwSetSoRtn(99, nullptr, h.proc), Empty());
  EXPECT_EQ(h.proc->so[98], Empty());
  EXPECT_EQ(VwSetSoRtn(0, nullptr, h.proc), Empty());
}

TEST(FrameTest, LocalUpResetsSlotsAndLocalDownGivesTheHostBack) {
  ProcHolder h;
  VwSetSoRtn(1, MarkerRoutine(), h.proc);
  HostStream host{};
  StreamRecord *stream = nullptr;
  EXPECT_EQ(VwLocalUp(&host, &stream, h.proc), h.proc);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(h.proc->so[0], Empty());
  HostStream *back = nullptr;
  EXPECT_EQ(VwLocalDown(stream, &back), &host);
  EXPECT_EQ(back, &host);
}

TEST(FrameTest, StreamOpenKeepsRoutinesAndUserValuesAndResetsTheRest) {
  ProcHolder h;
  VwSetSoRtn(5, MarkerRoutine(), h.proc);
  VwSetUser(0x11111111, 0x22222222, h.proc);
  h.proc->save.modeFlags = 0xFFFF;
  h.proc->inputFlags = 3;
  VwFileInfo info;
  std::memset(&info, 0xAB, sizeof info);
  EXPECT_EQ(VwStreamOpen(nullptr, 0x456, 0, &info, h.proc), 0);
  EXPECT_EQ(info.Code, 120u);
  EXPECT_EQ(info.Charset, 0x14B00000u);
  EXPECT_STREQ(info.Name, "Internet HTML");
  EXPECT_EQ(h.proc->so[4], MarkerRoutine());
  EXPECT_EQ(h.proc->user1, 0x11111111u);
  EXPECT_EQ(h.proc->user2, 0x22222222u);
  EXPECT_EQ(h.proc->save.modeFlags, 0u);
  EXPECT_EQ(h.proc->inputFlags, 0);
  EXPECT_EQ(h.proc->fileType, 0x456);
  EXPECT_EQ(h.proc->levelPool.elementSize, sizeof(hf::FormatLevel));
  EXPECT_EQ(h.proc->levelPool.step, 4);
  EXPECT_EQ(h.proc->fontNames.elementSize, 32u);
  EXPECT_EQ(h.proc->tableArray.step, 1);
  VwStreamClose(nullptr, h.proc);
}

TEST(FrameTest, SaveDataRoundTrip) {
  ProcHolder h;
  uint8_t out[552], in[552];
  for (int i = 0; i < 552; ++i) in[i] = uint8_t(i * 7);
  VwSetData(in, h.proc);
  VwGetData(out, h.proc);
  EXPECT_EQ(std::memcmp(in, out, 552), 0);
  EXPECT_EQ(std::memcmp(&h.proc->save, in, 552), 0);
}

TEST(FrameTest, RecordArrayGrowsInStepsAndFailsCleanly) {
  ProcHolder h;
  hf::RecordArray a;
  hf::InitArray(&a, 24, 4);
  EXPECT_EQ(hf::ArrayGet(&a, 0), nullptr);  // position 0 of an empty array
  for (uint16_t i = 0; i < 9; ++i) {
    uint16_t pos = 0xFFFF;
    auto *rec = static_cast<uint8_t *>(hf::ArrayAppend(h.proc, &a, &pos));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(pos, i);
    std::memset(rec, i, 24);
  }
  EXPECT_EQ(a.capacity, 12);
  EXPECT_EQ(a.count, 9);
  for (uint16_t i = 0; i < 9; ++i) EXPECT_EQ(static_cast<uint8_t *>(hf::ArrayGet(&a, i))[23], i);
  EXPECT_EQ(hf::ArrayGet(&a, 9), nullptr);

  // Fill to capacity, then make the growth fail: nothing about the array
  // changes and the out-of-memory mark is set.
  for (int i = 0; i < 3; ++i) ASSERT_NE(hf::ArrayAppend(h.proc, &a, nullptr), nullptr);
  hf::RecordArray before = a;
  hf::FailAllocationAt(1);
  EXPECT_EQ(hf::ArrayAppend(h.proc, &a, nullptr), nullptr);
  hf::FailAllocationAt(0);
  EXPECT_TRUE(h.proc->inputFlags & hf::kInputNoMemory);
  EXPECT_EQ(a.count, before.count);
  EXPECT_EQ(a.capacity, before.capacity);
  EXPECT_EQ(a.storage, before.storage);

  // The cached base follows the storage when the array moves.
  hf::ReleaseArrays(h.proc);
  h.proc->inputFlags = 0;
  ASSERT_NE(hf::ArrayAppend(h.proc, &a, nullptr), nullptr);
  EXPECT_EQ(hf::ArrayGet(&a, 0), a.storage);
  hf::FreeArray(&a);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.capacity, 0);
  EXPECT_EQ(a.storage, nullptr);
}

TEST(FrameTest, AllocationFailureIsReportedAndNothingLeaks) {
  int64_t live = hf::LiveBlocks();
  hf::FailAllocationAt(1);
  EXPECT_EQ(VwAllocProc(), nullptr);
  hf::FailAllocationAt(0);
  EXPECT_EQ(hf::LiveBlocks(), live);

  ProcHolder h;
  hf::FailAllocationAt(1);
  EXPECT_EQ(hf::ScratchAlloc(h.proc, hf::kScratchSize), nullptr);
  hf::FailAllocationAt(0);
  EXPECT_TRUE(h.proc->inputFlags & hf::kInputNoMemory);
  uint8_t *block = hf::ScratchAlloc(h.proc, hf::kScratchSize);
  ASSERT_NE(block, nullptr);
  for (size_t i = 0; i < hf::kScratchSize; ++i) ASSERT_EQ(block[i], 0);
  hf::ScratchFree(block);
}

// A grant is a request like any other: counted, failed where the chosen
// request fails, and holding no block either way.
TEST(FrameTest, GrantsAreCountedAndFailedAsAllocations) {
  ProcHolder h;
  const int64_t live = hf::LiveBlocks();
  uint64_t before = hf::AllocationCount();
  EXPECT_TRUE(hf::GrantScratch(h.proc));
  EXPECT_EQ(hf::AllocationCount() - before, 1u);
  EXPECT_FALSE(h.proc->inputFlags & hf::kInputNoMemory);

  // The second request from now fails: a block first, then the grant.
  hf::FailAllocationAt(2);
  void *block = hf::MemAlloc(16);
  EXPECT_NE(block, nullptr);
  EXPECT_FALSE(hf::GrantScratch(h.proc));
  EXPECT_TRUE(h.proc->inputFlags & hf::kInputNoMemory);
  EXPECT_TRUE(hf::MemGrant());  // only that one request
  hf::MemFree(block);

  // An exhausted layer refuses every grant until failures are turned off.
  hf::FailAllocationsFrom(1);
  EXPECT_FALSE(hf::MemGrant());
  EXPECT_FALSE(hf::MemGrant());
  hf::FailAllocationsFrom(0);
  EXPECT_TRUE(hf::MemGrant());
  EXPECT_EQ(hf::LiveBlocks(), live);
}

}  // namespace

namespace {
TEST(FrameTest, StreamEntryPointsRefuseANullStream) {
  uint32_t pos = 5;
  EXPECT_EQ(VwStreamTell(nullptr, &pos), -1);
  EXPECT_EQ(pos, 5u);
  EXPECT_EQ(VwStreamSeek(nullptr, &pos), -1);
}
// Persistent failure: the chosen request and every one after it fail, until
// failures are turned off; the bytes in use and their peak follow each block.
TEST(FrameTest, PersistentFailureAndByteCounts) {
  const int64_t bytes = hf::LiveBytes();
  hf::ResetPeakBytes();
  hf::FailAllocationsFrom(2);
  void *first = hf::MemAlloc(100);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(hf::MemAlloc(8), nullptr);
  EXPECT_EQ(hf::MemRealloc(first, 200), nullptr);
  EXPECT_EQ(hf::MemAlloc(8), nullptr);
  hf::FailAllocationsFrom(0);
  EXPECT_EQ(hf::LiveBytes(), bytes + 100);
  void *grown = hf::MemRealloc(first, 300);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(static_cast<unsigned char *>(grown)[99], 0);
  EXPECT_EQ(hf::LiveBytes(), bytes + 300);
  hf::MemFree(grown);
  EXPECT_EQ(hf::LiveBytes(), bytes);
  EXPECT_EQ(hf::PeakBytes(), bytes + 300);
  hf::FailAllocationAt(1);
  EXPECT_EQ(hf::MemAlloc(8), nullptr);
  void *after = hf::MemAlloc(8);  // a single failure is over once it happened
  EXPECT_NE(after, nullptr);
  hf::MemFree(after);
}

}  // namespace
