// Whole-pipeline robustness, driven through the stand-in host as a host
// engine would: every allocation of a whole reading made to fail in turn,
// hostile documents that must read to their end the same way whatever the
// chunk size and from every stop point, and a sample of real pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "frame/alloc.h"
#include "support/files.h"
#include "trace_util.h"

namespace hf {
namespace {

// The last two lines of every complete reading: the document break and the
// result of the read call that sent it.
constexpr std::string_view kDocumentEnd = "SoEmitBreak 0x2 0x0\n< 0x0\n";

using test::kFileTypes;

// A document of tests/data/pipeline, empty when it cannot be read.
std::string Data(const std::string &name) {
  return test::ReadFile(std::string(HF_SOURCE_DIR) + "/tests/data/pipeline/" + name).value_or("");
}

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

host::TraceOptions Options(uint16_t fileType, bool stopPara = false, uint32_t chunk = VW_HOST_READ_COUNT) {
  host::TraceOptions o;
  o.fileType = fileType;
  o.stopPara = stopPara;
  o.chunk = chunk;
  return o;
}

// The head and tail of a long trace, enough to see what went wrong.
std::string Excerpt(const std::string &trace) {
  if (trace.size() <= 3000) return trace;
  return trace.substr(0, 1500) + "\n[...]\n" + trace.substr(trace.size() - 1500);
}

// A complete reading: exit status 0 and the document break at the end.
void ExpectReadsToTheEnd(const std::string &doc, const host::TraceOptions &opts) {
  int status = -1;
  const std::string trace = Trace(doc, opts, &status);
  EXPECT_EQ(status, host::kExitOk) << Excerpt(trace);
  EXPECT_TRUE(EndsWith(trace, kDocumentEnd)) << Excerpt(trace);
}

// The trace does not depend on how the host stream hands out the bytes, and
// every paragraph stop resumes exactly.
void ExpectChunkFreeAndResumable(const std::string &doc, uint16_t fileType) {
  for (bool stop : {false, true}) {
    const std::string whole = Trace(doc, Options(fileType, stop));
    for (uint32_t chunk : {1u, 2u, 7u}) {
      EXPECT_EQ(Trace(doc, Options(fileType, stop, chunk)), whole)
          << "chunk " << chunk << (stop ? " with stops" : "");
    }
  }
  std::string out;
  EXPECT_EQ(host::CheckResume(&VwGetRtns, doc, Options(fileType, true), &out), host::kExitOk) << out;
}

// ---------------------------------------------------------------------------
// Allocation failures. The instance is the first allocation of a reading and
// its failure leaves the host without an instance (status 2). The stream
// record of VwLocalUp is the second; its failure comes back as a null stream,
// with which the host cannot go on (status 2, and the stream entry points
// refuse a null stream). Every
// later failure must reach the host as SoFail 0 while the reading still ends
// with the document break, and every block must be freed by the end.
constexpr uint64_t kInstanceAllocation = 1;
constexpr uint64_t kStreamAllocation = 2;

struct SweepCase {
  const char *file;
  uint16_t fileType;
  bool stopPara;  // one read call per paragraph: every call's buffers fail in turn
};

const SweepCase kSweep[] = {
    {"formatting.html", VW_FILETYPE_HTML, false}, {"formatting.html", VW_FILETYPE_HTML_SJIS, true},
    {"pre.html", VW_FILETYPE_HTML, true},         {"lists.html", VW_FILETYPE_HTML, true},
    {"references.html", VW_FILETYPE_HTML, false}, {"references.html", VW_FILETYPE_HTML_CE, true},
    {"longattr.html", VW_FILETYPE_HTML, false},   {"misnested.html", VW_FILETYPE_HTML, true},
    {"head.html", VW_FILETYPE_HTML, false},       {"head.html", VW_FILETYPE_HTML, true},
    {"tables.html", VW_FILETYPE_HTML, false},     {"tables.html", VW_FILETYPE_HTML, true},
};

class AllocationSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(AllocationSweep, EveryFailureIsReportedAndNothingLeaks) {
  const SweepCase &c = GetParam();
  const std::string doc = Data(c.file);
  ASSERT_FALSE(doc.empty());
  const host::TraceOptions opts = Options(c.fileType, c.stopPara);

  const int64_t live = LiveBlocks();
  const uint64_t before = AllocationCount();
  int status = -1;
  const std::string clean = Trace(doc, opts, &status);
  const uint64_t count = AllocationCount() - before;
  ASSERT_EQ(status, host::kExitOk) << Excerpt(clean);
  ASSERT_TRUE(EndsWith(clean, kDocumentEnd)) << Excerpt(clean);
  ASSERT_EQ(clean.find("\nSoFail "), std::string::npos) << Excerpt(clean);
  ASSERT_EQ(LiveBlocks(), live);
  // At least the instance, the stream record and one read call's two buffers.
  ASSERT_GE(count, 4u);

  // Failures are gathered per kind, so that one fault shows as one line.
  std::string leaked, unreported, unended;
  for (uint64_t i = 1; i <= count; ++i) {
    FailAllocationAt(i);
    const uint64_t start = AllocationCount();
    const std::string trace = Trace(doc, opts, &status);
    const uint64_t made = AllocationCount() - start;
    FailAllocationAt(0);

    const std::string at = " " + std::to_string(i);
    if (LiveBlocks() != live) leaked += at;
    // The readings are deterministic up to the failure, so it did happen.
    ASSERT_GE(made, i) << "allocation" << at;
    if (i == kInstanceAllocation || i == kStreamAllocation) {
      EXPECT_EQ(status, host::kExitUsage);
      EXPECT_NE(trace.find(i == kInstanceAllocation ? "VwAllocProc failed" : "VwLocalUp failed"),
                std::string::npos)
          << trace;
      continue;
    }
    ASSERT_EQ(status, host::kExitOk) << "allocation" << at << "\n" << Excerpt(trace);
    if (!EndsWith(trace, kDocumentEnd)) unended += at;
    if (trace.find("\nSoFail 0x0\n") == std::string::npos) unreported += at;
  }
  EXPECT_EQ(leaked, "") << "failed allocations after which blocks were left (of " << count << ")";
  EXPECT_EQ(unended, "") << "failed allocations after which the document did not end (of " << count << ")";
  EXPECT_EQ(unreported, "") << "failed allocations never reported by SoFail 0 (of " << count << ")";
}

std::string SweepName(const ::testing::TestParamInfo<SweepCase> &info) {
  std::string name = info.param.file;
  name = name.substr(0, name.find('.'));
  return name + "_" + std::to_string(info.param.fileType) + (info.param.stopPara ? "_stops" : "");
}

INSTANTIATE_TEST_SUITE_P(Pipeline, AllocationSweep, ::testing::ValuesIn(kSweep), SweepName);

// ---------------------------------------------------------------------------
// Hostile documents, made by size: `big` for the complete reading (with and
// without stops), `small` for the chunk comparison and the resume check,
// which reads the rest of the document again from every stop point.

std::string Repeat(std::string_view unit, size_t n) {
  std::string s;
  s.reserve(unit.size() * n);
  for (size_t i = 0; i < n; ++i) s.append(unit);
  return s;
}

// A fixed pseudo-random sequence, the same on every run.
struct Lcg {
  uint32_t state;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  uint32_t Below(uint32_t n) { return Next() % n; }
};

// Start and end tags drawn at random from tags that open, close and nest
// blocks, lists, tables, formatting, links and the literal and hidden modes,
// with attributes and text between them; n tags.
std::string RandomMisnesting(size_t n) {
  static const char *const kTags[] = {
      "b",     "i",  "u",    "p",    "ul",    "ol",  "li",         "dl",    "dt",      "dd",
      "table", "tr", "td",   "th",   "pre",   "a",   "font",       "h1",    "h3",      "div",
      "center", "caption", "blockquote", "menu", "dir", "title", "script", "style", "xmp",
      "listing", "select", "option", "form", "br",  "hr",   "img",   "tt",   "sup",  "address",
      "body",  "head", "html", "frameset", "noframes", "textarea", "strike", "em", "fig", "note"};
  static const char *const kAttrs[] = {
      "",           " align=center", " href=\"#x\"",      " name=n",  " size=+3",  " color=#ff0000",
      " face=Arial", " type=A",      " start=7",          " id=t",    " colspan=3", " rowspan=2",
      " width=50%", " border=1",     " value=4",          " src=x.gif"};
  static const char *const kText[] = {"text ", "&amp;", " ", "\n", "x", "&#x263a;", "\t", "&nbsp;&nbsp;"};
  Lcg rng{0x5eed1234u};
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    const char *tag = kTags[rng.Below(std::size(kTags))];
    if (rng.Below(3) == 0) {
      s += "</";
      s += tag;
      s += ">";
    } else {
      s += "<";
      s += tag;
      s += kAttrs[rng.Below(std::size(kAttrs))];
      s += ">";
    }
    s += kText[rng.Below(std::size(kText))];
  }
  return s;
}

struct Hostile {
  const char *name;
  std::string (*make)(size_t n);
  size_t big;
  size_t small;
};

const Hostile kHostile[] = {
    // Deep nesting, closed and unclosed.
    {"nested_b", [](size_t n) { return Repeat("<b>", n) + "x" + Repeat("</b>", n); }, 10000, 400},
    {"nested_b_text", [](size_t n) { return Repeat("<b>x", n); }, 10000, 400},
    {"nested_ul", [](size_t n) { return Repeat("<ul><li>x", n) + Repeat("</ul>", n); }, 10000, 150},
    {"nested_ol_unclosed", [](size_t n) { return Repeat("<ol start=9><li>x", n); }, 10000, 150},
    {"nested_dl", [](size_t n) { return Repeat("<dl><dt>t<dd>d", n); }, 10000, 120},
    {"nested_blockquote", [](size_t n) { return Repeat("<blockquote>q", n) + Repeat("</blockquote>", n); }, 10000,
     150},
    {"nested_font",
     [](size_t n) {
       std::string s;
       for (size_t i = 0; i < n; ++i)
         s += "<font size=+1 color=#" + std::to_string(100000 + i % 900000) + " face=F" + std::to_string(i % 64) +
              ">x";
       return s;
     },
     3000, 300},
    {"nested_pre_xmp", [](size_t n) { return Repeat("<pre><xmp><listing>a\n", n); }, 10000, 300},
    {"nested_a", [](size_t n) { return Repeat("<a href=x name=y>l", n) + Repeat("</a>", n); }, 10000, 300},
    {"nested_headings", [](size_t n) { return Repeat("<h1><h2><center><div align=right>h", n); }, 5000, 200},
    {"nested_table", [](size_t n) { return Repeat("<table><tr><td>c", n); }, 2000, 100},
    // Huge attribute values, quoted and not, on tags whose handlers read them.
    {"huge_href", [](size_t n) { return "<a href=\"" + std::string(n, 'h') + "\">link</a> after"; }, 1 << 20,
     5000},
    {"huge_unquoted", [](size_t n) { return "<p align=" + std::string(n, 'c') + ">para <b>b</b>"; }, 1 << 20, 5000},
    {"huge_face", [](size_t n) { return "<font face='" + std::string(n, 'F') + "'>f</font>x"; }, 1 << 20, 5000},
    {"huge_id", [](size_t n) { return "<p id=\"" + std::string(n, 'i') + "\">bookmark"; }, 1 << 20, 5000},
    {"huge_tag_name", [](size_t n) { return "<" + std::string(n, 'b') + " align=center>x"; }, 1 << 20, 5000},
    // Thousands of attributes, unknown and repeated known ones.
    {"many_unknown_attributes",
     [](size_t n) {
       std::string s = "<p";
       for (size_t i = 0; i < n; ++i) s += " a" + std::to_string(i) + "=v";
       return s + ">text";
     },
     20000, 500},
    {"many_known_attributes", [](size_t n) { return "<font" + Repeat(" size=7 color=red face=x", n) + ">text"; },
     20000, 500},
    {"many_ids", [](size_t n) { return Repeat("<b id=x>y</b>", n); }, 5000, 200},
    // Constructs cut off by the end of the input.
    {"unterminated_href", [](size_t n) { return "<a href=\"" + Repeat("never closed ", n); }, 20000, 200},
    {"unterminated_comment", [](size_t n) { return "<!-- " + Repeat("<p>x &amp; - -- ", n); }, 20000, 200},
    {"unterminated_doctype", [](size_t n) { return "<!DOCTYPE html [ " + Repeat("<!ENTITY a \"b\"> ", n); }, 20000,
     200},
    {"unterminated_reference", [](size_t n) { return Repeat("text &#x", n) + "&#x"; }, 20000, 200},
    {"unterminated_script", [](size_t n) { return "<script>" + Repeat("if (a < b) { x = '</scr' + 'ipt>'; }", n); },
     10000, 200},
    {"unterminated_title", [](size_t n) { return "<title>" + Repeat("t <b>", n); }, 10000, 200},
    // Runs of the characters that start markup.
    {"run_of_lt", [](size_t n) { return std::string(n, '<'); }, 200000, 2000},
    {"run_of_amp", [](size_t n) { return std::string(n, '&'); }, 200000, 2000},
    {"run_of_lt_bang", [](size_t n) { return Repeat("<!", n); }, 100000, 1000},
    {"run_of_open_comments", [](size_t n) { return Repeat("<!--", n); }, 50000, 500},
    {"run_of_open_quotes", [](size_t n) { return Repeat("<a href=\"", n); }, 20000, 200},
    {"run_of_open_tags", [](size_t n) { return Repeat("<a ", n); }, 50000, 500},
    {"run_of_numeric_starts", [](size_t n) { return Repeat("&#", n); }, 100000, 1000},
    {"run_of_entity_prefixes", [](size_t n) { return Repeat("&amp", n); }, 50000, 500},
    {"run_of_lt_slash", [](size_t n) { return Repeat("</", n); }, 100000, 1000},
    // NUL bytes and end tags with nothing open.
    {"nul_bytes", [](size_t n) { return std::string(n, '\0'); }, 100000, 2000},
    {"nul_in_markup", [](size_t n) { return Repeat(std::string_view("<b\0 id=\0>\0&\0;\0</b\0>", 19), n); }, 5000, 100},
    {"only_end_p", [](size_t n) { return Repeat("</p>", n); }, 20000, 500},
    {"only_end_tags", [](size_t n) { return Repeat("</li></ul></dl></dd></table></td></font></a></pre></title>", n); },
     5000, 100},
    {"random_misnesting", RandomMisnesting, 20000, 1500},
};

class HostileTest : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileTest, ReadsToTheEnd) {
  const std::string doc = GetParam().make(GetParam().big);
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "with stops" : "without stops");
    ExpectReadsToTheEnd(doc, Options(VW_FILETYPE_HTML, stop));
  }
}

TEST_P(HostileTest, ChunkSizeAndResumeChangeNothing) {
  ExpectChunkFreeAndResumable(GetParam().make(GetParam().small), VW_FILETYPE_HTML);
}

INSTANTIATE_TEST_SUITE_P(Pipeline, HostileTest, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<Hostile> &info) { return std::string(info.param.name); });

// Font names past the 255 that can be numbered get no number. Storing such a
// name again for every font tag that gives it would grow the table by one
// record per tag until it is full, and the full table ends the reading as
// out of memory; so repeating a face allocates nothing, whatever its place.
TEST(PipelineLimits, RepeatingAFontFaceAllocatesNothing) {
  std::string faces;
  for (int i = 0; i < 300; ++i) faces += "<font face=F" + std::to_string(i) + ">a</font>";
  for (const char *face : {"F3", "Z"}) {
    SCOPED_TRACE(face);
    const std::string tag = std::string("<font face=") + face + ">b</font>";
    uint64_t start = AllocationCount();
    Trace(faces + tag, Options(VW_FILETYPE_HTML));
    const uint64_t once = AllocationCount() - start;
    start = AllocationCount();
    const std::string trace = Trace(faces + Repeat(tag, 2000) + "<p>END", Options(VW_FILETYPE_HTML));
    const uint64_t repeated = AllocationCount() - start;
    EXPECT_EQ(repeated, once);
    EXPECT_NE(trace.find("SoEmitChar \"END\""), std::string::npos);
  }
}

// Small hostile documents kept as files, in every file type, where the
// decoders of the double-byte and shifting sets see the same bytes.
class HostileFile : public ::testing::TestWithParam<const char *> {};

TEST_P(HostileFile, EveryFileTypeReadsToTheEndAndResumes) {
  const std::string doc = Data(GetParam());
  ASSERT_FALSE(doc.empty());
  for (uint16_t type : kFileTypes) {
    SCOPED_TRACE("file type " + std::to_string(type));
    ExpectReadsToTheEnd(doc, Options(type));
    ExpectChunkFreeAndResumable(doc, type);
  }
}

INSTANTIATE_TEST_SUITE_P(Pipeline, HostileFile,
                         ::testing::Values("allbytes.bin", "misnested.html", "unterminated.html", "comment.html",
                                           "doctype.html", "numref.html", "nul.html"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

// The shortest documents: none, one byte of every value, and the starts of
// the byte-order marks and of multi-byte sequences, in every file type.
TEST(PipelineTiny, EmptyAndOneAndTwoByteDocuments) {
  using namespace std::string_literals;
  std::vector<std::string> docs = {""s,     "\xFF\xFE"s, "\xFE\xFF"s, "\xEF\xBB"s, "\xEF\xBB\xBF"s, "\x00<"s, "<\x00"s,
                                   "\x1B$"s, "\x1B("s,    "\x0E"s,     "\x8E"s,     "\x8F\xA1"s,    "\x81"s};
  for (int b = 0; b < 256; ++b) docs.push_back(std::string(1, char(b)));
  for (uint16_t type : kFileTypes) {
    for (const std::string &doc : docs) {
      SCOPED_TRACE("file type " + std::to_string(type) + ", document of " + std::to_string(doc.size()) +
                   " bytes starting " + (doc.empty() ? "-" : std::to_string(uint8_t(doc[0]))));
      int status = -1;
      const std::string trace = Trace(doc, Options(type), &status);
      ASSERT_EQ(status, host::kExitOk) << trace;
      ASSERT_TRUE(EndsWith(trace, kDocumentEnd)) << trace;
      ASSERT_EQ(Trace(doc, Options(type, false, 1)), trace);
    }
  }
  std::string out;
  for (const std::string &doc : docs)
    ASSERT_EQ(host::CheckResume(&VwGetRtns, doc, Options(VW_FILETYPE_HTML, true), &out), host::kExitOk) << out;
}

// ---------------------------------------------------------------------------
// Real pages: a fixed sample across the corpus folders (the first file and
// the middle one of each folder's sorted listing, and its largest), each read
// to the end. The resume check reads the rest again from every stop point,
// so it runs on the first bytes of each page, cut wherever they end.
constexpr uintmax_t kSampleLimit = 200 * 1024;
constexpr size_t kPerFolder = 2;
constexpr size_t kResumePrefix = 12 * 1024;

std::vector<std::filesystem::path> CorpusSample(const std::filesystem::path &root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::vector<fs::path>> folders;
  for (const auto &entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".html") continue;
    if (entry.file_size() > kSampleLimit) continue;
    const std::string folder = fs::relative(entry.path(), root).begin()->string();
    folders[folder].push_back(entry.path());
  }
  std::vector<fs::path> sample;
  for (auto &[folder, files] : folders) {
    std::sort(files.begin(), files.end());
    const size_t k = std::max<size_t>(1, files.size() / kPerFolder);
    for (size_t i = 0; i < files.size() && i / k < kPerFolder; i += k) sample.push_back(files[i]);
    const auto largest = std::max_element(files.begin(), files.end(), [](const fs::path &a, const fs::path &b) {
      return fs::file_size(a) < fs::file_size(b);
    });
    if (std::find(sample.begin(), sample.end(), *largest) == sample.end()) sample.push_back(*largest);
  }
  return sample;
}

TEST(PipelineCorpus, SampleReadsToTheEndAndResumes) {
  const std::filesystem::path root = std::filesystem::path(HF_CORPUS_DIR) / "realworld";
  if (!std::filesystem::is_directory(root)) GTEST_SKIP() << "no corpus at " << root;
  const auto sample = CorpusSample(root);
  ASSERT_GE(sample.size(), 10u);
  for (const auto &path : sample) {
    SCOPED_TRACE(path.string());
    const auto read = test::ReadFile(path);
    ASSERT_TRUE(read);
    const std::string &doc = *read;
    ExpectReadsToTheEnd(doc, Options(VW_FILETYPE_HTML));
    std::string out;
    EXPECT_EQ(host::CheckResume(&VwGetRtns, doc.substr(0, kResumePrefix), Options(VW_FILETYPE_HTML, true), &out),
              host::kExitOk)
        << out;
  }
}

}  // namespace
}  // namespace hf
