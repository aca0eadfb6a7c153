// The bench command as a user meets it: the form of its report, the calls it
// counts (every output call the trace shows), the documents it finds in
// folders, its refusals; and the counting heap it measures the filter with.
// Its timing is not tested: speed belongs to the benchmarks.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdlib.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench_cli.h"
#include "bench_heap.h"
#include "count_host.h"
#include "frame/alloc.h"
#include "htmlfilter.h"
#include "render_driver.h"
#include "slot_table.h"
#include "support/files.h"

namespace fs = std::filesystem;

namespace hf {
namespace {

struct BenchRun {
  int status;
  std::string out, err;
};

BenchRun Bench(const std::string &args) {
  static int runs = 0;
  const std::string base =
      testing::TempDir() + "/bench_run." + std::to_string(getpid()) + "." + std::to_string(++runs);
  const std::string out = base + ".out", err = base + ".err";
  const std::string command = std::string(HF_TOOL) + " bench " + args + " >" + out + " 2>" + err + " </dev/null";
  const int raw = std::system(command.c_str());
  BenchRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::ReadFile(out).value_or(""), test::ReadFile(err).value_or("")};
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A folder of its own under the test's temporary folder, emptied.
fs::path Folder(const std::string &name) {
  const fs::path dir = fs::path(testing::TempDir()) / ("bench_" + name + "." + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

void Write(const fs::path &path, const std::string &bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The output calls of the trace: every line but the host's own calls
// (> NAME, < RESULT) and the host's remarks (!), one line per call with
// --no-merge.
uint64_t TraceCalls(const std::string &file, uint16_t type) {
  const std::string out = testing::TempDir() + "/bench_trace." + std::to_string(getpid());
  const std::string command =
      std::string(HF_TOOL) + " trace --no-merge --type " + std::to_string(type) + " " + file + " >" + out;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  uint64_t calls = 0;
  for (const std::string &line : Lines(test::ReadFile(out).value_or(""))) {
    if (!line.empty() && line[0] != '>' && line[0] != '<' && line[0] != '!') ++calls;
  }
  std::remove(out.c_str());
  return calls;
}

// The trace's lines per output routine: the name before the first blank.
std::map<std::string, uint64_t> TraceCallsByName(const std::string &file) {
  const std::string out = testing::TempDir() + "/bench_names." + std::to_string(getpid());
  const std::string command = std::string(HF_TOOL) + " trace --no-merge " + file + " >" + out;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::map<std::string, uint64_t> calls;
  for (const std::string &line : Lines(test::ReadFile(out).value_or(""))) {
    if (!line.empty() && line[0] != '>' && line[0] != '<' && line[0] != '!') ++calls[line.substr(0, line.find(' '))];
  }
  std::remove(out.c_str());
  return calls;
}

// Whether this build counts the heap: glibc without a sanitizer. Where it
// does not, the heap tests check that it says so, and pass.
#ifdef HF_BENCH_COUNT_HEAP
constexpr bool kHeapCounted = true;
#else
constexpr bool kHeapCounted = false;
#endif

bool HeapCountedAsBuilt() {
  EXPECT_EQ(host::HeapCounting(), kHeapCounted);
  if (!kHeapCounted) {
    EXPECT_EQ(host::HeapLiveBytes(), 0);
    EXPECT_EQ(host::HeapPeakBytes(), 0);
  }
  return kHeapCounted && host::HeapCounting();
}

uint64_t ReportedCalls(const std::string &report) {
  std::smatch m;
  static const std::regex calls(R"(\noutput calls  [0-9.]+ per input byte, ([0-9]+) in a pass\n)");
  if (!std::regex_search(report, m, calls)) return 0;
  return std::stoull(m[1]);
}

TEST(BenchCommand, ReportsDocumentsSpeedCallsAndHeapInThatOrder) {
  // Folder names long enough that the lines naming the document run past
  // any fixed line buffer.
  const std::string longName(200, 'n');
  const fs::path dir = Folder("form") / longName / longName / longName;
  Write(dir / "p.html", "<p>ab<b>c</b>");  // 13 bytes
  const BenchRun r = Bench("--repeat 3 " + (dir / "p.html").string());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_GE(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[0], "documents     1, 13 bytes (0.00 MB), file type 0x44D");
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(speed         [0-9]+\.[0-9] MB/s median of 3 repetitions, )"
                                                    R"(range [0-9]+\.[0-9] to [0-9]+\.[0-9] MB/s)")))
      << lines[1];
  // The calls are those the trace shows, and per byte they are that over 13.
  const uint64_t calls = TraceCalls((dir / "p.html").string(), VW_FILETYPE_HTML);
  char expected[96];
  std::snprintf(expected, sizeof expected, "output calls  %.4f per input byte, %llu in a pass", double(calls) / 13,
                (unsigned long long)calls);
  EXPECT_EQ(lines[2], expected);
  if (HeapCountedAsBuilt()) {
    ASSERT_EQ(lines.size(), 5u) << r.out;
    EXPECT_TRUE(std::regex_match(
        lines[3], std::regex("heap          [0-9]+ bytes for the instance; reading a document at most [0-9]+ bytes \\(" +
                             (dir / "p.html").string() + ", 13 bytes\\)")))
        << lines[3];
    EXPECT_TRUE(std::regex_match(lines[4], std::regex(R"(heap/size     median [0-9.]+, largest [0-9.]+ \(.*p\.html, 13 bytes\))")))
        << lines[4];
  } else {
    ASSERT_EQ(lines.size(), 4u) << r.out;
    EXPECT_EQ(lines[3], "heap          not measured: this build does not count the process heap");
  }
}

TEST(BenchCommand, CountsEveryOutputCallTheTraceShows) {
  const fs::path dir = Folder("calls");
  const struct {
    std::string name, bytes;
    uint16_t type;
  } docs[] = {
      {"empty.html", "", VW_FILETYPE_HTML},
      {"list.html", "<ul><li>one<li>two</ul><a href=x>link</a><img src=i.png alt=pic>", VW_FILETYPE_HTML},
      {"table.html", "<table border=1><tr><td>a<td>b<tr><td colspan=2>c</table><p>after", VW_FILETYPE_HTML},
      {"utf16.html", std::string("\0<\0p\0>\0x", 8), VW_FILETYPE_HTML_UTF16},
  };
  for (const auto &d : docs) {
    SCOPED_TRACE(d.name);
    Write(dir / d.name, d.bytes);
    const std::string file = (dir / d.name).string();
    const BenchRun r = Bench("--repeat 1 --type " + std::to_string(d.type) + " " + file);
    // A document without a byte alone has nothing to measure.
    if (d.bytes.empty()) {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "htmlfilter bench: the documents hold no byte to read\n");
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReportedCalls(r.out), TraceCalls(file, d.type)) << r.out;
  }
  // Several documents, one of them empty: the calls add up.
  const std::string sample = std::string(HF_SOURCE_DIR) + "/samples/sample.html";
  const BenchRun all = Bench("--repeat 1 " + (dir / "empty.html").string() + " " + sample + " " + (dir / "list.html").string());
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(ReportedCalls(all.out), TraceCalls((dir / "empty.html").string(), VW_FILETYPE_HTML) +
                                        TraceCalls(sample, VW_FILETYPE_HTML) +
                                        TraceCalls((dir / "list.html").string(), VW_FILETYPE_HTML));
  EXPECT_EQ(Lines(all.out)[0].rfind("documents     3, ", 0), 0u) << all.out;
}

TEST(BenchCommand, FindsHtmlAndHtmDocumentsInFoldersInNameOrder) {
  const fs::path dir = Folder("tree");
  Write(dir / "b.htm", "<p>b");
  Write(dir / "a.html", "<p>a");
  Write(dir / "sub" / "c.HTML", "<p>c");
  Write(dir / "sub" / "deeper" / "d.Htm", "<p>d");
  Write(dir / "notes.txt", "<p>not a document");
  Write(dir / "page.xhtml", "<p>not taken either");
  Write(dir / "folder.html" / "e.html", "<p>e");  // a folder named like a document
  const BenchRun r = Bench("--each --repeat 1 " + dir.string() + " " + (dir / "notes.txt").string());
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> listed;
  for (const std::string &line : Lines(r.out)) {
    if (line.find(": ") != std::string::npos && line.find(" bytes, ") != std::string::npos &&
        line.rfind("heap", 0) != 0)
      listed.push_back(fs::path(line.substr(0, line.find(": "))).lexically_relative(dir).string());
  }
  // Folders in name order (the folder named like a document is searched,
  // not read), then the file named on the command line, whatever its name.
  EXPECT_EQ(listed, (std::vector<std::string>{"a.html", "b.htm", "folder.html/e.html", "sub/c.HTML",
                                               "sub/deeper/d.Htm", "notes.txt"}))
      << r.out;
  EXPECT_NE(r.out.find("\ndocuments     6, "), std::string::npos) << r.out;
}

TEST(BenchCommand, RefusesWithOneLineAndStatusTwo) {
  const fs::path empty = Folder("nothing");
  const fs::path blank = Folder("blank");
  Write(blank / "zero.html", "");
  Write(blank / "sub" / "zero.htm", "");
  const std::string sample = std::string(HF_SOURCE_DIR) + "/samples/hello.html";
  const struct {
    std::string args;
    std::string says;
  } cases[] = {
      {"", "htmlfilter bench: no FILE or DIR"},
      {"--repeat 2", "htmlfilter bench: no FILE or DIR"},
      {"-x " + sample, "htmlfilter bench: unknown option -x"},
      {"--stop para " + sample, "htmlfilter bench: unknown option --stop"},
      {"--repeat 0 " + sample, "htmlfilter bench: --repeat: not a number of repetitions 1..10000: 0"},
      {"--repeat=10001 " + sample, "--repeat: not a number of repetitions 1..10000: 10001"},
      {"--repeat five " + sample, "--repeat: not a number of repetitions 1..10000: five"},
      {sample + " --repeat", "htmlfilter bench: --repeat needs a value"},
      {"--type 0x999 " + sample, "htmlfilter bench: --type: not one of the file types: 0x999"},
      {"--type= " + sample, "--type: not one of the file types: "},
      {"--each=1 " + sample, "htmlfilter bench: --each takes no value"},
      {"- ", "htmlfilter bench: reads files and folders, not the standard input"},
      {sample + " " + empty.string() + "/missing.html", "htmlfilter bench: cannot open " + empty.string() + "/missing.html"},
      {empty.string(), "htmlfilter bench: no .html or .htm document in " + empty.string()},
      {blank.string(), "htmlfilter bench: the documents hold no byte to read"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.args);
    const BenchRun r = Bench(k.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(k.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(BenchCommand, ADoubleDashTakesAFileNamedLikeAnOption) {
  const fs::path dir = Folder("dash");
  Write(dir / "-p.html", "<p>x");
  const std::string cd = "cd '" + dir.string() + "' && " + HF_TOOL + " bench --repeat 1 -- -p.html >out.txt";
  ASSERT_EQ(std::system(cd.c_str()), 0);
  EXPECT_EQ(test::ReadFile(dir / "out.txt").value_or("").rfind("documents     1, 4 bytes", 0), 0u);
}

// A filter whose read call returns without doing anything, and a library
// whose VwGetRtns fills nothing.
int16_t VW_CALL StuckRead(StreamRecord *, Proc *) { return 0; }
VwRoutine *VW_CALL StuckFilter(VwRoutine *table, uint16_t version) {
  VwGetRtns(table, version);
  table[VW_RTN_STREAMREAD] = reinterpret_cast<VwRoutine>(&StuckRead);
  return table;
}
VwRoutine *VW_CALL EmptyLibrary(VwRoutine *, uint16_t) { return nullptr; }

TEST(BenchCommand, AFilterThatStopsAdvancingIsStatusThreeAndNamesTheDocument) {
  std::vector<host::BenchDocument> docs = {{"first.html", "<p>a"}, {"second.html", "<p>b"}};
  host::BenchArgs args;
  host::BenchResult result;
  std::string err;
  EXPECT_EQ(host::RunBench(&StuckFilter, docs, args, &result, &err), 3);
  EXPECT_EQ(err, "htmlfilter bench: first.html: the filter stopped advancing before the end of the document\n");
  EXPECT_TRUE(result.seconds.empty());  // no timed pass after it

  err.clear();
  EXPECT_EQ(host::RunBench(&EmptyLibrary, docs, args, &result, &err), 2);
  EXPECT_EQ(err, "htmlfilter bench: VwGetRtns did not fill the routine table\n");
}

// The counting host counts each call under its own slot: per slot, the
// lines of the trace that name the slot's routine.
TEST(CountingHost, CountsEachCallUnderItsSlot) {
  const fs::path dir = Folder("slots");
  Write(dir / "mixed.html",
        "<title>t</title><h1>head</h1><ul><li>one<li>two</ul><a href=x>link</a><a name=b>mark</a>"
        "<img src=i.png alt=pic><hr><font face=Verdana color=red>f</font>"
        "<table border=1><caption>c</caption><tr><td>a<td>b<tr><td colspan=2>c</table>");
  const std::string files[] = {(dir / "mixed.html").string(), std::string(HF_SOURCE_DIR) + "/samples/sample.html"};
  host::FilterRoutines f;
  std::string err;
  ASSERT_TRUE(host::LoadFilterRoutines(&VwGetRtns, &f, &err)) << err;
  Proc *proc = f.allocProc();
  for (const std::string &file : files) {
    SCOPED_TRACE(file);
    host::CallCounts counts;
    ASSERT_TRUE(host::CountDocument(f, proc, test::ReadFile(file).value_or(""), VW_FILETYPE_HTML,
                                    VW_HOST_READ_COUNT, &counts, &err))
        << err;
    std::map<std::string, uint64_t> trace = TraceCallsByName(file);
    uint64_t total = 0;
#define HF_EXPECT_SLOT(number, type, name)                       \
  EXPECT_EQ(counts.slot[number], trace["So" #name]) << #name;    \
  total += counts.slot[number];                                  \
  trace.erase("So" #name);
    HF_HOST_SLOTS(HF_EXPECT_SLOT)
#undef HF_EXPECT_SLOT
    EXPECT_EQ(counts.calls, total);
    EXPECT_TRUE(trace.empty()) << "a routine the count host does not know: " << trace.begin()->first;
    EXPECT_GT(counts.slot[SO_TABLEBEGIN], 0u);  // the fixture reaches the table routines
  }
  f.freeProc(proc);
}

// The counting heap sees the blocks of malloc, calloc, realloc and the
// aligned allocators at their usable size, and their release.
TEST(BenchHeap, CountsEveryBlockUntilItIsFreed) {
  if (!HeapCountedAsBuilt()) return;
  host::HeapStart();
  // Called through pointers the compiler cannot see through: it may leave
  // out a block it sees freed unused, with both of its calls.
  void *(*volatile take)(size_t) = &std::malloc;
  void *(*volatile grow)(void *, size_t) = &std::realloc;
  void *(*volatile zeroed)(size_t, size_t) = &std::calloc;
  int (*volatile aligned)(void **, size_t, size_t) = &posix_memalign;
  void (*volatile release)(void *) = &std::free;
  const int64_t start = host::HeapLiveBytes();
  host::HeapResetPeak();
  EXPECT_EQ(host::HeapPeakBytes(), start);

  void *a = take(100000);
  ASSERT_NE(a, nullptr);
  const int64_t afterA = host::HeapLiveBytes();
  EXPECT_GE(afterA - start, 100000);
  EXPECT_LT(afterA - start, 100000 + 4096);  // the usable size, not pages
  a = grow(a, 300000);
  ASSERT_NE(a, nullptr);
  EXPECT_GE(host::HeapLiveBytes() - start, 300000);
  a = grow(a, 1000);
  EXPECT_LT(host::HeapLiveBytes() - start, 100000);
  void *c = zeroed(1000, 10);
  void *d = nullptr;
  ASSERT_EQ(aligned(&d, 4096, 5000), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(d) % 4096, 0u);
  EXPECT_GE(host::HeapLiveBytes() - start, 1000 + 10000 + 5000);
  void *e = nullptr;
  EXPECT_EQ(aligned(&e, 3, 10), EINVAL);  // not a power of two: nothing taken
  release(a);
  release(c);
  release(d);
  release(nullptr);
  EXPECT_EQ(host::HeapLiveBytes(), start);
  EXPECT_GE(host::HeapPeakBytes() - start, 300000);  // the peak stays until reset
  host::HeapResetPeak();
  EXPECT_EQ(host::HeapPeakBytes(), start);
}

// The figure of the command is the filter's own: for each document at least
// the bytes the filter's allocation layer requested at its peak, and not
// much more (the heap rounds each block up a little).
TEST(BenchHeap, MeasuresWhatTheFilterAllocatesWhileReading) {
  if (!HeapCountedAsBuilt()) return;
  std::vector<host::BenchDocument> docs;
  docs.push_back({"text", "<p>" + std::string(5000, 'x')});
  docs.push_back({"table", "<table>" + std::string(200, ' ') + "<tr><td>a<td>b<tr><td>c<td>d</table>"});
  docs.push_back({"sample", test::ReadFile(std::string(HF_SOURCE_DIR) + "/samples/sample.html").value_or("")});
  host::BenchArgs args;
  args.repeat = 1;
  host::BenchResult result;
  std::string err;
  ASSERT_EQ(host::RunBench(&VwGetRtns, docs, args, &result, &err), 0) << err;
  ASSERT_EQ(result.docs.size(), docs.size());
  EXPECT_GT(result.instanceHeap, 0);

  host::FilterRoutines f;
  ASSERT_TRUE(host::LoadFilterRoutines(&VwGetRtns, &f, &err)) << err;
  Proc *proc = f.allocProc();
  for (size_t i = 0; i < docs.size(); ++i) {
    SCOPED_TRACE(docs[i].path);
    host::CallCounts counts;
    const int64_t live = LiveBytes();
    ResetPeakBytes();
    ASSERT_TRUE(host::CountDocument(f, proc, docs[i].bytes, VW_FILETYPE_HTML, VW_HOST_READ_COUNT, &counts, &err));
    const int64_t requested = PeakBytes() - live;
    EXPECT_GT(requested, 0);
    EXPECT_GE(result.docs[i].peakHeap, requested);
    EXPECT_LE(result.docs[i].peakHeap, requested + requested / 4 + 1024);
    EXPECT_EQ(result.docs[i].calls, counts.calls);
  }
  f.freeProc(proc);
}

}  // namespace
}  // namespace hf
