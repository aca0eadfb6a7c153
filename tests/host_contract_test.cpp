// What any host can rely on when it installs no output routine at all: every
// slot stays the empty routine, and the whole document is read in one read
// call, without output and without a stop.
#include <gtest/gtest.h>

#include <string>

#include "host_stream.h"
#include "htmlfilter.h"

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

}  // namespace
}  // namespace hf
