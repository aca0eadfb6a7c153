// The filter's own memory over real pages: the most bytes it holds at once
// (instance, stream buffer, scratch blocks, record arrays and their indexes)
// while reading each page with the counting host, the document's bytes held
// by the host not counted. Prints the pages that take the most, and for the
// pages without tables the worst peak at 1, 10 and 100 times their size
// (each page repeated), which must not grow with the size; and a document
// of 40,000 small tables.
//
//   hf_corpus_memory [--top N] [DIR]   (default: the shared corpus)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "count_host.h"
#include "frame/alloc.h"
#include "htmlfilter.h"
#include "render_driver.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

struct Page {
  std::string name;
  std::string bytes;
};

struct Reading {
  int64_t peak = 0;    // most bytes the filter held at once
  uint64_t rows = 0;   // row descriptions sent: the page has tables
  bool ended = false;
};

Reading Measure(const hf::host::FilterRoutines &f, const std::string &bytes) {
  Reading r;
  hf::ResetPeakBytes();
  const int64_t before = hf::LiveBytes();
  Proc *proc = f.allocProc();
  hf::host::CallCounts counts;
  std::string err;
  r.ended = hf::host::CountDocument(f, proc, bytes, VW_FILETYPE_HTML, VW_HOST_READ_COUNT, &counts, &err);
  f.freeProc(proc);
  r.peak = hf::PeakBytes() - before;
  r.rows = counts.slot[85];
  return r;
}

}  // namespace

int main(int argc, char **argv) {
  size_t top = 15;
  fs::path root = HF_BENCH_CORPUS;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--top") == 0 && i + 1 < argc)
      top = size_t(std::atoi(argv[++i]));
    else
      root = argv[i];
  }
  hf::host::FilterRoutines f;
  std::string err;
  if (!hf::host::LoadFilterRoutines(&VwGetRtns, &f, &err)) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 2;
  }
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto &e : fs::recursive_directory_iterator(root, ec))
    if (e.is_regular_file() && (e.path().extension() == ".html" || e.path().extension() == ".htm"))
      files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<Page> pages;
  for (const fs::path &p : files)
    pages.push_back({fs::relative(p, root).string(), hf::test::ReadFile(p).value_or("")});
  if (pages.empty()) {
    std::fprintf(stderr, "no pages under %s\n", root.c_str());
    return 2;
  }

  struct Row {
    size_t page;
    Reading r;
  };
  std::vector<Row> rows;
  for (size_t i = 0; i < pages.size(); ++i) rows.push_back({i, Measure(f, pages[i].bytes)});
  std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.r.peak > b.r.peak; });

  std::printf("%zu pages; the most the filter held at once, in bytes:\n", pages.size());
  std::printf("%12s %10s %7s  %s\n", "peak", "page size", "tables", "page");
  for (size_t i = 0; i < rows.size() && i < top; ++i) {
    const Page &p = pages[rows[i].page];
    std::printf("%12lld %10zu %7s  %s%s\n", (long long)rows[i].r.peak, p.bytes.size(), rows[i].r.rows ? "yes" : "no",
                p.name.c_str(), rows[i].r.ended ? "" : "  (did not end)");
  }

  // Pages without tables, each read at 1, 10 and 100 times its size.
  std::vector<size_t> plain;
  for (const Row &row : rows)
    if (row.r.rows == 0) plain.push_back(row.page);
  std::sort(plain.begin(), plain.end());
  std::printf("\n%zu pages without tables; worst peak over them, each page repeated:\n", plain.size());
  for (int times : {1, 10, 100}) {
    int64_t worst = 0;
    size_t worstPage = 0;
    bool allEnded = true;
    for (size_t i : plain) {
      std::string doc;
      doc.reserve(pages[i].bytes.size() * size_t(times));
      for (int k = 0; k < times; ++k) doc += pages[i].bytes;
      const Reading r = Measure(f, doc);
      allEnded = allEnded && r.ended;
      if (r.peak > worst) {
        worst = r.peak;
        worstPage = i;
      }
    }
    std::printf("%4dx %12lld  %s%s\n", times, (long long)worst, pages[worstPage].name.c_str(),
                allEnded ? "" : "  (some did not end)");
  }

  // Many small tables: the table records are the filter's to keep until
  // the stream is closed, so their size is what such a document costs.
  std::string tables;
  for (int i = 0; i < 40000; ++i) tables += "<table><tr><td>cell</td></tr></table>\n";
  const Reading r = Measure(f, tables);
  std::printf("\n40000 small tables (%zu bytes): %lld%s\n", tables.size(), (long long)r.peak,
              r.ended ? "" : "  (did not end)");
  return 0;
}
