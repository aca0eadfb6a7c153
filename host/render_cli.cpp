// The command line, the one-document run and the many-documents run of the
// commands that render documents.
#include "render_cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "cli.h"
#include "host_stream.h"
#include "render_driver.h"

namespace fs = std::filesystem;

namespace hf::host {

// Takes a command line through to rendered documents. RenderMain parses it, then either renders
// one input to the standard output or hands all inputs to RunRenderBatch, which lists every
// document first and then lets worker threads take them by index. Both ways meet in RenderFd,
// which chooses a stream for the input, reads it through a filter instance and finishes the
// renderer; RenderBytes does the like for bytes already in memory. The renderer, the extra options
// and the output extension come from the RenderCommand. ParseRenderArgs accepts only the --type
// values in this table.
const uint16_t kRenderFileTypes[16] = {0x44D, 0x455, 0x456, 0x457, 0x481, 0x458, 0x459, 0x45A,
                                       0x45B, 0x45C, 0x45D, 0x47B, 0x47C, 0x47D, 0x49E, 0x49D};

namespace {

constexpr uint32_t kMaxJobs = 1024;

// Returns the exit status so that a caller can report and leave in one statement. The message is
// appended, so text already in err stays.
int Fail(const RenderCommand &cmd, std::string *err, const std::string &message) {
  err->append(std::string("htmlfilter ") + cmd.name + ": " + message + "\n");
  return kExitUsage;
}

std::string Reason(int error) { return std::strerror(error); }

// Reads a file (or the standard input) that cannot be read in place.
bool ReadAll(int fd, std::string *bytes, std::string *err) {
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    // A signal can interrupt read before it delivers anything; that is no failure, so the read is
    // repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *err = Reason(errno);
      return false;
    }
    if (n == 0) return true;
    bytes->append(buf, size_t(n));
    // A pipe does not tell its length beforehand, so the limit is tested after each block, and at
    // most one 64 KB block beyond it is held.
    if (bytes->size() > kMaxDocumentSize) {
      *err = "larger than 2 GB";
      return false;
    }
  }
}

// Renders the document open on `fd` through `inst`: in place when it is a
// regular file, otherwise after reading it whole.
bool RenderFd(FilterInstance *inst, int fd, uint16_t fileType, const RenderCommand &cmd, TextOutput *out,
              uint64_t *bytesRead, std::string *err) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *err = Reason(errno);
    return false;
  }
  // Opening a folder read-only succeeds, so it has to be caught here. RunRenderBatch compares the
  // reason with this exact text, so the two must change together.
  if (S_ISDIR(st.st_mode)) {
    *err = "is a directory";
    return false;
  }
  const std::unique_ptr<CallReader> renderer = cmd.make(out);
  bool ok;
  std::string why;
  if (S_ISREG(st.st_mode)) {
    // Tested on the 64-bit size, before the cast to uint32_t below could cut it: 0x10000000A bytes
    // would otherwise be taken for 10.
    if (uint64_t(st.st_size) > kMaxDocumentSize) {
      *err = "larger than 2 GB";
      return false;
    }
    FileStream stream;
    InitFileStream(&stream, fd, uint32_t(st.st_size));
    ok = inst->Read(&stream.routines, stream.size, fileType, renderer.get(), &why);
    *bytesRead = uint64_t(st.st_size);
  } else {
    std::string bytes;
    if (!ReadAll(fd, &bytes, err)) return false;
    MemoryStream stream;
    InitMemoryStream(&stream, bytes, VW_HOST_READ_COUNT);
    ok = inst->Read(&stream.routines, stream.size, fileType, renderer.get(), &why);
    *bytesRead = bytes.size();
  }
  // Reached after a failed Read too, so the renderer is finished whether or not the filter got
  // through the document.
  renderer->Finish();
  if (!ok) *err = why;
  return ok;
}

// Applied only to files found inside a folder; a file named on the command line is taken whatever
// its extension. Case does not matter, so INDEX.HTM matches.
bool IsDocumentName(const fs::path &p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".html" || ext == ".htm" || ext == ".xhtml" || ext == ".xht" || ext == ".shtml";
}

// When missing is set, output is empty and nothing is opened; the worker passes the reason on as a
// failure.
struct Job {
  std::string input;   // as found
  fs::path output;     // in the output folder
  std::string missing;  // a reason when the input could not even be listed
};

struct Failure {
  std::string input;
  std::string reason;
};

std::string Megabytes(double bytes) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f MB", bytes / 1e6);
  return buf;
}

// Minutes are not folded into hours: 3725.4 seconds gives 62:05. An estimate that is negative or
// above 359999 seconds shows as 0:00.
std::string Clock(double seconds) {
  if (seconds < 0 || seconds > 359999) seconds = 0;
  const long s = long(seconds + 0.5);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

}  // namespace

int ParseRenderArgs(int argc, const char *const *argv, const RenderCommand &cmd, RenderArgs *args,
                    std::string *err) {
  *args = RenderArgs();
  const std::string see = std::string(" (see htmlfilter ") + cmd.name + " --help)";
  auto listed = [](const std::vector<std::string> &list, const std::string &arg) {
    return std::find(list.begin(), list.end(), arg) != list.end();
  };
  bool optionsEnded = false;
  bool jobsGiven = false;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone dash is an input, the standard input, and so is everything after --, even a word such
    // as --jobs.
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      args->inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      args->help = true;
      // Leaves before the checks for inputs and folders, so help works without a FILE. A bad
      // option standing earlier is still reported first.
      return 0;
    }
    std::string value;
    bool inlineValue = false;
    const size_t eq = arg.find('=');
    // Only the first equals sign splits, so --out=a=b gives the folder a=b.
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      inlineValue = true;
    }
    const bool own = listed(cmd.flags, arg) || listed(cmd.valued, arg);
    const bool takesValue = arg == "--type" || arg == "--jobs" || arg == "--out" || listed(cmd.valued, arg);
    const bool flag = listed(cmd.flags, arg);
    if (!takesValue && !flag) return Fail(cmd, err, "unknown option " + arg + see);
    if (flag && inlineValue) return Fail(cmd, err, arg + " takes no value");
    if (takesValue && !inlineValue) {
      if (i + 1 >= argc) return Fail(cmd, err, arg + " needs a value");
      // The next word is taken as it stands, even with a leading dash: --out --jobs names a folder
      // called --jobs.
      value = argv[++i];
    }
    uint32_t n = 0;
    // The command's own options are tried first, so a command that lists a common name such as
    // --type handles it itself.
    if (own) {
      std::string why;
      if (!cmd.option || cmd.option(arg, value, &why) != 0) return Fail(cmd, err, why);
    } else if (arg == "--type") {
      const bool known = ParseNumber(value.c_str(), 0, 0xFFFF, &n) &&
                         std::find(std::begin(kRenderFileTypes), std::end(kRenderFileTypes), n) !=
                             std::end(kRenderFileTypes);
      if (!known) return Fail(cmd, err, "unknown file type " + value + see);
      args->fileType = uint16_t(n);
    } else if (arg == "--jobs") {
      if (!ParseNumber(value.c_str(), 1, kMaxJobs, &n)) {
        return Fail(cmd, err, "--jobs: not a number 1..1024: " + value);
      }
      args->jobs = n;
      // Only remembered here, because --out may follow --jobs; the pair is checked after the loop.
      jobsGiven = true;
    } else {
      if (value.empty()) return Fail(cmd, err, "--out needs a folder");
      args->outDir = value;
    }
  }
  if (args->inputs.empty()) return Fail(cmd, err, "no FILE" + see);
  if (args->outDir.empty()) {
    if (jobsGiven) return Fail(cmd, err, "--jobs works with --out DIR");
    if (args->inputs.size() > 1) return Fail(cmd, err, "more than one FILE: use --out DIR to convert several");
  } else if (std::find(args->inputs.begin(), args->inputs.end(), "-") != args->inputs.end()) {
    // The batch worker opens each input by path and would look for a file named "-".
    return Fail(cmd, err, "the standard input cannot be converted with --out");
  }
  return 0;
}

// On failure, out may already hold part of the rendered text, so the return value has to be
// checked before it is used.
int RenderBytes(VwGetRtnsFn getRtns, const std::string &bytes, uint16_t fileType, const RenderCommand &cmd,
                std::string *out, std::string *err) {
  FilterRoutines f;
  std::string why;
  if (!LoadFilterRoutines(getRtns, &f, &why)) return Fail(cmd, err, why);
  if (bytes.size() > kMaxDocumentSize) return Fail(cmd, err, "the document is larger than 2 GB");
  FilterInstance inst(f);
  StringOutput sink(out);
  const std::unique_ptr<CallReader> renderer = cmd.make(&sink);
  MemoryStream stream;
  InitMemoryStream(&stream, bytes, VW_HOST_READ_COUNT);
  const bool ok = inst.Read(&stream.routines, stream.size, fileType, renderer.get(), &why);
  renderer->Finish();
  if (!ok) return Fail(cmd, err, why);
  return 0;
}

int RunRenderBatch(VwGetRtnsFn getRtns, const RenderArgs &args, const RenderCommand &cmd, FILE *progress,
                   std::string *summary) {
  FilterRoutines f;
  std::string why;
  if (!LoadFilterRoutines(getRtns, &f, &why)) return Fail(cmd, summary, why);
  std::error_code ec;
  const fs::path outDir = fs::path(args.outDir);
  fs::create_directories(outDir, ec);
  // The result of create_directories is not looked at, since this test covers both a folder just
  // made and one that was there before.
  if (!fs::is_directory(outDir, ec)) return Fail(cmd, summary, "cannot make the folder " + args.outDir);
  // Resolves links and dot segments so that the output folder is recognised below even when it is
  // reached by another spelling.
  const fs::path outCanonical = fs::weakly_canonical(outDir, ec);

  // The documents, with their places in the output folder.
  std::vector<Job> jobs;
  std::set<fs::path> taken;
  auto add = [&](const std::string &input, const fs::path &relative) {
    fs::path out = outDir / relative;
    out.replace_extension(cmd.extension);
    // Two inputs can map to one name. With the extension .txt, a.htm gets a.txt and a.html, coming
    // second, gets a.html.txt.
    if (!taken.insert(out).second) {
      out = outDir / relative;
      out += cmd.extension;
      taken.insert(out);
    }
    jobs.push_back(Job{input, out, {}});
  };
  for (const std::string &input : args.inputs) {
    const fs::path in(input);
    if (fs::is_directory(in, ec)) {
      fs::recursive_directory_iterator it(in, fs::directory_options::skip_permission_denied, ec), end;
      if (ec) {
        jobs.push_back(Job{input, {}, ec.message()});
        continue;
      }
      std::vector<fs::path> found;
      for (; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::path p = it->path();
        if (it->is_directory(ec) && fs::weakly_canonical(p, ec) == outCanonical) {
          it.disable_recursion_pending();  // never read what this run writes
          continue;
        }
        if (it->is_regular_file(ec) && IsDocumentName(p)) found.push_back(p);
      }
      // Directory order is unspecified; sorting makes it repeatable which of two clashing
      // documents gets the shorter name.
      std::sort(found.begin(), found.end());
      // The path below the input folder is kept: for the input docs, docs/a/x.html lands in the
      // subfolder a of the output folder. A file named directly keeps only its file name.
      for (const fs::path &p : found) add(p.string(), p.lexically_relative(in));
      // A failed increment ends the loop and leaves its error in ec. The documents found up to
      // then are still converted, and the folder itself is added as a failure.
      if (ec) jobs.push_back(Job{input, {}, "cannot list: " + ec.message()});
    } else {
      add(input, in.filename());
    }
  }

  std::vector<Failure> failures;
  std::mutex failuresLock;
  std::atomic<size_t> next{0}, done{0};
  std::atomic<uint64_t> bytes{0};
  unsigned threads = args.jobs ? args.jobs : std::max(1u, std::thread::hardware_concurrency());
  // No more threads than documents, but at least one: 3 documents on 16 processors use 3 threads.
  threads = unsigned(std::min<size_t>(threads, std::max<size_t>(jobs.size(), 1)));

  auto worker = [&]() {
    // One filter instance per thread; each document's state lives in its
    // renderer, which the instance's user values name.
    FilterInstance inst(f);
    for (;;) {
      // Each index goes to exactly one thread, and the job list no longer changes once the threads
      // run, so it needs no lock.
      const size_t i = next.fetch_add(1);
      if (i >= jobs.size()) break;
      const Job &job = jobs[i];
      std::string reason = job.missing;
      if (reason.empty() && !inst.ok()) reason = "the filter could not allocate an instance";
      if (reason.empty()) {
        // The input is opened before the output is created, so an unreadable input neither leaves
        // an empty file nor empties an older result.
        const int fd = open(job.input.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
          reason = Reason(errno);
        } else {
          std::error_code e;
          // An error here is not reported by itself; fopen then fails and gives the reason.
          fs::create_directories(job.output.parent_path(), e);
          FILE *out = std::fopen(job.output.c_str(), "wb");
          if (!out) {
            reason = "cannot write " + job.output.string() + ": " + Reason(errno);
          } else {
            FileOutput sink(out);
            uint64_t n = 0;
            if (!RenderFd(&inst, fd, args.fileType, cmd, &sink, &n, &reason) && reason.empty()) {
              reason = "not converted";
            }
            bytes += n;
            // Buffered data may be written only by fclose, so a full disk can first show up here.
            // An earlier reason is kept.
            if (std::fclose(out) != 0 || sink.failed()) {
              if (reason.empty()) reason = "cannot write " + job.output.string();
            }
            // fopen has already created the file by the time RenderFd notices the folder. After
            // other failures the output stays, with whatever was written.
            if (!reason.empty() && reason == "is a directory") std::remove(job.output.c_str());
          }
          close(fd);
        }
      }
      if (!reason.empty()) {
        std::lock_guard<std::mutex> lock(failuresLock);
        failures.push_back({job.input, reason});
      }
      // Failed jobs count too. The progress loop waits until done reaches the number of jobs, so a
      // path through the worker that skipped this would keep it waiting forever.
      ++done;
    }
  };

  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&]() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
  if (progress) {
    // documents done, MB/s, time left, redrawn in place
    while (done.load() < jobs.size()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const size_t d = done.load();
      const double secs = elapsed();
      const double rate = secs > 0 ? double(bytes.load()) / secs : 0;
      // Assumes the remaining documents take as long as the average so far: 20 of 60 done in 10 s
      // leaves 10 * 40 / 20 = 20 s.
      const double left = d ? secs * double(jobs.size() - d) / double(d) : 0;
      const int barWidth = 30;
      // Rounded down: 15 of 60 documents give 7 marks and 23 dots, so the bar is full only when
      // all are done.
      const int filled = jobs.empty() ? barWidth : int(double(barWidth) * double(d) / double(jobs.size()));
      std::string bar(size_t(filled), '#');
      bar.resize(size_t(barWidth), '.');
      std::fprintf(progress, "\r[%s] %zu/%zu documents  %.1f MB/s  %s left ", bar.c_str(), d, jobs.size(),
                   rate / 1e6, Clock(left).c_str());
      std::fflush(progress);
    }
    std::fprintf(progress, "\r%*s\r", 80, "");
    std::fflush(progress);
  }
  // After the joins no worker is left, so failures can be read below without its lock.
  for (std::thread &t : pool) t.join();

  const double secs = elapsed();
  char line[256];
  // A job adds at most one failure, so the subtraction cannot go below zero. A folder that could
  // not be listed counts as a job here.
  std::snprintf(line, sizeof line, "htmlfilter %s: %zu documents, %s in %.2f s (%.1f MB/s) into %s; %zu failed\n",
                cmd.name, jobs.size() - failures.size(), Megabytes(double(bytes.load())).c_str(), secs,
                secs > 0 ? double(bytes.load()) / secs / 1e6 : 0.0, args.outDir.c_str(), failures.size());
  summary->append(line);
  // Threads add failures in the order they finish; sorting by input gives a steadier summary.
  std::sort(failures.begin(), failures.end(), [](const Failure &a, const Failure &b) { return a.input < b.input; });
  for (const Failure &fl : failures) summary->append("  " + fl.input + ": " + fl.reason + "\n");
  // Status 1 means the run took place but some input failed; a run that could not start returns
  // the status from Fail.
  return failures.empty() ? 0 : 1;
}

int RenderMain(int argc, const char *const *argv, const std::function<VwGetRtnsFn(std::string *)> &load,
               const RenderCommand &cmd) {
  RenderArgs args;
  std::string err;
  if (ParseRenderArgs(argc, argv, cmd, &args, &err) != 0) {
    std::fputs(err.c_str(), stderr);
    return kExitUsage;
  }
  if (args.help) {
    std::fputs(CommandHelp(cmd.name).c_str(), stdout);
    return 0;
  }
  const std::string prefix = std::string("htmlfilter ") + cmd.name + ": ";
  if (args.outDir.empty()) {
    // Check the input before loading anything.
    const std::string &file = args.inputs.front();
    // The standard input is duplicated so that each exit below can close fd the same way without
    // closing descriptor 0.
    const int fd = file == "-" ? dup(0) : open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(stderr, "%scannot open %s: %s\n", prefix.c_str(), file.c_str(), std::strerror(errno));
      return kExitUsage;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "%s%s is a folder (convert folders with --out DIR)\n", prefix.c_str(), file.c_str());
      close(fd);
      return kExitUsage;
    }
    VwGetRtnsFn getRtns = load(&err);
    FilterRoutines f;
    if (!getRtns || !LoadFilterRoutines(getRtns, &f, &err)) {
      std::fprintf(stderr, "%s%s\n", prefix.c_str(), err.c_str());
      close(fd);
      return kExitUsage;
    }
    FilterInstance inst(f);
    FileOutput out(stdout);
    uint64_t n = 0;
    const bool ok = RenderFd(&inst, fd, args.fileType, cmd, &out, &n, &err);
    close(fd);
    // Buffered text may fail only when flushed. This test comes before the one on ok, so a write
    // error is the one reported when both went wrong.
    if (std::fflush(stdout) != 0 || out.failed()) {
      std::fprintf(stderr, "%scannot write the standard output\n", prefix.c_str());
      return 1;
    }
    if (!ok) {
      std::fprintf(stderr, "%s%s: %s\n", prefix.c_str(), file.c_str(), err.c_str());
      return kExitUsage;
    }
    return 0;
  }
  VwGetRtnsFn getRtns = load(&err);
  if (!getRtns) {
    std::fprintf(stderr, "%s%s\n", prefix.c_str(), err.c_str());
    return kExitUsage;
  }
  std::string summary;
  // Progress is drawn only when stderr is a terminal, which keeps the redrawn line out of
  // redirected logs; the summary is written either way.
  const int status = RunRenderBatch(getRtns, args, cmd, isatty(2) ? stderr : nullptr, &summary);
  std::fputs(summary.c_str(), stderr);
  return status;
}

}  // namespace hf::host
