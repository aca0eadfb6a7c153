// Whole readings of documents with tables, through the exported entry points
// as a host drives them: the hostile shapes, each at three sizes, whose time
// must grow in proportion to their size (many rows with a paragraph end in
// every cell, every cell spanning 50 rows, many small tables in a row,
// cells of running text in a nested table, tables nested far deeper than
// the ten levels that are read as tables);
// and the real pages that hold tables against those that hold none, per
// byte.
//
// The pages come from the shared corpus (HF_CORPUS overrides its path).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "htmlfilter.h"
#include "mem_stream.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

bool g_ended = false;

int32_t VW_CALL Break(uint32_t type, uint32_t, uint32_t, uint32_t) {
  if (type == SO_BREAK_DOCUMENT) g_ended = true;
  return 0;
}

// One reading from section start to the document end; the number of read
// calls it took.
int ReadDocument(const std::string &doc) {
  hf::test::MemStream mem(doc);
  Proc *proc = VwAllocProc();
  StreamRecord *stream = nullptr;
  VwLocalUp(mem.host(), &stream, proc);
  VwSetSoRtn(SO_EMITBREAK, reinterpret_cast<VwRoutine>(&Break), proc);
  VwFileInfo info;
  VwStreamOpen(stream, VW_FILETYPE_HTML, 0, &info, proc);
  VwStreamSection(stream, proc);
  g_ended = false;
  int calls = 0;
  while (!g_ended) {
    VwStreamRead(stream, proc);
    ++calls;
  }
  VwStreamClose(stream, proc);
  VwLocalDown(stream, nullptr);
  VwFreeProc(proc);
  return calls;
}

void Read(benchmark::State &state, const std::string &doc) {
  int calls = 0;
  for (auto _ : state) calls = ReadDocument(doc);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
  state.counters["bytes"] = double(doc.size());
  state.counters["ns/byte"] =
      benchmark::Counter(double(doc.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["calls"] = calls;
}

// --- Hostile shapes ------------------------------------------------------------

// Rows of 20 cells, each closing a paragraph, so that every paragraph end
// looks ahead for text before the next table tag.
void BM_Rows(benchmark::State &state) {
  std::string doc = "<table border=1>";
  for (int64_t r = 0; r < state.range(0); ++r) {
    doc += "<tr>";
    for (int c = 0; c < 20; ++c) doc += "<td><p>cell " + std::to_string(c) + "</p>";
  }
  doc += "</table>";
  Read(state, doc);
}

// Every cell spans 50 rows.
void BM_Spans(benchmark::State &state) {
  std::string doc = "<table>";
  for (int64_t r = 0; r < state.range(0); ++r) {
    doc += "<tr>";
    for (int c = 0; c < 20; ++c) doc += "<td rowspan=50>x";
  }
  doc += "</table>";
  Read(state, doc);
}

// Small tables one after another.
void BM_ManyTables(benchmark::State &state) {
  std::string doc;
  for (int64_t t = 0; t < state.range(0); ++t) doc += "<table><tr><td>a<td>b</table>";
  Read(state, doc);
}

// Tables nested in each other, all but ten of them read as text of the
// tenth level's cell.
void BM_Nested(benchmark::State &state) {
  std::string doc;
  for (int64_t t = 0; t < state.range(0); ++t) doc += "<table><tr><td>text " + std::to_string(t) + " ";
  for (int64_t t = 0; t < state.range(0); ++t) doc += "</td></tr></table>";
  Read(state, doc);
}

// Cells of running text, a paragraph in each, in a table nested in another:
// the text is measured twice (in the outer and in the inner table's
// measuring) and passed over by the outer table's row descriptions, as on
// pages laid out with tables.
void BM_TextCells(benchmark::State &state) {
  std::string paragraph;
  for (int w = 0; w < 40; ++w) paragraph += w % 7 ? "words " : "longerwords, ";
  std::string doc = "<table><tr><td><table>";
  for (int64_t r = 0; r < state.range(0); ++r) {
    doc += "<tr>";
    for (int c = 0; c < 4; ++c) doc += "<td>" + paragraph;
  }
  doc += "</table></table>";
  Read(state, doc);
}

BENCHMARK(BM_Rows)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spans)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyTables)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextCells)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nested)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// --- Real pages --------------------------------------------------------------------

bool HoldsTable(const std::string &page) {
  std::string lower(page.size(), 0);
  std::transform(page.begin(), page.end(), lower.begin(), [](char c) { return char(std::tolower(uint8_t(c))); });
  return lower.find("<table") != std::string::npos;
}

struct Corpus {
  std::vector<std::string> withTables, withoutTables;
  size_t withBytes = 0, withoutBytes = 0;
};

const Corpus &CorpusOnce() {
  static const Corpus corpus = [] {
    Corpus c;
    const char *env = std::getenv("HF_CORPUS");
    const fs::path root = env ? env : HF_BENCH_CORPUS;
    std::error_code ec;
    std::vector<fs::path> files;
    if (fs::is_directory(root, ec))
      for (const auto &e : fs::recursive_directory_iterator(root, ec))
        if (e.is_regular_file() && e.path().extension() == ".html") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) std::fprintf(stderr, "corpus not found at %s\n", root.c_str());
    for (const fs::path &f : files) {
      std::string page = hf::test::ReadFile(f).value_or("");
      if (HoldsTable(page)) {
        c.withBytes += page.size();
        c.withTables.push_back(std::move(page));
      } else {
        c.withoutBytes += page.size();
        c.withoutTables.push_back(std::move(page));
      }
    }
    return c;
  }();
  return corpus;
}

void ReadPages(benchmark::State &state, const std::vector<std::string> &pages, size_t bytes) {
  if (pages.empty()) {
    state.SkipWithError("no pages");
    return;
  }
  for (auto _ : state)
    for (const std::string &page : pages) benchmark::DoNotOptimize(ReadDocument(page));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["pages"] = double(pages.size());
  state.counters["ns/byte"] =
      benchmark::Counter(double(bytes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PagesWithTables(benchmark::State &state) {
  ReadPages(state, CorpusOnce().withTables, CorpusOnce().withBytes);
}
void BM_PagesWithoutTables(benchmark::State &state) {
  ReadPages(state, CorpusOnce().withoutTables, CorpusOnce().withoutBytes);
}
BENCHMARK(BM_PagesWithTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagesWithoutTables)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
