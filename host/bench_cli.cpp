// The `bench` command.
#include "bench_cli.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "bench_heap.h"
#include "cli.h"
#include "count_host.h"
#include "render_driver.h"
#include "trace.h"

// The counters of the counting heap, when the executable has it.
extern "C" __attribute__((weak)) HfHeapCounters *hf_bench_heap_counters();

namespace hf::host {

namespace fs = std::filesystem;

namespace {

// Two things give null here: no linked definition of the weak symbol, so its address tests as
// null, or a definition that returns null because this build does not count. The static local asks
// once and keeps the answer for later calls.
HfHeapCounters *Counters() {
  static HfHeapCounters *const counters = hf_bench_heap_counters ? hf_bench_heap_counters() : nullptr;
  return counters;
}

}  // namespace

// Lets callers tell a true zero from no measurement: the two readers below return 0 when nothing
// is counted, so RunBench checks this before it replaces a -1 in the result.
bool HeapCounting() { return Counters() != nullptr; }
void HeapStart() {
  if (Counters()) Counters()->on.store(true, std::memory_order_relaxed);
}
int64_t HeapLiveBytes() { return Counters() ? Counters()->live.load(std::memory_order_relaxed) : 0; }
int64_t HeapPeakBytes() { return Counters() ? Counters()->peak.load(std::memory_order_relaxed) : 0; }
// Lowers the peak to what is live now, so that a later HeapPeakBytes tells the most held since
// this call. Other threads may allocate between the load and the store, so the figure is exact
// only while nothing else runs.
void HeapResetPeak() {
  if (Counters()) Counters()->peak.store(Counters()->live.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// The command

const char kBenchHelp[] =
    "usage: htmlfilter bench [--type ID] [--repeat N] [--each] FILE|DIR...\n"
    "\n"
    "Reads the documents into memory (a folder: its .html and .htm files,\n"
    "recursively), then has the filter read them one after another on one\n"
    "instance, with a host whose output routines only count the calls and hand\n"
    "back ids. One pass counts the calls and measures the heap; the timed\n"
    "repetitions follow. Prints the speed in MB/s (MB = 10^6 bytes: the median\n"
    "and the range over the repetitions), the output calls per input byte, and\n"
    "the heap the filter holds while it reads a document (blocks taken beyond\n"
    "those live when the reading began) against the document's size.\n"
    "docs/benchmarks.md of the source tree tells how to read the figures.\n"
    "\n"
    "Options:\n"
    "  --type ID      file type to open the documents as, hex (0x456) or\n"
    "                 decimal: one of the file types below (default 0x44D)\n"
    "  --repeat N     timed passes over all the documents, 1..10000 (default 5)\n"
    "  --each         also a line per document: its bytes, calls and heap\n"
    "  -h, --help     this text\n"
    "Put -- before a FILE whose name starts with -.\n";

const char kBenchExits[] =
    "  0  every document was read to its end, every repetition\n"
    "  2  a bad command line, an unreadable FILE or DIR, no document or no byte\n"
    "     to read, or a filter library that cannot be loaded (one line on\n"
    "     standard error)\n"
    "  3  the filter stopped advancing in a document (named on standard error)\n";

namespace {

// Appends the line to *err and returns the usage exit code, so an int function can refuse in one
// return statement; the bool functions drop the value and return false.
int Refuse(std::string *err, const std::string &message) {
  err->append("htmlfilter bench: " + message + "\n");
  return kExitUsage;
}

bool IsFileType(uint32_t id) {
  for (const FileTypeName &t : kFileTypeNames) {
    if (t.id == id) return true;
  }
  return false;
}

// Looks at the last extension only, in any letter case: "A.HTML" passes, "page.html.bak" does not.
// A file called just ".html" has no extension for std::filesystem and is left out.
bool IsBenchDocumentName(const fs::path &p) {
  std::string ext = p.extension().string();
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char gives for bytes above 0x7F where char is signed.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".html" || ext == ".htm";
}

// Appends one document, or leaves *docs as it was and puts one line in *err.
bool ReadDocument(const std::string &path, std::vector<BenchDocument> *docs, std::string *err) {
  BenchDocument doc;
  doc.path = path;
  std::string why;
  if (!ReadInput(path, &doc.bytes, &why)) {
    // ReadInput's message starts with "htmlfilter: " and ends the line.
    const std::string prefix = "htmlfilter: ";
    // Refuse adds its own prefix and line end, so ReadInput's are taken off first; otherwise the
    // message would carry both twice.
    if (why.rfind(prefix, 0) == 0) why.erase(0, prefix.size());
    while (!why.empty() && why.back() == '\n') why.pop_back();
    Refuse(err, why);
    return false;
  }
  if (doc.bytes.size() > kMaxDocumentSize) {
    Refuse(err, path + " is larger than 2 GB");
    return false;
  }
  docs->push_back(std::move(doc));
  return true;
}

// Takes a copy because it sorts, and the callers' vectors must keep their order. For {3, 1, 2} it
// gives 2, for {1, 2, 3, 4} the mean of the middle two, 2.5, and for no values 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  if (n == 0) return 0;
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Formats twice: the first vsnprintf only measures, the second writes into a string of that size.
// The argument list needs a copy because the first pass uses it up.
std::string Format(const char *format, ...) {
  va_list args, again;
  va_start(args, format);
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // One byte more than the text, for the terminating NUL that vsnprintf writes; pop_back takes it
  // off again. A failed measurement (negative length) counts as 0 and ends as an empty string.
  std::string line(size_t(std::max(length, 0)) + 1, '\0');
  std::vsnprintf(line.data(), line.size(), format, again);
  va_end(again);
  line.pop_back();
  return line;
}

}  // namespace

// Reads the arguments in one pass and stops at the first bad one. File names and options may be
// mixed until "--", after which even an argument starting with "-" is an input.
int ParseBenchArgs(int argc, const char *const *argv, BenchArgs *args, std::string *err) {
  *args = BenchArgs();
  const std::string seeHelp = " (see htmlfilter bench --help)";
  bool optionsEnded = false;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (optionsEnded || arg.empty() || arg[0] != '-') {
      args->inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      args->help = true;
      // Returns at once, so arguments after the help option are not checked and inputs may be
      // empty; the caller must look at help before it uses them. A bad argument before it is still
      // refused.
      return 0;
    }
    if (arg == "-") return Refuse(err, "reads files and folders, not the standard input" + seeHelp);
    std::string value;
    bool inlineValue = false;
    const size_t eq = arg.find('=');
    // Splits the long form at the first "=": "--type=0x456" becomes the option "--type" with the
    // value "0x456". A single-dash argument is not split, so the unknown-option message shows it
    // whole.
    if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      inlineValue = true;
    }
    if (arg == "--each") {
      if (inlineValue) return Refuse(err, "--each takes no value");
      args->each = true;
      continue;
    }
    if (arg != "--type" && arg != "--repeat") return Refuse(err, "unknown option " + arg + seeHelp);
    if (!inlineValue) {
      if (i + 1 >= argc) return Refuse(err, arg + " needs a value");
      // Takes the next argument whatever it looks like and steps over it, so it is not read again
      // as an input or an option.
      value = argv[++i];
    }
    uint32_t n = 0;
    if (arg == "--type") {
      // The upper bound of 0xFFFF is what lets the number be narrowed to uint16_t below; being in
      // range is not enough, as the id must also be in the table of file types.
      if (!ParseNumber(value.c_str(), 0, 0xFFFF, &n) || !IsFileType(n)) {
        return Refuse(err, "--type: not one of the file types: " + value + seeHelp);
      }
      args->fileType = uint16_t(n);
    } else {
      if (!ParseNumber(value.c_str(), 1, kMaxBenchRepeat, &n)) {
        return Refuse(err, "--repeat: not a number of repetitions 1..10000: " + value);
      }
      args->repeat = n;
    }
  }
  if (args->inputs.empty()) return Refuse(err, "no FILE or DIR" + seeHelp);
  return 0;
}

// Keeps the order of the inputs and sorts only within each folder. An input given twice is read
// twice. On failure *docs may hold the documents read so far, and inputs must not be empty, as the
// message for no documents names the first.
bool LoadBenchDocuments(const std::vector<std::string> &inputs, std::vector<BenchDocument> *docs,
                        std::string *err) {
  docs->clear();
  for (const std::string &input : inputs) {
    std::error_code ec;
    // An error here counts as "not a folder", so a missing path goes on to ReadDocument, which
    // reports why it cannot be read. The extension filter does not apply to files named directly.
    if (!fs::is_directory(input, ec)) {
      if (!ReadDocument(input, docs, err)) return false;
      continue;
    }
    std::vector<std::string> found;
    fs::recursive_directory_iterator it(input, fs::directory_options::skip_permission_denied, ec), end;
    // The error_code forms keep the walk from throwing. A failed increment ends the loop with ec
    // set, which is why ec is checked after the loop and not only before it.
    for (; !ec && it != end; it.increment(ec)) {
      // Has its own error code, so one entry whose kind cannot be told is skipped without ending
      // the walk.
      std::error_code kind;
      if (it->is_regular_file(kind) && IsBenchDocumentName(it->path())) found.push_back(it->path().string());
    }
    if (ec) {
      Refuse(err, "cannot list " + input + ": " + ec.message());
      return false;
    }
    // Directory iteration has no set order; sorting makes runs over the same folder read the
    // documents in the same sequence.
    std::sort(found.begin(), found.end());
    for (const std::string &path : found) {
      if (!ReadDocument(path, docs, err)) return false;
    }
  }
  if (docs->empty()) {
    Refuse(err, "no .html or .htm document in " + inputs.front() + (inputs.size() > 1 ? " and the rest" : ""));
    return false;
  }
  uint64_t bytes = 0;
  for (const BenchDocument &d : *docs) bytes += d.bytes.size();
  // Empty documents are allowed beside others, but the report divides the calls by the total
  // bytes, so a total of 0 is refused here.
  if (bytes == 0) {
    Refuse(err, "the documents hold no byte to read");
    return false;
  }
  return true;
}

// Reuses a single filter instance for the untimed pass and the timed ones. After a failure *result
// is only partly filled, and BenchMain prints no report from it.
int RunBench(VwGetRtnsFn getRtns, const std::vector<BenchDocument> &docs, const BenchArgs &args,
             BenchResult *result, std::string *err) {
  *result = BenchResult();
  FilterRoutines f;
  std::string why;
  if (!LoadFilterRoutines(getRtns, &f, &why)) return Refuse(err, why);
  for (const BenchDocument &d : docs) result->bytes += d.bytes.size();

  const bool heap = HeapCounting();
  // Counting must be on before the first reading, or the blocks of the new instance would be
  // missing from instanceHeap.
  HeapStart();
  const int64_t beforeInstance = HeapLiveBytes();
  Proc *proc = f.allocProc();
  if (!proc) return Refuse(err, "the filter could not allocate an instance");
  if (heap) result->instanceHeap = HeapLiveBytes() - beforeInstance;

  int status = kExitOk;
  // The untimed pass: calls and heap per document; it also brings the
  // documents and the filter's code into the caches for the timed passes.
  result->docs.resize(docs.size());
  for (size_t i = 0; i < docs.size() && status == kExitOk; ++i) {
    CallCounts counts;
    const int64_t live = HeapLiveBytes();
    // The peak is reset for each document; without it a small document after a large one would
    // show the large one's peak. With 1000 bytes live at the start and a peak of 1600, peakHeap
    // becomes 600.
    HeapResetPeak();
    if (!CountDocument(f, proc, docs[i].bytes, args.fileType, VW_HOST_READ_COUNT, &counts, &why)) {
      err->append("htmlfilter bench: " + docs[i].path + ": " + why + "\n");
      status = kExitNoProgress;
      break;
    }
    if (heap) result->docs[i].peakHeap = HeapPeakBytes() - live;
    result->docs[i].calls = counts.calls;
    result->calls += counts.calls;
  }
  for (uint32_t r = 0; r < args.repeat && status == kExitOk; ++r) {
    CallCounts counts;
    // One sample spans a whole pass over the documents, not a single one, so small documents do
    // not sink into the clock's resolution. The steady clock does not jump when the system time is
    // set.
    const auto start = std::chrono::steady_clock::now();
    for (const BenchDocument &d : docs) {
      if (!CountDocument(f, proc, d.bytes, args.fileType, VW_HOST_READ_COUNT, &counts, &why)) {
        err->append("htmlfilter bench: " + d.path + ": " + why + "\n");
        status = kExitNoProgress;
        break;
      }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    result->seconds.push_back(took.count());
  }
  // The failures above break out of the loops instead of returning, so the instance is released
  // here after them too.
  f.freeProc(proc);
  return status;
}

// Needs the result of a RunBench that succeeded over the same docs: entries are matched by index,
// at least one document must exist, and result.bytes must not be 0.
std::string FormatBench(const std::vector<BenchDocument> &docs, const BenchArgs &args, const BenchResult &result) {
  std::string out;
  const double mb = double(result.bytes) / 1e6;
  std::vector<double> speeds;
  // The lower bound on the time avoids a division by zero when the clock shows none. 5,000,000
  // bytes are 5 MB, and read in 0.05 s they give 100 MB/s.
  for (double s : result.seconds) speeds.push_back(mb / std::max(s, 1e-9));
  const bool heap = result.instanceHeap >= 0;

  if (args.each) {
    for (size_t i = 0; i < docs.size() && i < result.docs.size(); ++i) {
      const BenchDocumentResult &d = result.docs[i];
      const uint64_t size = docs[i].bytes.size();
      out += Format("%s: %llu bytes, %llu calls", docs[i].path.c_str(), (unsigned long long)size,
                    (unsigned long long)d.calls);
      if (heap) {
        out += Format(", heap %lld bytes", (long long)d.peakHeap);
        // An empty document has no ratio. A peak of 300000 bytes for a document of 100000 prints
        // as 3.000.
        if (size) out += Format(" (%.3f of its size)", double(d.peakHeap) / double(size));
      }
      out += "\n";
    }
  }
  out += Format("documents     %zu, %llu bytes (%.2f MB), file type 0x%03X\n", docs.size(),
                (unsigned long long)result.bytes, mb, unsigned(args.fileType));
  out += Format("speed         %.1f MB/s median of %zu repetition%s, range %.1f to %.1f MB/s\n", Median(speeds),
                speeds.size(), speeds.size() == 1 ? "" : "s", speeds.empty() ? 0.0 : *std::min_element(speeds.begin(), speeds.end()),
                speeds.empty() ? 0.0 : *std::max_element(speeds.begin(), speeds.end()));
  out += Format("output calls  %.4f per input byte, %llu in a pass\n", double(result.calls) / double(result.bytes),
                (unsigned long long)result.calls);
  if (!heap) {
    out += "heap          not measured: this build does not count the process heap\n";
    return out;
  }
  // The document with the largest heap, and the one with the largest heap
  // against its size (the empty documents left out of that).
  size_t largest = 0, worst = docs.size();
  std::vector<double> ratios;
  for (size_t i = 0; i < result.docs.size(); ++i) {
    // The strict comparison keeps the earliest document when several share the largest heap.
    if (result.docs[i].peakHeap > result.docs[largest].peakHeap) largest = i;
    if (docs[i].bytes.empty()) continue;
    const double ratio = double(result.docs[i].peakHeap) / double(docs[i].bytes.size());
    ratios.push_back(ratio);
    if (worst == docs.size() ||
        ratio > double(result.docs[worst].peakHeap) / double(docs[worst].bytes.size()))
      worst = i;
  }
  out += Format("heap          %lld bytes for the instance; reading a document at most %lld bytes (%s, %zu bytes)\n",
                (long long)result.instanceHeap, (long long)result.docs[largest].peakHeap, docs[largest].path.c_str(),
                docs[largest].bytes.size());
  if (worst < docs.size()) {
    out += Format("heap/size     median %.3f, largest %.3f (%s, %zu bytes)\n", Median(ratios),
                  double(result.docs[worst].peakHeap) / double(docs[worst].bytes.size()), docs[worst].path.c_str(),
                  docs[worst].bytes.size());
  }
  return out;
}

// Parses, loads the documents, loads the filter, runs, then reports. A bad command line or an
// unreadable document is thus refused before the filter library is loaded.
int BenchMain(int argc, const char *const *argv, const std::function<VwGetRtnsFn(std::string *)> &load) {
  BenchArgs args;
  std::string err;
  if (ParseBenchArgs(argc, argv, &args, &err) != 0) {
    std::fputs(err.c_str(), stderr);
    return kExitUsage;
  }
  if (args.help) {
    std::fputs(CommandHelp("bench").c_str(), stdout);
    return kExitOk;
  }
  std::vector<BenchDocument> docs;
  if (!LoadBenchDocuments(args.inputs, &docs, &err)) {
    std::fputs(err.c_str(), stderr);
    return kExitUsage;
  }
  const VwGetRtnsFn getRtns = load(&err);
  if (!getRtns) {
    // The prefix and the line end are added here because this message does not come through
    // Refuse, which supplies both.
    std::fprintf(stderr, "htmlfilter bench: %s\n", err.c_str());
    return kExitUsage;
  }
  BenchResult result;
  const int status = RunBench(getRtns, docs, args, &result, &err);
  // The report goes to standard output only after a complete run; otherwise err carries the
  // reason, printed below. After a good run err is empty and that call prints nothing.
  if (status == kExitOk) {
    const std::string out = FormatBench(docs, args, result);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }
  std::fputs(err.c_str(), stderr);
  return status;
}

}  // namespace hf::host
