// Save and resume: every point where a read call ends with a stop, restored
// on the same instance, must give exactly the calls of the straight reading
// from there on; and the host's chunk size never changes the output. Over
// documents of tests/data/ (the cases of tests/cases/ are resumed by their
// own runner).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frame/proc.h"
#include "support/files.h"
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

// A document of tests/data/FOLDER, empty when it cannot be read.
std::string Data(const char *folder, const char *name) {
  return test::ReadFile(std::string(HF_SOURCE_DIR) + "/tests/data/" + folder + "/" + name).value_or("");
}

class ResumeTest : public ::testing::TestWithParam<Document> {};

TEST_P(ResumeTest, EveryStopPointResumesExactly) {
  const std::string doc = Data("reader", GetParam().file);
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
  const std::string doc = Data("reader", GetParam().file);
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

// Mis-nested inline tags, unclosed lists and tag soup read again from every
// paragraph stop give the same output as the first reading.
TEST(Resume, MessyPagesResumeAtEveryParagraph) {
  host::TraceOptions stop;
  stop.stopPara = true;
  for (const char *name : {"misnested.html", "unclosed_lists.html", "soup.html", "docbook_excerpt.html",
                           "news_excerpt.html"}) {
    SCOPED_TRACE(name);
    const std::string doc = Data("tags", name);
    ASSERT_FALSE(doc.empty());
    std::string out;
    EXPECT_EQ(host::CheckResume(&VwGetRtns, doc, stop, &out), host::kExitOk) << out;
    int status = -1;
    Trace(doc, stop, &status);
    EXPECT_EQ(status, host::kExitOk);
  }
}

}  // namespace
}  // namespace hf
