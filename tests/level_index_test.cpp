// The level pool's index: levels found again keep their numbers however many
// there are, and an index that cannot be had leaves the pool searched from
// its first record, without any failure for the host to hear of.
#include <gtest/gtest.h>

#include <vector>

#include "frame/alloc.h"
#include "frame/proc.h"
#include "state/levels.h"
#include "trace_util.h"

namespace hf {
namespace {

struct OpenPool {
  Proc *proc = VwAllocProc();
  OpenPool() {
    VwFileInfo info;
    VwStreamOpen(nullptr, VW_FILETYPE_HTML, 0, &info, proc);
  }
  ~OpenPool() {
    VwStreamClose(nullptr, proc);
    VwFreeProc(proc);
  }
};

FormatLevel Coloured(uint32_t colour, uint8_t style) {
  FormatLevel l{};
  l.style = style;
  l.size = 24;
  l.colour = colour;
  return l;
}

void InternMany(Proc *proc, int count, bool failIndexAt64) {
  std::vector<int16_t> numbers;
  for (int i = 0; i < count; ++i) {
    if (failIndexAt64 && i == 63) FailAllocationAt(1);  // the first index block
    FormatLevel l = Coloured(uint32_t(i), 1);
    numbers.push_back(InternLevel(&l, proc));
    FailAllocationAt(0);
    ASSERT_EQ(numbers.back(), i);
  }
  // Found again by content, whatever the style number, under the same number.
  for (int i = count - 1; i >= 0; --i) {
    FormatLevel l = Coloured(uint32_t(i), 7);
    ASSERT_EQ(InternLevel(&l, proc), numbers[size_t(i)]) << i;
    ASSERT_EQ(LevelRecord(numbers[size_t(i)], proc)->style, 1);
  }
  EXPECT_EQ(proc->levelPool.count, count);
  EXPECT_EQ(proc->inputFlags & kInputNoMemory, 0);
}

TEST(LevelIndex, LevelsAreFoundAgainUnderTheirNumbers) {
  for (int count : {1, 63, 64, 65, 200, 3000}) {
    OpenPool pool;
    InternMany(pool.proc, count, false);
  }
}

TEST(LevelIndex, WithoutItsBlockThePoolIsSearchedFromTheStart) {
  OpenPool pool;
  InternMany(pool.proc, 300, true);
}

TEST(LevelIndex, ManyDistinctFormatsReadToTheEnd) {
  // Thousands of distinct colours, each a level of its own, then text that
  // must still arrive.
  std::string doc;
  for (int i = 0; i < 5000; ++i) {
    char tag[40];
    std::snprintf(tag, sizeof tag, "<font color=#%06x>x</font>", i);
    doc += tag;
  }
  doc += "<p>END";
  const std::string trace = Trace(doc);
  EXPECT_NE(trace.find("SoEmitChar \"END\"\nSoEmitBreak 0x2 0x0\n"), std::string::npos);
  EXPECT_EQ(trace.find("SoFail"), std::string::npos);
}

}  // namespace
}  // namespace hf
