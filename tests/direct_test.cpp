// The direct parse interface as a component of the host uses it: parse
// records of its own, each with the instance that the stand-in filter-access
// library gives for it, read alternately, returned to saved points, refused
// when their position cannot be reached; the routine table VwDoSpecial
// fills; the fix-up of the host's words; and the known-target list read in
// the host's layout. (That the direct parse of every trace case gives the
// ordinary reading's calls is checked by the case runner.)
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "frame/alloc.h"
#include "host_stream.h"
#include "htmlfilter.h"
#include "printer.h"
#include "qrvfa.h"
#include "recorder.h"
#include "trace.h"
#include "trace_util.h"

namespace hf::host {
namespace {

// One parse record over one document, with a recording host of its own:
// every call of the record's routines is printed into `out`.
class Parse {
 public:
  explicit Parse(const std::string &doc, bool stopPara = false) : doc_(doc), printer_(&out, true) {
    VwGetRtns(table_, 29);
    InitMemoryStream(&host_, doc_, VW_HOST_READ_COUNT);
    record_ = std::make_unique<VwParseRecord>();
    std::memset(record_.get(), 0, sizeof *record_);
    for (int slot = 1; slot <= VW_SO_SLOT_COUNT; ++slot) record_->Routines[slot - 1] = RecordingRoutine(slot);
    rec_.printer = &printer_;
    rec_.stopPara = stopPara;
  }
  ~Parse() { FAReleaseFilterContext(record_->Context); }
  Parse(const Parse &) = delete;
  Parse &operator=(const Parse &) = delete;

  // An instance of its own, or the one of the record whose Context is
  // `shareWith`.
  bool Prepare(void *shareWith = nullptr) {
    const QrvfaContextSetup setup = {table_, &host_.routines, VW_FILETYPE_HTML, kUser1, kUser2, shareWith};
    return QrvfaPrepareContext(record_->Context, &setup) == 0;
  }
  int16_t Initialize() { return Call([&] { return IOInitializeHtml(0, record_.get()); }); }
  int16_t Next() { return Call([&] { return IOParseHtml(0, record_.get()); }); }
  void Destroy() {
    Call([&] {
      IODestroyHtml(0, record_.get());
      return 0;
    });
  }
  // Reads to the end; the number of IOParseHtml calls, or -1 past a cap.
  int ToEnd() {
    for (int n = 1; n < 10000; ++n)
      if (Next() == -1) return n;
    return -1;
  }
  uint32_t SavedPosition() const {
    uint32_t pos;
    std::memcpy(&pos, record_->Save, sizeof pos);
    return pos;
  }
  VwParseRecord &Record() { return *record_; }

  std::string out;

 private:
  template <typename F>
  int16_t Call(F f) {
    ScopedRecorder scope(&rec_);
    const int16_t r = int16_t(f());
    printer_.Flush();
    return r;
  }

  std::string doc_;
  VwRoutine table_[VW_RTN_TABLE_SIZE] = {};
  MemoryStream host_;
  std::unique_ptr<VwParseRecord> record_;
  Printer printer_;
  Recorder rec_;
};

// The output lines of a trace without the host's own lines.
std::string CallsOnly(const std::string &trace) {
  std::string calls;
  for (const std::string &line : Lines(trace))
    if (line.compare(0, 2, "> ") != 0 && line.compare(0, 2, "< ") != 0) calls += line + "\n";
  return calls;
}

TEST(Direct, DoSpecialGivesTheThreeRoutinesAtZeroOneAndFour) {
  VwRoutine sentinel = reinterpret_cast<VwRoutine>(&VwGetInfo);
  VwRoutine table[6];
  for (VwRoutine &r : table) r = sentinel;
  EXPECT_EQ(VwDoSpecial(0, table), table);
  EXPECT_EQ(table[VW_DIRECT_INITIALIZE], reinterpret_cast<VwRoutine>(&IOInitializeHtml));
  EXPECT_EQ(table[VW_DIRECT_PARSE], reinterpret_cast<VwRoutine>(&IOParseHtml));
  EXPECT_EQ(table[VW_DIRECT_DESTROY], reinterpret_cast<VwRoutine>(&IODestroyHtml));
  EXPECT_EQ(table[2], sentinel);
  EXPECT_EQ(table[3], sentinel);
  EXPECT_EQ(table[5], sentinel);
  EXPECT_EQ(VwDoSpecial(0, nullptr), nullptr);
}

// Each call loads its own record's save record, so two records read in
// turns, a paragraph at a time, each give what they give read alone, also
// when the host gives both the same instance.
void ReadAlternately(bool shareInstance) {
  const std::string docA = "<p>a1<b>bold<p>a2</b><ol><li>x<li>y</ol><p>a3";
  const std::string docB = "<pre>b1\nb2\n</pre><a href=l>link<p>b3</a>";
  Parse a(docA, true), b(docB, true);
  ASSERT_TRUE(a.Prepare() && b.Prepare(shareInstance ? a.Record().Context : nullptr));
  EXPECT_EQ(a.Initialize(), 1);
  EXPECT_EQ(b.Initialize(), 1);
  int callsA = 0, callsB = 0;
  bool endA = false, endB = false;
  for (int turn = 0; turn < 200 && !(endA && endB); ++turn) {
    if (!endA) endA = (++callsA, a.Next() == -1);
    if (!endB) endB = (++callsB, b.Next() == -1);
  }
  ASSERT_TRUE(endA && endB);
  a.Destroy();
  b.Destroy();

  TraceOptions alone;
  alone.direct = true;
  alone.stopPara = true;
  for (const auto &[doc, parse, calls] : {std::tuple{docA, &a, callsA}, std::tuple{docB, &b, callsB}}) {
    const std::string trace = Trace(doc, alone);
    EXPECT_EQ(parse->out, CallsOnly(trace)) << doc;
    size_t reads = 0;
    for (const std::string &line : Lines(trace)) reads += line == "> IOParseHtml";
    EXPECT_EQ(size_t(calls), reads) << doc;
    EXPECT_GT(calls, 2) << "each document takes several read calls";
  }
}

TEST(Direct, TwoRecordsReadAlternatelyKeepTheirOwnStates) { ReadAlternately(false); }

TEST(Direct, TwoRecordsOnOneInstanceKeepTheirOwnStates) { ReadAlternately(true); }

TEST(Direct, AnUnreachablePositionEndsTheParseWithoutReading) {
  const std::string doc = "<p>one<p>two";
  Parse p(doc, true);
  ASSERT_TRUE(p.Prepare());
  ASSERT_EQ(p.Initialize(), 1);
  const size_t afterInit = p.out.size();
  uint32_t beyond = uint32_t(doc.size()) + 100;
  std::memcpy(p.Record().Save, &beyond, sizeof beyond);
  EXPECT_EQ(p.Next(), -1);
  EXPECT_EQ(p.out.size(), afterInit) << p.out.substr(afterInit);

  // Back at the start the document reads; once it has ended, the saved
  // position is the end mark, which no stream reaches.
  uint32_t start = 0;
  std::memcpy(p.Record().Save, &start, sizeof start);
  EXPECT_GT(p.ToEnd(), 1);
  EXPECT_EQ(p.SavedPosition(), 0xFFFFFFFFu);
  const size_t atEnd = p.out.size();
  EXPECT_EQ(p.Next(), -1);
  EXPECT_EQ(p.out.size(), atEnd);
  p.Destroy();
}

// A parse that cannot have the read call's buffers ends: the caller's loop
// until -1 stops even while memory stays short.
TEST(Direct, AParseWithoutMemoryEnds) {
  const int64_t live = LiveBlocks();
  Parse p("<b>one<p>two", true);
  ASSERT_TRUE(p.Prepare());
  ASSERT_EQ(p.Initialize(), 1);
  ASSERT_EQ(p.Next(), 1);  // stops at the paragraph after "one", inside b
  const size_t from = p.out.size();
  FailAllocationsFrom(1);
  EXPECT_EQ(p.Next(), -1);
  FailAllocationsFrom(0);
  // The bold element is closed; no end-of-document break in direct use,
  // the result -1 says it.
  EXPECT_EQ(CallsOnly(p.out.substr(from)), "SoFail 0x0\nSoValue 0x8 0x2 0x0 0x0\n");
  p.Destroy();
  FAReleaseFilterContext(p.Record().Context);
  EXPECT_EQ(LiveBlocks(), live);
}

// The caller keeps copies of the record's first 552 bytes to return to
// earlier points, as a host does with VwGetData.
TEST(Direct, ASavedPointOfTheRecordReadsAgainTheSame) {
  Parse p("<p>a<b>b<p>c</b><pre>d\ne</pre>f", true);
  ASSERT_TRUE(p.Prepare());
  ASSERT_EQ(p.Initialize(), 1);
  ASSERT_EQ(p.Next(), 1);
  uint8_t saved[VW_SAVEDATA_SIZE];
  std::memcpy(saved, p.Record().Save, sizeof saved);
  const size_t from = p.out.size();
  ASSERT_GT(p.ToEnd(), 1);
  const std::string rest = p.out.substr(from);
  std::memcpy(p.Record().Save, saved, sizeof saved);
  const size_t again = p.out.size();
  ASSERT_GT(p.ToEnd(), 1);
  EXPECT_EQ(p.out.substr(again), rest);
  p.Destroy();
}

TEST(Direct, TheHostWordsAreFixedUpOnlyWhenTheFirstIsZero) {
  Parse zero("a");
  ASSERT_TRUE(zero.Prepare());
  zero.Record().HostB = 5;
  zero.Record().HostDefault = 7;
  ASSERT_EQ(zero.Initialize(), 1);
  EXPECT_EQ(zero.Record().HostA, 7u);
  EXPECT_EQ(zero.Record().HostB, 7u);
  zero.Destroy();

  Parse set("a");
  ASSERT_TRUE(set.Prepare());
  set.Record().HostA = 3;
  set.Record().HostB = 5;
  set.Record().HostDefault = 7;
  ASSERT_EQ(set.Initialize(), 1);
  EXPECT_EQ(set.Record().HostA, 3u);
  EXPECT_EQ(set.Record().HostB, 5u);
  set.Destroy();
}

// A record the filter-access library gives no instance for, or no record,
// is refused without a crash: no section, no reading (-1, the end), and
// nothing to close.
TEST(Direct, WithoutAnInstanceNothingIsRead) {
  Parse p("<p>text");
  EXPECT_EQ(p.Initialize(), 0);
  EXPECT_EQ(p.Next(), -1);
  p.Destroy();
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(IOInitializeHtml(0, nullptr), 0);
  EXPECT_EQ(IOParseHtml(0, nullptr), -1);
  IODestroyHtml(0, nullptr);
}

// When the library could not make the instance at IOInitializeHtml (memory
// short) but makes one at the next call, that instance has had no section
// start: the parse ends at once instead of reading it as an ordinary
// instance, which would send the end-of-document break and never return -1.
TEST(Direct, AParseWhoseInitializeHadNoInstanceEnds) {
  Parse p("<p>text");
  ASSERT_TRUE(p.Prepare());
  const int64_t live = LiveBlocks();
  FailAllocationAt(1);  // the instance
  EXPECT_EQ(p.Initialize(), 0);
  FailAllocationAt(0);
  EXPECT_EQ(p.Next(), -1);
  EXPECT_EQ(p.Next(), -1);
  p.Destroy();
  EXPECT_EQ(p.out, "");
  FAReleaseFilterContext(p.Record().Context);
  EXPECT_EQ(LiveBlocks(), live);
}

// Every output goes through the installed routine, so a slot the caller
// left empty must still be callable.
TEST(Direct, EmptySlotsOfTheRecordGetTheEmptyRoutine) {
  Parse p("<h1 id=x>T</h1><a href=y>l</a><img src=z><p>more");
  ASSERT_TRUE(p.Prepare());
  for (VwRoutine &r : p.Record().Routines) r = nullptr;
  EXPECT_EQ(p.Initialize(), 1);
  EXPECT_EQ(p.ToEnd(), 1);  // the empty routine never asks for a stop
  p.Destroy();
  EXPECT_EQ(p.out, "");
}

// The list as the host lays it out: the number of entries is the difference
// of the two counts whichever is larger, entries lie EntrySize bytes apart
// (not necessarily aligned), and a list whose entries are smaller than an
// entry is not read.
TEST(Direct, TheKnownTargetListIsReadInTheHostsLayout) {
  const char *names[] = {"one.png", "two.png", "three.png"};
  const uint32_t stride = sizeof(VwKnownTarget) + 3;
  std::vector<uint8_t> storage(1 + 3 * stride);
  for (int i = 0; i < 3; ++i) {
    VwKnownTarget e;
    std::memset(&e, 0, sizeof e);
    e.Second = names[i];
    e.Target = 0x7000 + uint32_t(i);
    std::memcpy(storage.data() + 1 + i * stride, &e, sizeof e);
  }
  VwKnownTargetList list;
  std::memset(&list, 0, sizeof list);
  list.EntrySize = stride;
  list.CountA = 12;
  list.CountB = 10;  // two entries: "three.png" is not in the list
  list.Entries = reinterpret_cast<const VwKnownTarget *>(storage.data() + 1);

  auto targets = [&](const VwKnownTargetList *l) {
    Parse p("<img src=two.png><img src=three.png>");
    EXPECT_TRUE(p.Prepare());
    p.Record().KnownTargets = l;
    EXPECT_EQ(p.Initialize(), 1);
    p.ToEnd();
    p.Destroy();
    std::vector<std::string> found;
    for (const std::string &line : Lines(p.out)) {
      if (line.compare(0, 10, "SoGraphic ") != 0) continue;
      // The target is the 34th field.
      std::string fields = line.substr(11);
      for (int i = 0; i < 33; ++i) fields = fields.substr(fields.find(' ') + 1);
      found.push_back(fields.substr(0, fields.find(' ')));
    }
    return found;
  };
  EXPECT_EQ(targets(&list), (std::vector<std::string>{"0x7001", "0x1001"}));
  list.CountA = 10;
  list.CountB = 13;
  EXPECT_EQ(targets(&list), (std::vector<std::string>{"0x7001", "0x7002"}));
  list.EntrySize = sizeof(VwKnownTarget) - 1;
  EXPECT_EQ(targets(&list), (std::vector<std::string>{"0x1001", "0x1002"}));
  EXPECT_EQ(targets(nullptr), (std::vector<std::string>{"0x1001", "0x1002"}));
}

// The stand-in filter-access library: nothing for a record it was not told
// of, one instance per prepared record (its stream in the record), the same
// one on every later call, and none once released.
TEST(Direct, TheLibraryGivesOneInstancePerRecordAndForgetsReleasedOnes) {
  std::string doc = "a";
  MemoryStream host;
  InitMemoryStream(&host, doc, VW_HOST_READ_COUNT);
  VwRoutine table[VW_RTN_TABLE_SIZE] = {};
  VwGetRtns(table, 29);
  auto record = std::make_unique<VwParseRecord>();
  std::memset(record.get(), 0, sizeof *record);
  const QrvfaContextSetup setup = {table, &host.routines, VW_FILETYPE_HTML, kUser1, kUser2, nullptr};
  EXPECT_EQ(FASwitchFilterContext(record->Context, record->Routines), nullptr);
  ASSERT_EQ(QrvfaPrepareContext(record->Context, &setup), 0);
  EXPECT_EQ(QrvfaPrepareContext(record->Context, &setup), -1);
  Proc *first = FASwitchFilterContext(record->Context, record->Routines);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(record->Stream, nullptr);
  EXPECT_EQ(FASwitchFilterContext(record->Context, record->Routines), first);
  VwStreamClose(record->Stream, first);
  FAReleaseFilterContext(record->Context);
  EXPECT_EQ(FASwitchFilterContext(record->Context, record->Routines), nullptr);
  EXPECT_EQ(QrvfaPrepareContext(nullptr, &setup), -1);
  QrvfaContextSetup sharing = setup;
  sharing.ShareWith = record->Context;  // no longer prepared
  EXPECT_EQ(QrvfaPrepareContext(record->Context + 1, &sharing), -1);
}

}  // namespace
}  // namespace hf::host
