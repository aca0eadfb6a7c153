// The `bench` command: the documents of the command line (files, and the
// .html/.htm files of folders, recursively) read into memory once, then read
// by the filter one after another on one instance with the counting host,
// over several repetitions. It prints the speed (MB/s, MB = 10^6 bytes,
// median and range over the repetitions), the output calls per input byte,
// and the heap the filter takes while it reads a document, against the
// document's size.
//
// The heap is the process heap, counted by the executable's own malloc
// family (bench_heap.h), so the blocks a dynamically loaded filter takes are
// counted too. A program without it, a build with a sanitizer and other
// platforms count nothing, and the command says so.
#pragma once
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "htmlfilter.h"

namespace hf::host {

extern const char kBenchHelp[];
extern const char kBenchExits[];

struct BenchArgs {
  uint16_t fileType = VW_FILETYPE_HTML;
  uint32_t repeat = 5;  // timed repetitions over all the documents
  bool each = false;    // a line per document
  std::vector<std::string> inputs;
  bool help = false;
};

constexpr uint32_t kMaxBenchRepeat = 10000;

// Parses argv[2..] (argv[1] is `bench`). 0, or 2 with one line in *err.
int ParseBenchArgs(int argc, const char *const *argv, BenchArgs *args, std::string *err);

struct BenchDocument {
  std::string path;  // as given, or found under a folder given
  std::string bytes;
};

// Reads every input: a file as it is, a folder's .html and .htm files
// (recursively, in name order). False with one line in *err when an input
// cannot be read, or when there is no document at all.
bool LoadBenchDocuments(const std::vector<std::string> &inputs, std::vector<BenchDocument> *docs,
                        std::string *err);

// What one document gave: its output calls and the most heap the filter
// held beyond what was live when its reading began (-1: not measured).
struct BenchDocumentResult {
  uint64_t calls = 0;
  int64_t peakHeap = -1;
};

struct BenchResult {
  uint64_t bytes = 0;                     // of all the documents
  std::vector<double> seconds;            // of each repetition, in its order
  std::vector<BenchDocumentResult> docs;  // in the order of the documents
  uint64_t calls = 0;                     // of one pass over all documents
  int64_t instanceHeap = -1;              // the instance itself (-1: not measured)
};

// One untimed pass that counts the calls and measures the heap of each
// document, then `repeat` timed passes. 0; 2 when the filter cannot be used,
// 3 when it stopped advancing in a document (named in *err).
int RunBench(VwGetRtnsFn getRtns, const std::vector<BenchDocument> &docs, const BenchArgs &args,
             BenchResult *result, std::string *err);

// The report the command prints.
std::string FormatBench(const std::vector<BenchDocument> &docs, const BenchArgs &args, const BenchResult &result);

int BenchMain(int argc, const char *const *argv, const std::function<VwGetRtnsFn(std::string *)> &load);

// The process heap as the counting allocator sees it: whether this program
// can count it; HeapStart turns counting on (the figures are the heap's
// bytes since then, meaningful as differences); the bytes live and the most
// live since the last reset (which sets the peak to the bytes live).
bool HeapCounting();
void HeapStart();
int64_t HeapLiveBytes();
int64_t HeapPeakBytes();
void HeapResetPeak();

}  // namespace hf::host
