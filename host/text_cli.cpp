// The `text` command line, the one-document run and the many-documents run.
#include "text_cli.h"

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

const char kTextUsage[] =
    "usage: htmlfilter text [--type ID] [--width N] [--ansi] [--hidden] FILE\n"
    "       htmlfilter text [OPTIONS] [--jobs N] --out DIR FILE|DIR...\n"
    "\n"
    "Renders what the filter sends as UTF-8 text: paragraphs wrapped to the width,\n"
    "lists, tables drawn with box-drawing characters, images as [image: ALT], links\n"
    "numbered with their addresses listed at the end, document properties as a\n"
    "header, footnotes after the text.\n"
    "\n"
    "Options:\n"
    "  --type ID     file type to open the document as, one of the file types\n"
    "                below (default 0x44D)\n"
    "  --width N     line width in columns, 10..10000 (default 78)\n"
    "  --ansi        bold, italic, underline, strike-through and colours as\n"
    "                terminal escape codes\n"
    "  --hidden      also show hidden regions (comments, noframes)\n"
    "  --out DIR     convert every document found (folders recursively) into DIR,\n"
    "                keeping relative paths, as NAME.txt\n"
    "  --jobs N      documents converted at once with --out (default: the cores)\n"
    "  -h, --help    this text\n"
    "FILE may be - for the standard input.\n";

namespace {

constexpr uint16_t kFileTypes[] = {0x44D, 0x455, 0x456, 0x457, 0x481, 0x458, 0x459, 0x45A,
                                   0x45B, 0x45C, 0x45D, 0x47B, 0x47C, 0x47D, 0x49E, 0x49D};
constexpr uint32_t kMaxJobs = 1024;

int Fail(std::string *err, const std::string &message) {
  err->append("htmlfilter text: " + message + "\n");
  return kExitUsage;
}

std::string Reason(int error) { return std::strerror(error); }

// Reads a file (or the standard input) that cannot be read in place.
bool ReadAll(int fd, std::string *bytes, std::string *err) {
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *err = Reason(errno);
      return false;
    }
    if (n == 0) return true;
    bytes->append(buf, size_t(n));
    if (bytes->size() > kMaxDocumentSize) {
      *err = "larger than 2 GB";
      return false;
    }
  }
}

// Renders the document open on `fd` through `inst`: in place when it is a
// regular file, otherwise after reading it whole.
bool RenderFd(FilterInstance *inst, int fd, uint16_t fileType, const TextOptions &options, TextOutput *out,
              uint64_t *bytesRead, std::string *err) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *err = Reason(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *err = "is a directory";
    return false;
  }
  TextRenderer renderer(options, out);
  bool ok;
  std::string why;
  if (S_ISREG(st.st_mode)) {
    if (uint64_t(st.st_size) > kMaxDocumentSize) {
      *err = "larger than 2 GB";
      return false;
    }
    FileStream stream;
    InitFileStream(&stream, fd, uint32_t(st.st_size));
    ok = inst->Read(&stream.routines, stream.size, fileType, &renderer, &why);
    *bytesRead = uint64_t(st.st_size);
  } else {
    std::string bytes;
    if (!ReadAll(fd, &bytes, err)) return false;
    MemoryStream stream;
    InitMemoryStream(&stream, bytes, VW_HOST_READ_COUNT);
    ok = inst->Read(&stream.routines, stream.size, fileType, &renderer, &why);
    *bytesRead = bytes.size();
  }
  renderer.Finish();
  if (!ok) *err = why;
  return ok;
}

bool IsDocumentName(const fs::path &p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".html" || ext == ".htm" || ext == ".xhtml" || ext == ".xht" || ext == ".shtml";
}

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

std::string Clock(double seconds) {
  if (seconds < 0 || seconds > 359999) seconds = 0;
  const long s = long(seconds + 0.5);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
  return buf;
}

}  // namespace

int ParseTextCommand(int argc, const char *const *argv, TextCommand *cmd, std::string *err) {
  *cmd = TextCommand();
  bool optionsEnded = false;
  bool jobsGiven = false;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      cmd->inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      cmd->help = true;
      return 0;
    }
    std::string value;
    bool inlineValue = false;
    const size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      inlineValue = true;
    }
    const bool takesValue = arg == "--type" || arg == "--width" || arg == "--jobs" || arg == "--out";
    const bool flag = arg == "--ansi" || arg == "--hidden";
    if (!takesValue && !flag) return Fail(err, "unknown option " + arg + " (see htmlfilter text --help)");
    if (flag && inlineValue) return Fail(err, arg + " takes no value");
    if (takesValue && !inlineValue) {
      if (i + 1 >= argc) return Fail(err, arg + " needs a value");
      value = argv[++i];
    }
    uint32_t n = 0;
    if (arg == "--type") {
      const bool known = ParseNumber(value.c_str(), 0, 0xFFFF, &n) &&
                         std::find(std::begin(kFileTypes), std::end(kFileTypes), n) != std::end(kFileTypes);
      if (!known) return Fail(err, "unknown file type " + value + " (see htmlfilter text --help)");
      cmd->fileType = uint16_t(n);
    } else if (arg == "--width") {
      if (!ParseNumber(value.c_str(), kMinTextWidth, kMaxTextWidth, &n)) {
        return Fail(err, "--width: not a number of columns 10..10000: " + value);
      }
      cmd->options.width = n;
    } else if (arg == "--jobs") {
      if (!ParseNumber(value.c_str(), 1, kMaxJobs, &n)) return Fail(err, "--jobs: not a number 1..1024: " + value);
      cmd->jobs = n;
      jobsGiven = true;
    } else if (arg == "--out") {
      if (value.empty()) return Fail(err, "--out needs a folder");
      cmd->outDir = value;
    } else if (arg == "--ansi") {
      cmd->options.ansi = true;
    } else {
      cmd->options.hidden = true;
    }
  }
  if (cmd->inputs.empty()) return Fail(err, "no FILE (see htmlfilter text --help)");
  if (cmd->outDir.empty()) {
    if (jobsGiven) return Fail(err, "--jobs works with --out DIR");
    if (cmd->inputs.size() > 1) return Fail(err, "more than one FILE: use --out DIR to convert several");
  } else if (std::find(cmd->inputs.begin(), cmd->inputs.end(), "-") != cmd->inputs.end()) {
    return Fail(err, "the standard input cannot be converted with --out");
  }
  return 0;
}

int RenderText(VwGetRtnsFn getRtns, const std::string &bytes, uint16_t fileType, const TextOptions &options,
               std::string *out, std::string *err) {
  FilterRoutines f;
  std::string why;
  if (!LoadFilterRoutines(getRtns, &f, &why)) return Fail(err, why);
  if (bytes.size() > kMaxDocumentSize) return Fail(err, "the document is larger than 2 GB");
  FilterInstance inst(f);
  StringOutput sink(out);
  TextRenderer renderer(options, &sink);
  MemoryStream stream;
  InitMemoryStream(&stream, bytes, VW_HOST_READ_COUNT);
  const bool ok = inst.Read(&stream.routines, stream.size, fileType, &renderer, &why);
  renderer.Finish();
  if (!ok) return Fail(err, why);
  return 0;
}

int RunTextBatch(VwGetRtnsFn getRtns, const TextCommand &cmd, FILE *progress, std::string *summary) {
  FilterRoutines f;
  std::string why;
  if (!LoadFilterRoutines(getRtns, &f, &why)) return Fail(summary, why);
  std::error_code ec;
  const fs::path outDir = fs::path(cmd.outDir);
  fs::create_directories(outDir, ec);
  if (!fs::is_directory(outDir, ec)) return Fail(summary, "cannot make the folder " + cmd.outDir);
  const fs::path outCanonical = fs::weakly_canonical(outDir, ec);

  // The documents, with their places in the output folder.
  std::vector<Job> jobs;
  std::set<fs::path> taken;
  auto add = [&](const std::string &input, const fs::path &relative) {
    fs::path out = outDir / relative;
    out.replace_extension(".txt");
    if (!taken.insert(out).second) {
      out = outDir / relative;
      out += ".txt";
      taken.insert(out);
    }
    jobs.push_back(Job{input, out, {}});
  };
  for (const std::string &input : cmd.inputs) {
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
      std::sort(found.begin(), found.end());
      for (const fs::path &p : found) add(p.string(), p.lexically_relative(in));
      if (ec) jobs.push_back(Job{input, {}, "cannot list: " + ec.message()});
    } else {
      add(input, in.filename());
    }
  }

  std::vector<Failure> failures;
  std::mutex failuresLock;
  std::atomic<size_t> next{0}, done{0};
  std::atomic<uint64_t> bytes{0};
  unsigned threads = cmd.jobs ? cmd.jobs : std::max(1u, std::thread::hardware_concurrency());
  threads = unsigned(std::min<size_t>(threads, std::max<size_t>(jobs.size(), 1)));

  auto worker = [&]() {
    // One filter instance per thread; each document's state lives in its
    // renderer, which the instance's user values name.
    FilterInstance inst(f);
    for (;;) {
      const size_t i = next.fetch_add(1);
      if (i >= jobs.size()) break;
      const Job &job = jobs[i];
      std::string reason = job.missing;
      if (reason.empty() && !inst.ok()) reason = "the filter could not allocate an instance";
      if (reason.empty()) {
        const int fd = open(job.input.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
          reason = Reason(errno);
        } else {
          std::error_code e;
          fs::create_directories(job.output.parent_path(), e);
          FILE *out = std::fopen(job.output.c_str(), "wb");
          if (!out) {
            reason = "cannot write " + job.output.string() + ": " + Reason(errno);
          } else {
            FileOutput sink(out);
            uint64_t n = 0;
            if (!RenderFd(&inst, fd, cmd.fileType, cmd.options, &sink, &n, &reason) && reason.empty()) {
              reason = "not converted";
            }
            bytes += n;
            if (std::fclose(out) != 0 || sink.failed()) {
              if (reason.empty()) reason = "cannot write " + job.output.string();
            }
            if (!reason.empty() && reason == "is a directory") std::remove(job.output.c_str());
          }
          close(fd);
        }
      }
      if (!reason.empty()) {
        std::lock_guard<std::mutex> lock(failuresLock);
        failures.push_back({job.input, reason});
      }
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
      const double left = d ? secs * double(jobs.size() - d) / double(d) : 0;
      const int barWidth = 30;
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
  for (std::thread &t : pool) t.join();

  const double secs = elapsed();
  char line[256];
  std::snprintf(line, sizeof line, "htmlfilter text: %zu documents, %s in %.2f s (%.1f MB/s) into %s; %zu failed\n",
                jobs.size() - failures.size(), Megabytes(double(bytes.load())).c_str(), secs,
                secs > 0 ? double(bytes.load()) / secs / 1e6 : 0.0, cmd.outDir.c_str(), failures.size());
  summary->append(line);
  std::sort(failures.begin(), failures.end(), [](const Failure &a, const Failure &b) { return a.input < b.input; });
  for (const Failure &fl : failures) summary->append("  " + fl.input + ": " + fl.reason + "\n");
  return failures.empty() ? 0 : 1;
}

int TextMain(int argc, const char *const *argv, const std::function<VwGetRtnsFn(std::string *)> &load) {
  TextCommand cmd;
  std::string err;
  if (ParseTextCommand(argc, argv, &cmd, &err) != 0) {
    std::fputs(err.c_str(), stderr);
    return kExitUsage;
  }
  if (cmd.help) {
    std::fputs(CommandHelp("text").c_str(), stdout);
    return 0;
  }
  if (cmd.outDir.empty()) {
    // Check the input before loading anything.
    const std::string &file = cmd.inputs.front();
    const int fd = file == "-" ? dup(0) : open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(stderr, "htmlfilter text: cannot open %s: %s\n", file.c_str(), std::strerror(errno));
      return kExitUsage;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "htmlfilter text: %s is a folder (convert folders with --out DIR)\n", file.c_str());
      close(fd);
      return kExitUsage;
    }
    VwGetRtnsFn getRtns = load(&err);
    if (!getRtns) {
      std::fprintf(stderr, "htmlfilter text: %s\n", err.c_str());
      close(fd);
      return kExitUsage;
    }
    FilterRoutines f;
    if (!LoadFilterRoutines(getRtns, &f, &err)) {
      std::fprintf(stderr, "htmlfilter text: %s\n", err.c_str());
      close(fd);
      return kExitUsage;
    }
    FilterInstance inst(f);
    FileOutput out(stdout);
    uint64_t n = 0;
    const bool ok = RenderFd(&inst, fd, cmd.fileType, cmd.options, &out, &n, &err);
    close(fd);
    if (std::fflush(stdout) != 0 || out.failed()) {
      std::fprintf(stderr, "htmlfilter text: cannot write the standard output\n");
      return 1;
    }
    if (!ok) {
      std::fprintf(stderr, "htmlfilter text: %s: %s\n", file.c_str(), err.c_str());
      return kExitUsage;
    }
    return 0;
  }
  VwGetRtnsFn getRtns = load(&err);
  if (!getRtns) {
    std::fprintf(stderr, "htmlfilter text: %s\n", err.c_str());
    return kExitUsage;
  }
  std::string summary;
  const int status = RunTextBatch(getRtns, cmd, isatty(2) ? stderr : nullptr, &summary);
  std::fputs(summary.c_str(), stderr);
  return status;
}

}  // namespace hf::host
