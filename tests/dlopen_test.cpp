// Tests of the shared filter library as a host loads it: dlopen, VwGetRtns
// by dlsym, everything else through the routine table only; and the exact
// list of exported code symbols.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "host_stream.h"
#include "recorder.h"
#include "support/files.h"
#include "trace.h"

namespace hf::host {
namespace {

// The filter's exports, all of them: the names of src/frame/htmlfilter.def,
// the one list (an entry point is added there).
const char *const kExports[] = {
#include "hf_exports.inc"
};

// Routine table positions 0..14, by the name of the export each must be.
const char *const kPositionNames[15] = {
    "VwStreamOpen", "VwStreamSection", "VwStreamRead", "VwStreamTell", "VwStreamSeek",
    "VwGetInfo",    "VwGetData",       "VwSetData",    "VwLocalUp",    "VwLocalDown",
    "VwAllocProc",  "VwFreeProc",      "VwSetUser",    "VwSetSoRtn",   "VwStreamClose",
};

// The library is loaded once for the whole suite and shared through the static members, while each
// test gets its own copy of the routine table in `rtn`, filled for version 29.
class Loaded : public ::testing::Test {
 protected:
  // A failed load only leaves the pointers null here; SetUp turns that into a failure of each
  // test, with the loader's message.
  static void SetUpTestSuite() {
    handle = dlopen(HF_SHARED_LIB, RTLD_NOW | RTLD_LOCAL);
    if (handle) getRtns = reinterpret_cast<VwGetRtnsFn>(dlsym(handle, "VwGetRtns"));
  }
  static void TearDownTestSuite() {
    if (handle) dlclose(handle);
    handle = nullptr;
    getRtns = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(handle, nullptr) << dlerror();
    ASSERT_NE(getRtns, nullptr);
    VwRoutine t[VW_RTN_TABLE_SIZE] = {};
    // Only the first 15 positions must be non-null: 15 and 16 are null in every version tested
    // below.
    getRtns(t, 29);
    for (int i = 0; i < 15; ++i) ASSERT_NE(t[i], nullptr) << i;
    std::memcpy(rtn, t, sizeof rtn);
  }
  // The address a dlsym of `name` in the filter gives.
  static VwRoutine Export(const char *name) { return reinterpret_cast<VwRoutine>(dlsym(handle, name)); }
  // Nothing checks `Fn` against the position, so the caller must name the function type that
  // belongs to it.
  template <typename Fn>
  Fn At(int position) const {
    return reinterpret_cast<Fn>(rtn[position]);
  }

  static void *handle;
  static VwGetRtnsFn getRtns;
  VwRoutine rtn[VW_RTN_TABLE_SIZE];
};
void *Loaded::handle = nullptr;
VwGetRtnsFn Loaded::getRtns = nullptr;

// Compared but never called. It is not null, so a position left untouched can be told from one
// written as null.
const VwRoutine kSentinel = reinterpret_cast<VwRoutine>(uintptr_t(0x5EB7140A5EB7140Aull));

TEST_F(Loaded, RoutineTableFillsOnlyThePositionsOfTheVersion) {
  struct Case {
    uint16_t version;
    int written;  // positions 0..written-1 are written, the rest untouched
  };
  // A version between two steps gets the table of the lower step: 21 writes 19 positions like 19,
  // and 28 writes 22 like 22. Versions above 29 get the table of 29.
  const Case cases[] = {{18, 18}, {19, 19}, {21, 19}, {22, 22}, {28, 22}, {29, 33}, {0xFFFF, 33}};
  for (const Case &c : cases) {
    // The eight extra entries show a write past the end of the table.
    VwRoutine t[VW_RTN_TABLE_SIZE + 8];
    for (VwRoutine &r : t) r = kSentinel;
    ASSERT_EQ(getRtns(t, c.version), t);
    for (int i = 0; i < 15; ++i) {
      Dl_info info;
      ASSERT_NE(dladdr(reinterpret_cast<void *>(t[i]), &info), 0) << i;
      // The entry points are the library's own, not copies elsewhere in the process.
      EXPECT_EQ(t[i], Export(kPositionNames[i])) << c.version << " position " << i;
    }
    EXPECT_EQ(t[15], nullptr);
    EXPECT_EQ(t[16], nullptr);
    // Position 17 is a routine that does nothing and returns 0. Which of the three exports stands
    // there is left open, so the call below checks what it does.
    const VwRoutine empty = t[17];
    EXPECT_TRUE(empty == Export("VwStreamReadRecord") || empty == Export("VwGetSectionDataFunc") ||
                empty == Export("VwSetSectionDataFunc"))
        << c.version;
    EXPECT_EQ(reinterpret_cast<int32_t (*)()>(empty)(), 0);
    for (int i = 18; i < VW_RTN_TABLE_SIZE + 8; ++i) {
      VwRoutine want = kSentinel;
      // For version 21, position 18 is written and 19 onwards must still hold the sentinel. A
      // written position is null unless it is the one for VwDoSpecial.
      if (i < c.written) want = i == VW_RTN_DOSPECIAL ? Export("VwDoSpecial") : nullptr;
      EXPECT_EQ(t[i], want) << "version " << c.version << " position " << i;
    }
  }
}

TEST_F(Loaded, GetInfoWritesExactlyOneValue) {
  auto info = At<VwGetInfoFn>(VW_RTN_GETINFO);
  // The expected bytes are the values as they lie in memory, so the comparison covers width as
  // well as value.
  auto u16 = [](std::initializer_list<uint16_t> v) {
    return std::string(reinterpret_cast<const char *>(std::data(v)), 2 * v.size());
  };
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); };
  const std::string none;
  // Indexed by code. An empty string means the call returns 0 and writes nothing, which differs
  // from a zero value: code 10 returns 1 and writes two zero bytes. The explicit lengths of the
  // two texts count the terminating zero.
  const std::string expected[15] = {
      none,
      u16({552}),
      u16({3488}),
      u16({7456}),
      u16({400}),
      u16({440}),
      u16({16}),
      std::string(reinterpret_cast<const char *>(test::kFileTypes), sizeof test::kFileTypes),
      std::string("Feb  3 2007", 12),
      std::string("21:18:28", 9),
      u16({0}),
      u16({0}),
      u32(0x12345678),
      u32(0),
      none,
  };
  for (uint16_t code = 0; code <= 14; ++code) {
    char buf[64];
    std::memset(buf, 0xCD, sizeof buf);
    const std::string &want = expected[code];
    EXPECT_EQ(info(buf, code), want.empty() ? 0 : 1) << code;
    EXPECT_EQ(std::string(buf, want.size()), want) << code;
    // Every byte after the value must keep its fill; for a code without a value that is the whole
    // buffer.
    for (size_t i = want.size(); i < sizeof buf; ++i) ASSERT_EQ(uint8_t(buf[i]), 0xCD) << code << " byte " << i;
  }
}

// Follows the order a host keeps: instance, stream, routines and user values, open, close, then
// the stream taken down before the instance is freed.
TEST_F(Loaded, InstanceLifecycleThroughTheTable) {
  const std::string doc = "<p>x";
  MemoryStream host;
  InitMemoryStream(&host, doc, 2048);

  Proc *proc = At<VwAllocProcFn>(VW_RTN_ALLOCPROC)();
  ASSERT_NE(proc, nullptr);
  StreamRecord *stream = nullptr;
  EXPECT_EQ(At<VwLocalUpFn>(VW_RTN_LOCALUP)(&host.routines, &stream, proc), proc);
  ASSERT_NE(stream, nullptr);

  auto setSoRtn = At<VwSetSoRtnFn>(VW_RTN_SETSORTN);
  const VwRoutine mine = RecordingRoutine(SO_VALUE);
  const VwRoutine empty = Export("VwStreamReadRecord");
  // The result is the routine just passed, not the one it replaces, and slots 0 and -1 give it
  // too.
  for (int32_t slot : {0, 122, -1, 1, 99, 119, 120, 121}) EXPECT_EQ(setSoRtn(slot, mine, proc), mine) << slot;
  // A null routine is replaced by an empty one, so the slot stays callable.
  const VwRoutine nullInstalled = setSoRtn(1, nullptr, proc);
  EXPECT_TRUE(nullInstalled == empty || nullInstalled == Export("VwGetSectionDataFunc") ||
              nullInstalled == Export("VwSetSectionDataFunc"));
  At<VwSetUserFn>(VW_RTN_SETUSER)(kUser1, kUser2, proc);

  VwFileInfo info;
  // The fill ensures that the fields checked below were written by the open call.
  std::memset(&info, 0xCD, sizeof info);
  EXPECT_EQ(At<VwStreamOpenFn>(VW_RTN_STREAMOPEN)(stream, VW_FILETYPE_HTML_SJIS, 0, &info, proc), 0);
  EXPECT_EQ(info.Code, 120u);
  // Opening reports the default code even for this Shift_JIS file type; the set's own code,
  // 0x13A40000, is not given here.
  EXPECT_EQ(info.Charset, 0x14B00000u);
  EXPECT_STREQ(info.Name, "Internet HTML");
  uint32_t pos = 99;
  EXPECT_EQ(At<VwStreamTellFn>(VW_RTN_STREAMTELL)(stream, &pos), 0);
  EXPECT_EQ(pos, 0u);
  EXPECT_EQ(At<VwStreamCloseFn>(VW_RTN_STREAMCLOSE)(stream, proc), 0);

  HostStream *back = nullptr;
  EXPECT_EQ(At<VwLocalDownFn>(VW_RTN_LOCALDOWN)(stream, &back), &host.routines);
  EXPECT_EQ(back, &host.routines);
  At<VwFreeProcFn>(VW_RTN_FREEPROC)(proc);
}

// RunTrace gets the entry point found by dlsym, so the calls go to the loaded library. Only the
// opening lines are compared.
TEST_F(Loaded, TraceRunsThroughTheLoadedLibrary) {
  std::string out, err;
  TraceOptions o;
  o.fileType = 0x456;
  RunTrace(getRtns, "<p>x", o, &out, &err);
  const std::string head =
      "> VwStreamOpen 0x456\n"
      "< 0x0 info 0x78 0x14b00000 \"Internet HTML\"\n"
      "> VwStreamSection\n";
  EXPECT_EQ(out.substr(0, head.size()), head);
  EXPECT_EQ(err, "");
}

// Reads the symbol table of the library file with nm, so it needs no loaded handle and no fixture.
TEST(Exports, ExactlyTheEntryPoints) {
  FILE *nm = popen("nm -D --defined-only '" HF_SHARED_LIB "'", "r");
  ASSERT_NE(nm, nullptr);
  std::set<std::string> code;
  char line[512];
  while (std::fgets(line, sizeof line, nm)) {
    char type = 0;
    char name[400] = {};
    // The address is skipped and not counted, so 2 means that both type and name were read. The
    // width 399 leaves room for the terminating zero in `name`.
    if (std::sscanf(line, "%*s %c %399s", &type, name) != 2) continue;
    // Code symbols of every kind, weak and indirect ones included, so that
    // no stray inline function slips out.
    if (type == 'T' || type == 'W' || type == 'i') code.insert(name);
  }
  // Without this check a failing nm would look like a library with missing exports.
  ASSERT_EQ(pclose(nm), 0);
  // These two come from the toolchain's startup code and not from the export list.
  code.erase("_init");
  code.erase("_fini");
  const std::set<std::string> expected(std::begin(kExports), std::end(kExports));
  // Comparing whole sets reports a missing entry point as well as an extra one.
  EXPECT_EQ(code, expected);
}

}  // namespace
}  // namespace hf::host
