// Allocation failure everywhere: five small documents that between them
// grow every record array (tables with spans and nesting and their cell
// maps, list levels, link and bookmark targets, many font names, many
// formatting levels) are read with every allocation of the reading failing
// in turn, once (the n-th request alone) and for good (every request from
// the n-th on, as when the heap is exhausted), with and without stops at
// paragraphs, rows and row descriptions.
//
// Whatever fails, the host must get a reading that ends with the document
// break; a failure that changes the reading is reported with SoFail 0 (one
// that changes nothing, such as a search index that could not grow, need
// not be); no table record goes missing because of it; under persistent
// failure the reading ends at the latest in the read call after the report;
// and no block stays allocated. Only the first two requests are different:
// the instance and the stream record, without which the host has nothing
// to read with.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "frame/alloc.h"
#include "trace_util.h"

namespace hf {
namespace {

constexpr uint64_t kInstanceAllocation = 1;
constexpr uint64_t kStreamAllocation = 2;

std::string Repeat(size_t n, std::string (*item)(size_t)) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += item(i);
  return s;
}

// Tables: two top-level tables, one with a caption, column and row spans, a
// table nested two deep in its cells and a cell list; a table after text in
// a list item; and a last one with a caption below it that the end of the
// document closes, so that the caption is replayed while the elements are
// closed.
std::string TablesDocument() {
  return "<p>Before<table border=1 width=80%><caption>Cap <b>tion</b></caption>"
         "<tr><th colspan=2>Head<td rowspan=2>R"
         "<tr><td>a<p>para<td><table border=1><tr><td>in<td>"
         "<table><tr><td rowspan=2>deep<td>x<tr><td>y</table></table>"
         "<tr><td colspan=3 align=right>wide</table>"
         "<ul><li>item<table><tr><td>one<td>two<tr><td colspan=2>three</table></ul>"
         "<table><tr><td>last</table>end"
         "<table><caption align=bottom>below <b>it</b></caption><tr><td>open";
}

// Lists: every kind, nested ten deep, with types, starts and values, and a
// definition list.
std::string ListsDocument() {
  static const char *const kOpen[] = {"ol type=A start=3", "ul type=square", "menu", "dir", "ol type=i"};
  static const char *const kClose[] = {"ol", "ul", "menu", "dir", "ol"};
  std::string s = "<p>Lists";
  for (int i = 0; i < 10; ++i)
    s += "<" + std::string(kOpen[i % 5]) + "><li>level " + std::to_string(i) + "<li value=9>v";
  for (int i = 9; i >= 0; --i) s += "</" + std::string(kClose[i % 5]) + ">";
  return s + "<dl><dt>term<dd>definition<dt>t2<dd>d2</dl>after";
}

// Links and bookmarks: addresses, named anchors, ids, an image with a link
// around it, a footnote, and the title and document properties.
std::string LinksDocument() {
  return "<html><head><title>The title</title><meta name=author content=\"Someone\">"
         "<meta name=keywords content=\"a, b\"></head><body>"
         "<p><a href=\"http://example.com/a\">first</a> <a name=here>named</a> "
         "<a href=\"#here\" name=both>both</a><span id=spot>id</span>"
         "<a href=\"doc.html\"><img src=\"logo.gif\" width=20 height=10 alt=\"Logo\"></a>"
         "<p id=para2>text<footnote>a note</footnote> <a href=\"mailto:x@y\">mail</a>"
         "<h2 id=h><a href=\"q.html\">in heading</a></h2></body></html>";
}

// Many fonts: forty distinct faces, each a record of the font-name table,
// four to a paragraph.
std::string FontsDocument() {
  return Repeat(40, [](size_t i) {
    return std::string(i % 4 == 0 ? "<p>" : "") + "<font face=\"Face" + std::to_string(i) + "\">f" +
           std::to_string(i) + "</font> ";
  });
}

// Many formatting levels: eighty distinct colours and sizes, nested and in
// turn, beyond the first block of the level index.
std::string LevelsDocument() {
  std::string s = "<p>" + Repeat(80, [](size_t i) {
                    char colour[8];
                    std::snprintf(colour, sizeof colour, "%06x", unsigned(i * 0x030507));
                    return "<font color=#" + std::string(colour) + " size=" + std::to_string(1 + i % 7) + ">c" +
                           (i % 3 == 0 ? "<b>b<i>i</i></b>" : "") + "</font>";
                  });
  return s + "<p><b><i><u><tt><sub>deep</sub></tt></u></i></b><pre>pre\n<b>bold</b>\n</pre>";
}

struct SweepCase {
  const char *name;
  std::string (*document)();
  const char *shows;  // a line of the clean reading that shows what the document is for
};

const SweepCase kDocuments[] = {
    {"Tables", &TablesDocument, "SoCellFormat"},
    {"Lists", &ListsDocument, "SoEmitChar \"level 9\""},
    {"Links", &LinksDocument, "SoRangeBegin 0x80020008"},
    {"Fonts", &FontsDocument, "SoFontRecord 0x1 \"Face39\""},
    {"Levels", &LevelsDocument, "SoTextColor 0x0 0x70503"},
};

enum class Failing { kOnce, kFromThenOn };

struct Reading {
  const SweepCase *doc;
  bool stops;  // the host stops at every paragraph, row and row description
};

host::TraceOptions Options(bool stops) {
  host::TraceOptions o;
  o.stopPara = o.stopRow = o.stopRowDesc = stops;
  return o;
}

std::string Excerpt(const std::string &trace) {
  if (trace.size() <= 3000) return trace;
  return trace.substr(0, 1000) + "\n[...]\n" + trace.substr(trace.size() - 2000);
}

// The caption of a table that the end of the document closes is replayed
// while the elements are closed, after the read call's report of earlier
// failures: when its buffer cannot be had, the caption is lost, and that is
// reported before the end of the document.
TEST(AllocFailure, ACaptionLostWhileClosingTheDocumentIsReported) {
  const std::string doc = "<table><caption align=bottom>Below</caption><tr><td>cell";
  const uint64_t before = AllocationCount();
  const std::string clean = Trace(doc);
  const uint64_t count = AllocationCount() - before;
  ASSERT_NE(clean.find("SoEmitChar \"Below\""), std::string::npos) << clean;
  // The replay's buffer is the reading's last allocation.
  FailAllocationAt(count);
  const std::string trace = Trace(doc);
  FailAllocationAt(0);
  EXPECT_EQ(trace.find("Below"), std::string::npos) << trace;
  EXPECT_NE(trace.find("\nSoFail 0x0\nSoEmitBreak 0x2 0x0\n< 0x0\n"), std::string::npos) << trace;
}

class AllocSweep : public ::testing::TestWithParam<Reading> {};

TEST_P(AllocSweep, EveryFailureEndsTheReadingReportedAndWithoutLeaks) {
  const Reading &r = GetParam();
  const std::string doc = r.doc->document();
  const host::TraceOptions opts = Options(r.stops);

  const int64_t live = LiveBlocks();
  const uint64_t before = AllocationCount();
  int status = -1;
  const std::string clean = Trace(doc, opts, &status);
  const uint64_t count = AllocationCount() - before;
  ASSERT_EQ(status, host::kExitOk) << Excerpt(clean);
  ASSERT_TRUE(clean.ends_with(kEnd)) << Excerpt(clean);
  ASSERT_EQ(Count(clean, "\nSoFail "), 0u) << Excerpt(clean);
  ASSERT_NE(clean.find(std::string("\n") + r.doc->shows), std::string::npos) << Excerpt(clean);
  ASSERT_EQ(LiveBlocks(), live);
  RecordProperty("allocations", std::to_string(count));
  if (r.stops) {
    ASSERT_GT(Count(clean, "> VwStreamRead\n"), 2u) << "the stops end read calls";
  }

  for (const Failing mode : {Failing::kOnce, Failing::kFromThenOn}) {
    const char *modeName = mode == Failing::kOnce ? "once" : "from then on";
    // Failures are gathered per kind, so that one fault shows as one line.
    std::string leaked, unended, unreported, missing, late;
    for (uint64_t n = 1; n <= count; ++n) {
      if (mode == Failing::kOnce) FailAllocationAt(n);
      else FailAllocationsFrom(n);
      const uint64_t start = AllocationCount();
      const std::string trace = Trace(doc, opts, &status);
      const uint64_t made = AllocationCount() - start;
      FailAllocationAt(0);

      const std::string at = " " + std::to_string(n);
      if (LiveBlocks() != live) leaked += at;
      // The readings are the same up to the failure, so it did happen.
      ASSERT_GE(made, n) << modeName << ", allocation" << at;
      if (n == kInstanceAllocation || n == kStreamAllocation) {
        EXPECT_EQ(status, host::kExitUsage) << modeName << at;
        EXPECT_NE(trace.find(n == kInstanceAllocation ? "VwAllocProc failed" : "VwLocalUp failed"),
                  std::string::npos)
            << trace;
        continue;
      }
      ASSERT_EQ(status, host::kExitOk) << modeName << ", allocation" << at << "\n" << Excerpt(trace);
      if (!trace.ends_with(kEnd)) unended += at;
      // A failure that changes nothing (an index that only speeds up a
      // search) need not be reported; any other is, by SoFail 0. A record
      // reported missing (SoFail 1) means the failure was not contained.
      const size_t reports = Count(trace, "\nSoFail 0x0\n");
      if (reports == 0 && trace != clean) unreported += at;
      if (Count(trace, "\nSoFail 0x1\n") != 0) missing += at;
      // Once memory has run out for good, the read call that meets it ends
      // the document, or, when the same token asked for a stop, the next
      // one does, since it cannot have its buffers.
      if (mode == Failing::kFromThenOn && reports != 0) {
        const size_t first = trace.find("\nSoFail 0x0\n");
        if (Count(trace.substr(first), "> VwStreamRead\n") > 1) late += at;
      }
    }
    EXPECT_EQ(leaked, "") << modeName << ": failed allocations after which blocks were left (of " << count << ")";
    EXPECT_EQ(unended, "") << modeName << ": failed allocations after which the document did not end (of "
                           << count << ")";
    EXPECT_EQ(unreported, "") << modeName << ": failed allocations that changed the reading without a SoFail 0 (of "
                              << count << ")";
    EXPECT_EQ(missing, "") << modeName << ": failed allocations after which a table record was missing (of "
                           << count << ")";
    EXPECT_EQ(late, "") << modeName << ": failed allocations after which the reading went on (of " << count << ")";
  }
}

const Reading kReadings[] = {
    {&kDocuments[0], false}, {&kDocuments[0], true}, {&kDocuments[1], false}, {&kDocuments[1], true},
    {&kDocuments[2], false}, {&kDocuments[2], true}, {&kDocuments[3], false}, {&kDocuments[3], true},
    {&kDocuments[4], false}, {&kDocuments[4], true},
};

std::string ReadingName(const ::testing::TestParamInfo<Reading> &info) {
  return std::string(info.param.doc->name) + (info.param.stops ? "_WithStops" : "_Straight");
}

INSTANTIATE_TEST_SUITE_P(Documents, AllocSweep, ::testing::ValuesIn(kReadings), ReadingName);

}  // namespace
}  // namespace hf
