// What any host can rely on when it installs no output routine at all: every
// slot stays the empty routine, and the whole document is read in one read
// call, without output and without a stop.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host_stream.h"
#include "htmlfilter.h"
#include "mem_stream.h"

namespace hf {
namespace {

TEST(HostContract, AHostWithoutRoutinesGetsTheWholeDocumentInOneReadCall) {
  std::string doc = "<title>t</title><h1>Head</h1><p>one<p>two<ul><li>a<li>b</ul><pre>x\ny\n</pre>";
  for (int i = 0; i < 200; ++i) doc += "<p>paragraph &amp; <b>more</b> text";
  host::MemoryStream host;
  host::InitMemoryStream(&host, doc, 100);
  Proc *proc = VwAllocProc();
  ASSERT_NE(proc, nullptr);
  StreamRecord *stream = nullptr;
  VwLocalUp(&host.routines, &stream, proc);
  ASSERT_NE(stream, nullptr);
  VwFileInfo info;
  EXPECT_EQ(VwStreamOpen(stream, VW_FILETYPE_HTML, 0, &info, proc), 0);
  EXPECT_EQ(VwStreamSection(stream, proc), 0);
  EXPECT_EQ(VwStreamRead(stream, proc), 0);
  uint32_t pos = 0;
  VwStreamTell(stream, &pos);
  EXPECT_GE(pos, doc.size());  // everything was read
  VwStreamClose(stream, proc);
  VwLocalDown(stream, nullptr);
  VwFreeProc(proc);
}

// A host may ask where the reading stands from inside an output routine:
// each character is sent with the stream just past its bytes, in running
// text, where blanks collapse, and in preformatted text alike.
StreamRecord *gTellStream = nullptr;
std::vector<std::pair<char, uint32_t>> gTold;

int32_t VW_CALL TellingEmitChar(uint32_t ch, uint32_t, uint32_t) {
  uint32_t pos = 0;
  VwStreamTell(gTellStream, &pos);
  gTold.emplace_back(char(ch), pos);
  return 0;
}

TEST(HostContract, AnOutputRoutineFindsTheStreamJustPastItsCharacter) {
  //                       0123456789012345678901234567
  const std::string doc = "ab  c<b>d</b>e<pre>f g</pre>";
  test::ProcFixture f(doc);
  VwSetSoRtn(SO_EMITCHAR, reinterpret_cast<VwRoutine>(&TellingEmitChar), f.proc);
  gTellStream = f.stream;
  gTold.clear();
  VwStreamSection(f.stream, f.proc);
  VwStreamRead(f.stream, f.proc);
  const std::vector<std::pair<char, uint32_t>> expected = {
      {'a', 1}, {'b', 2}, {' ', 3}, {'c', 5}, {'d', 9}, {'e', 14}, {'f', 20}, {' ', 21}, {'g', 22}};
  EXPECT_EQ(gTold, expected);
}

}  // namespace
}  // namespace hf
