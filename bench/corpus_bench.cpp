// The whole filter over the real pages held in memory, read one after
// another on one instance with the counting host: the figure hosts compare.
// Beside it, each row of peers.h over the same pages: the other parsers a
// host could pick (those this build found) and the two reference rows. The
// pages come from the shared corpus (HF_CORPUS overrides its path); when it
// is missing, from bench/data. hf_peers prints the same rows as one table of
// ratios, interleaved; here each is a Google Benchmark of its own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "count_host.h"
#include "frame/alloc.h"
#include "htmlfilter.h"
#include "peers.h"
#include "render_driver.h"

namespace {

const std::vector<std::string> &Pages() {
  static const std::vector<std::string> pages = hf::bench::LoadPages(hf::bench::PagesFolder(""));
  return pages;
}

uint64_t Bytes(const std::vector<std::string> &pages) {
  uint64_t bytes = 0;
  for (const std::string &p : pages) bytes += p.size();
  return bytes;
}

void BM_Corpus(benchmark::State &state) {
  const std::vector<std::string> &pages = Pages();
  hf::host::FilterRoutines f;
  std::string err;
  if (!hf::host::LoadFilterRoutines(&VwGetRtns, &f, &err)) {
    state.SkipWithError(err.c_str());
    return;
  }
  Proc *proc = f.allocProc();
  const uint64_t bytes = Bytes(pages);

  // Untimed: the most the allocation layer holds while a page is read,
  // beyond what was live when its reading began, and that against the page.
  int64_t peak = 0;
  double peakOverSize = 0;
  for (const std::string &p : pages) {
    hf::host::CallCounts counts;
    const int64_t live = hf::LiveBytes();
    hf::ResetPeakBytes();
    if (!hf::host::CountDocument(f, proc, p, VW_FILETYPE_HTML, VW_HOST_READ_COUNT, &counts, &err)) {
      state.SkipWithError(err.c_str());
      f.freeProc(proc);
      return;
    }
    const int64_t used = hf::PeakBytes() - live;
    peak = std::max(peak, used);
    if (!p.empty()) peakOverSize = std::max(peakOverSize, double(used) / double(p.size()));
  }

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
  // bytes_per_second counts in 2^20 bytes; this one in 10^6, as hf_peers.
  state.counters["MB/s"] = benchmark::Counter(double(state.iterations()) * double(bytes) / 1e6,
                                              benchmark::Counter::kIsRate);
  state.counters["pages"] = double(pages.size());
  state.counters["calls/byte"] = double(counts.calls) / double(bytes) / double(state.iterations());
  state.counters["peak_heap"] = double(peak);
  state.counters["peak/size"] = peakOverSize;
}
BENCHMARK(BM_Corpus)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A row of peers.h over all the pages (its filter row is BM_Corpus without
// the heap figures).
void BM_Row(benchmark::State &state, const hf::bench::Row &row) {
  const std::vector<std::string> &pages = Pages();
  uint64_t produced = 0;
  for (auto _ : state) {
    produced = row.run(pages);
    benchmark::DoNotOptimize(produced);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Bytes(pages)));
  state.counters["MB/s"] = benchmark::Counter(double(state.iterations()) * double(Bytes(pages)) / 1e6,
                                              benchmark::Counter::kIsRate);
  state.counters[row.unit] = double(produced);
}

}  // namespace

int main(int argc, char **argv) {
  static std::vector<hf::bench::Row> rows;
  std::string err;
  if (!hf::bench::MakeRows(&rows, &err)) {
    std::fprintf(stderr, "hf_corpus_bench: %s\n", err.c_str());
    return 2;
  }
  for (const hf::bench::Row &row : rows) {
    benchmark::RegisterBenchmark(("BM_Peer/" + std::string(row.key)).c_str(), &BM_Row, row)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
