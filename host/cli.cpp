// Option parsing and input reading for the htmlfilter tool, kept in the host
// library so that the option rules can be exercised in-process.
#include "cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace hf::host {
namespace {

const char kUsage[] =
    "usage: htmlfilter trace [--type ID] [--stop KINDS] [--chunk N] [--no-merge] [--direct] FILE\n"
    "       htmlfilter check-resume [--type ID] [--stop KINDS] [--chunk N] [--no-merge] FILE\n"
    "       htmlfilter text [--type ID] [--width N] [--ansi] [--hidden] [--jobs N --out DIR] FILE... (text --help)\n"
    "FILE may be - for the standard input; KINDS is a comma list of para, row, rowdesc\n";

int Fail(std::string *err, const std::string &message) {
  err->append("htmlfilter: " + message);
  if (message.back() != '\n') err->push_back('\n');
  return kExitUsage;
}

bool ParseStop(const std::string &list, TraceOptions *o) {
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    const std::string kind = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (kind == "para") o->stopPara = true;
    else if (kind == "row") o->stopRow = true;
    else if (kind == "rowdesc") o->stopRowDesc = true;
    else return false;
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

}  // namespace

bool ParseNumber(const char *text, uint32_t min, uint32_t max, uint32_t *value) {
  unsigned base = 10;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  if (!*text) return false;
  uint64_t v = 0;
  for (; *text; ++text) {
    unsigned d;
    const char c = *text;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
    else return false;
    v = v * base + d;
    if (v > max) return false;
  }
  if (v < min) return false;
  *value = uint32_t(v);
  return true;
}

int ParseCommandLine(int argc, const char *const *argv, CommandLine *cmd, std::string *err) {
  *cmd = CommandLine();
  if (argc < 2) return Fail(err, std::string("no command\n") + kUsage);
  const std::string command = argv[1];
  if (command == "trace") cmd->command = Command::kTrace;
  else if (command == "check-resume") cmd->command = Command::kCheckResume;
  else return Fail(err, "unknown command '" + command + "'\n" + kUsage);

  bool haveFile = false;
  bool optionsEnded = false;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (optionsEnded || arg == "-" || arg.compare(0, 2, "--") != 0) {
      if (haveFile) return Fail(err, "more than one FILE");
      cmd->file = arg;
      haveFile = true;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // --name VALUE or --name=VALUE for the options that take a value.
    std::string value;
    bool inlineValue = false;
    const size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      inlineValue = true;
    }
    const bool takesValue = arg == "--type" || arg == "--stop" || arg == "--chunk";
    if (takesValue && !inlineValue) {
      if (i + 1 >= argc) return Fail(err, arg + " needs a value");
      value = argv[++i];
    } else if (!takesValue && inlineValue) {
      return Fail(err, arg + " takes no value");
    }
    uint32_t n = 0;
    if (arg == "--type") {
      if (!ParseNumber(value.c_str(), 0, 0xFFFF, &n)) return Fail(err, "--type: not a file type 0..0xFFFF: " + value);
      cmd->options.fileType = uint16_t(n);
    } else if (arg == "--stop") {
      if (!ParseStop(value, &cmd->options)) return Fail(err, "--stop: not a list of para, row, rowdesc: " + value);
    } else if (arg == "--chunk") {
      if (!ParseNumber(value.c_str(), 1, VW_HOST_READ_COUNT, &n)) return Fail(err, "--chunk: not 1..2048: " + value);
      cmd->options.chunk = n;
    } else if (arg == "--no-merge") {
      cmd->options.merge = false;
    } else if (arg == "--direct" && cmd->command == Command::kTrace) {
      cmd->options.direct = true;
    } else {
      return Fail(err, "unknown option " + arg + " for " + command + "\n" + kUsage);
    }
  }
  if (!haveFile) return Fail(err, "no FILE\n" + std::string(kUsage));
  return 0;
}

bool ReadInput(const std::string &file, std::string *bytes, std::string *err) {
  FILE *in = file == "-" ? stdin : std::fopen(file.c_str(), "rb");
  if (!in) {
    err->append("htmlfilter: cannot open " + file + ": " + std::strerror(errno) + "\n");
    return false;
  }
  bytes->clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) bytes->append(buf, n);
  const bool failed = std::ferror(in) != 0;
  const int error = errno;
  if (in != stdin) std::fclose(in);
  if (failed) {
    err->append("htmlfilter: cannot read " + file + ": " + std::strerror(error) + "\n");
    return false;
  }
  return true;
}

int RunCommand(const CommandLine &cmd, VwGetRtnsFn getRtns, std::string *out, std::string *err) {
  std::string bytes;
  if (!ReadInput(cmd.file, &bytes, err)) return kExitUsage;
  if (cmd.command == Command::kTrace) return RunTrace(getRtns, bytes, cmd.options, out, err);
  return CheckResume(getRtns, bytes, cmd.options, out, err);
}

}  // namespace hf::host
