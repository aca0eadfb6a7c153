// The whole filter over the real pages held in memory, read one after
// another on one instance with the counting host: the figure hosts compare.
// The pages come from the shared corpus (HF_CORPUS overrides its path); when
// it is missing, from bench/data.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "count_host.h"
#include "htmlfilter.h"
#include "render_driver.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> LoadPages() {
  const char *env = std::getenv("HF_CORPUS");
  fs::path root = env ? env : HF_BENCH_CORPUS;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) root = fs::path(HF_BENCH_DATA);
  std::vector<fs::path> files;
  for (const auto &e : fs::recursive_directory_iterator(root, ec))
    if (e.is_regular_file() && (e.path().extension() == ".html" || e.path().extension() == ".htm"))
      files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> pages;
  for (const fs::path &p : files) pages.push_back(hf::test::ReadFile(p).value_or(""));
  return pages;
}

void BM_Corpus(benchmark::State &state) {
  static const std::vector<std::string> pages = LoadPages();
  hf::host::FilterRoutines f;
  std::string err;
  if (!hf::host::LoadFilterRoutines(&VwGetRtns, &f, &err)) {
    state.SkipWithError(err.c_str());
    return;
  }
  Proc *proc = f.allocProc();
  size_t bytes = 0;
  for (const std::string &p : pages) bytes += p.size();
  hf::host::CallCounts counts;
  for (auto _ : state) {
    for (const std::string &p : pages) {
      if (!hf::host::CountDocument(f, proc, p, VW_FILETYPE_HTML, VW_HOST_READ_COUNT, &counts, &err)) {
        state.SkipWithError(err.c_str());
        break;
      }
    }
  }
  f.freeProc(proc);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["pages"] = double(pages.size());
  state.counters["calls/byte"] = double(counts.calls) / double(bytes) / double(state.iterations());
}
BENCHMARK(BM_Corpus)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
