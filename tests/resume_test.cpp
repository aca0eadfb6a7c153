// Save and resume: every point where a read call ends with a stop, restored
// on the same instance, must give exactly the calls of the straight reading
// from there on; and the host's chunk size never changes the output.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "frame/proc.h"
#include "trace_util.h"

namespace hf {
namespace {

struct Document {
  const char *file;
  uint16_t fileType;
};

constexpr Document kDocuments[] = {
    {"preformatted.html", VW_FILETYPE_HTML},
    {"nested.html", VW_FILETYPE_HTML},
    {"references.html", VW_FILETYPE_HTML},
    {"references.html", VW_FILETYPE_HTML_CE},
    {"iso2022.html", VW_FILETYPE_HTML},
    {"sjis.html", VW_FILETYPE_HTML_SJIS},
};

std::string ReadDocument(const char *name) {
  std::ifstream in(std::string(HF_SOURCE_DIR) + "/tests/data/reader/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class ResumeTest : public ::testing::TestWithParam<Document> {};

TEST_P(ResumeTest, EveryStopPointResumesExactly) {
  const std::string doc = ReadDocument(GetParam().file);
  ASSERT_FALSE(doc.empty());
  for (uint32_t chunk : {uint32_t(VW_HOST_READ_COUNT), 1u, 7u}) {
    host::TraceOptions opts;
    opts.fileType = GetParam().fileType;
    opts.stopPara = true;
    opts.chunk = chunk;
    std::string out;
    EXPECT_EQ(host::CheckResume(&VwGetRtns, doc, opts, &out), host::kExitOk) << out;
    // The documents are made to stop several times.
    EXPECT_EQ(out.find("check-resume: 0 points"), std::string::npos) << out;
  }
}

TEST_P(ResumeTest, TheChunkSizeDoesNotChangeTheTrace) {
  const std::string doc = ReadDocument(GetParam().file);
  for (bool stop : {false, true}) {
    host::TraceOptions whole;
    whole.fileType = GetParam().fileType;
    whole.stopPara = stop;
    host::TraceOptions bytewise = whole;
    bytewise.chunk = 1;
    int status = -1;
    const std::string expected = Trace(doc, whole, &status);
    EXPECT_EQ(status, 0) << expected;
    EXPECT_EQ(Trace(doc, bytewise), expected);
  }
}

std::string Name(const ::testing::TestParamInfo<Document> &info) {
  std::string n = info.param.file;
  char type[16];
  std::snprintf(type, sizeof type, "_0x%x", unsigned(info.param.fileType));
  return n.substr(0, n.find('.')) + type;
}

INSTANTIATE_TEST_SUITE_P(Documents, ResumeTest, ::testing::ValuesIn(kDocuments), Name);

// A point saved inside pre resumes in literal mode: the saved mode bits come
// back and the re-sent formatting is that of pre.
TEST(Resume, APointInsidePreResumesInLiteralMode) {
  host::TraceOptions stop;
  stop.stopPara = true;
  const std::string trace = TraceBody("<pre>a\n  b</pre>", stop);
  const size_t second = trace.find("> VwStreamRead\n");
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(trace.find("SoValue 0x58 0x492 0x0 0x0\n", second), std::string::npos);
  EXPECT_NE(trace.find("SoEmitChar \"  b\"\n", second), std::string::npos);
  std::string out;
  EXPECT_EQ(host::CheckResume(&VwGetRtns, "<pre>a\n  b</pre>", stop, &out), host::kExitOk) << out;
  EXPECT_NE(out.find("1 point"), std::string::npos) << out;
}

}  // namespace
}  // namespace hf
