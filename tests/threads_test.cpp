// Instances share no state: several threads, each with its own instance,
// read different documents at the same time and every one of them gets
// exactly the calls a reading on its own gets. Built with HF_TSAN=ON the same
// test runs under ThreadSanitizer, which reports any data shared between them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "htmlfilter.h"
#include "host_stream.h"
#include "support/files.h"
#include "trace.h"

namespace hf {
namespace {

struct Job {
  std::string name;
  std::string bytes;
  host::TraceOptions options;
  bool resume;  // also the resume check (kept to the small documents: it reads once per point)
};

// Real pages from the repository, and small documents that take the
// decoders, literal text, lists and save points through different paths.
std::vector<Job> Jobs() {
  const std::string root = HF_SOURCE_DIR;
  std::vector<Job> jobs;
  auto add = [&](const std::string &name, const std::string &bytes, uint16_t type, bool stops, uint32_t chunk) {
    Job j{name, bytes, {}, bytes.size() < 4096};
    j.options.fileType = type;
    j.options.stopPara = stops;
    j.options.chunk = chunk;
    jobs.push_back(j);
  };
  for (const char *page : {"bench/data/ascii/libxslt-xsltInternals.html", "bench/data/ascii/npm-config.html",
                           "bench/data/utf8/rust-book-ch02.html", "bench/data/utf8/valgrind-mc-manual.html",
                           "samples/hello.html"}) {
    const std::string bytes = test::ReadFile(root + "/" + page).value_or("");
    EXPECT_FALSE(bytes.empty()) << page;
    add(page, bytes, VW_FILETYPE_HTML, false, VW_HOST_READ_COUNT);
    add(std::string(page) + " (stops, 7-byte reads)", bytes, VW_FILETYPE_HTML, true, 7);
  }
  add("Shift_JIS", "<p>\x82\xa0\x82\xa2<b>\x83\x65\x83\x58\x83\x67</b><ol><li>a<li>b</ol>", VW_FILETYPE_HTML_SJIS, true,
      VW_HOST_READ_COUNT);
  add("UTF-16", std::string("\xff\xfe<\0p\0>\0x\0 \0y\0", 14), VW_FILETYPE_HTML, false, 3);
  add("ISO-2022-JP", "<pre>a\x1b$B$\"$$\x1b(Bz\nq</pre><xmp><i></xmp>&amp;&#x2014;", VW_FILETYPE_HTML, true,
      VW_HOST_READ_COUNT);
  add("Central European", "<h1>\x8a\x9a</h1><ul><li>&#337;<li><dl><dt>t<dd>d</dl></ul>", VW_FILETYPE_HTML_CE, true,
      VW_HOST_READ_COUNT);
  return jobs;
}

// The trace and the resume check of a job, as one reading on its own gives them.
struct Result {
  std::string trace;
  std::string resume;
  int traceStatus = -1;
  int resumeStatus = -1;
};

Result ReadAlone(const Job &job) {
  Result r;
  std::string err;
  r.traceStatus = host::RunTrace(&VwGetRtns, job.bytes, job.options, &r.trace, &err);
  r.trace += err;
  r.resumeStatus = job.resume ? host::CheckResume(&VwGetRtns, job.bytes, job.options, &r.resume) : host::kExitOk;
  return r;
}

TEST(Threads, InstancesOnSeveralThreadsReadDifferentDocumentsAtOnce) {
  const std::vector<Job> jobs = Jobs();
  std::vector<Result> alone;
  for (const Job &job : jobs) {
    alone.push_back(ReadAlone(job));
    ASSERT_EQ(alone.back().traceStatus, host::kExitOk) << job.name << "\n" << alone.back().trace;
    ASSERT_EQ(alone.back().resumeStatus, host::kExitOk) << job.name << "\n" << alone.back().resume;
  }

  // Every thread reads every document, each starting at a different one, so
  // that at any moment the threads are in different documents.
  constexpr size_t kThreads = 8;
  std::vector<std::vector<Result>> got(kThreads, std::vector<Result>(jobs.size()));
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.fetch_add(1);
      while (ready.load() < int(kThreads)) std::this_thread::yield();
      for (size_t k = 0; k < jobs.size(); ++k) {
        const size_t j = (t + k) % jobs.size();
        got[t][j] = ReadAlone(jobs[j]);
      }
    });
  }
  for (std::thread &th : threads) th.join();

  for (size_t t = 0; t < kThreads; ++t) {
    for (size_t j = 0; j < jobs.size(); ++j) {
      EXPECT_EQ(got[t][j].traceStatus, host::kExitOk) << "thread " << t << ", " << jobs[j].name;
      EXPECT_EQ(got[t][j].trace, alone[j].trace) << "thread " << t << ", " << jobs[j].name;
      EXPECT_EQ(got[t][j].resume, alone[j].resume) << "thread " << t << ", " << jobs[j].name;
    }
  }
}

// A host whose routines find their per-document state through the two 32-bit
// user values alone: a 64-bit pointer split into its low and high halves.
struct Counts {
  uint64_t units = 0;
  uint64_t sum = 0;  // of the units, so that a unit sent to the wrong host shows
  uint32_t paragraphs = 0;
  bool ended = false;
};

Counts *Context(uint32_t u1, uint32_t u2) {
  return reinterpret_cast<Counts *>(uintptr_t((uint64_t(u2) << 32) | u1));
}

int32_t VW_CALL CountChar(uint32_t ch, uint32_t u1, uint32_t u2) {
  Counts *c = Context(u1, u2);
  ++c->units;
  c->sum += ch;
  return 0;
}

int32_t VW_CALL CountBreak(uint32_t type, uint32_t value, uint32_t u1, uint32_t u2) {
  Counts *c = Context(u1, u2);
  if (type == SO_BREAK_PARAGRAPH) ++c->paragraphs;
  if (type == SO_BREAK_DOCUMENT) c->ended = true;
  return 0;
}

Counts CountDocument(const std::string &bytes, uint16_t fileType) {
  Counts counts;
  host::MemoryStream stream;
  host::InitMemoryStream(&stream, bytes, VW_HOST_READ_COUNT);
  Proc *proc = VwAllocProc();
  if (!proc) return counts;
  StreamRecord *record = nullptr;
  VwLocalUp(&stream.routines, &record, proc);
  VwSetSoRtn(SO_EMITCHAR, reinterpret_cast<VwRoutine>(&CountChar), proc);
  VwSetSoRtn(SO_EMITBREAK, reinterpret_cast<VwRoutine>(&CountBreak), proc);
  const uint64_t address = uint64_t(uintptr_t(&counts));
  VwSetUser(uint32_t(address), uint32_t(address >> 32), proc);
  VwFileInfo info;
  VwStreamOpen(record, fileType, 0, &info, proc);
  VwStreamSection(record, proc);
  for (int n = 0; n < 100000 && !counts.ended; ++n) VwStreamRead(record, proc);
  VwStreamClose(record, proc);
  HostStream *ours = nullptr;
  VwLocalDown(record, &ours);
  VwFreeProc(proc);
  return counts;
}

TEST(Threads, EachHostFindsItsOwnStateThroughTheUserValues) {
  const std::vector<Job> jobs = Jobs();
  std::vector<Counts> alone;
  for (const Job &job : jobs) {
    alone.push_back(CountDocument(job.bytes, job.options.fileType));
    ASSERT_TRUE(alone.back().ended) << job.name;
  }
  constexpr size_t kThreads = 8;
  std::vector<std::vector<Counts>> got(kThreads, std::vector<Counts>(jobs.size()));
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (size_t k = 0; k < jobs.size(); ++k) {
        const size_t j = (t * 3 + k) % jobs.size();
        got[t][j] = CountDocument(jobs[j].bytes, jobs[j].options.fileType);
      }
    });
  }
  for (std::thread &th : threads) th.join();
  for (size_t t = 0; t < kThreads; ++t) {
    for (size_t j = 0; j < jobs.size(); ++j) {
      EXPECT_TRUE(got[t][j].ended) << "thread " << t << ", " << jobs[j].name;
      EXPECT_EQ(got[t][j].units, alone[j].units) << "thread " << t << ", " << jobs[j].name;
      EXPECT_EQ(got[t][j].sum, alone[j].sum) << "thread " << t << ", " << jobs[j].name;
      EXPECT_EQ(got[t][j].paragraphs, alone[j].paragraphs) << "thread " << t << ", " << jobs[j].name;
    }
  }
}

}  // namespace
}  // namespace hf
