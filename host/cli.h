// The command line of the htmlfilter tool. One table lists its commands
// (`trace`, `check-resume`, `text`, `html`, `help`), each with its one-line
// summary,
// its help text, its exit statuses and the function that runs it; `Main`
// dispatches on it and answers `--help`, `COMMAND --help` and `--version`.
// A new command is one more row of that table (see Commands() in cli.cpp).
//
// Also here: the options of `trace` and `check-resume`, and reading FILE
// (or the standard input for -).
#pragma once
#include <stdint.h>

#include <functional>
#include <string>

#include "trace.h"

namespace hf::host {

// Finds and loads the filter library: VwGetRtns, or null with a message.
using FilterLoader = std::function<VwGetRtnsFn(std::string *)>;

// Runs one command: argv[1] is the command's name, its options follow.
// Writes to the standard output and error; returns the exit status.
using CommandMain = int (*)(int argc, const char *const *argv, const FilterLoader &load);

struct CommandInfo {
  const char *name;
  const char *summary;  // one line, for `htmlfilter --help`
  const char *help;     // `htmlfilter NAME --help`: usage, what it does, its options
  const char *exits;    // its exit statuses, one "  N  meaning" line each
  bool fileTypes;       // takes --type: its help lists the file types
  CommandMain main;
};

// The commands, in the order `htmlfilter --help` lists them.
const CommandInfo *Commands(size_t *count);
// The command of that name, or null.
const CommandInfo *FindCommand(const std::string &name);

// The file types a document can be opened as, with the names the filter
// gives them, in the filter's own order.
struct FileTypeName {
  uint16_t id;
  const char *name;
};
extern const FileTypeName kFileTypeNames[VW_FILETYPE_COUNT];

// `htmlfilter --help`, and `htmlfilter NAME --help` (empty for an unknown
// command).
std::string MainHelp();
std::string CommandHelp(const std::string &name);

// The whole command line: dispatches argv[1] through the command table.
// Returns the exit status.
int Main(int argc, const char *const *argv, const FilterLoader &load);

// `trace` and `check-resume`.
enum class Command { kTrace, kCheckResume };

struct CommandLine {
  Command command = Command::kTrace;
  TraceOptions options;
  std::string file;
  bool help = false;  // --help: nothing else was looked at
};

// Parses argv[1..argc-1] (argv[1] is `trace` or `check-resume`). Without
// --stop, check-resume stops at every kind (para, row and rowdesc). Returns
// 0, or 2 with one line in *err.
int ParseCommandLine(int argc, const char *const *argv, CommandLine *cmd, std::string *err);

// A number in hex (0x / 0X) or decimal within [min, max].
bool ParseNumber(const char *text, uint32_t min, uint32_t max, uint32_t *value);

// Reads FIRST[|SECOND]=TARGET (an empty FIRST is a null first string, a
// missing |SECOND a null second one; TARGET hex or decimal). False when the
// text has no "=" or TARGET is not a number.
bool ParseKnownTarget(const std::string &text, KnownTargetOption *option);

// Reads the whole file, or the standard input for "-". False with a message.
bool ReadInput(const std::string &file, std::string *bytes, std::string *err);

// Runs the parsed command on `getRtns` and returns the exit status.
int RunCommand(const CommandLine &cmd, VwGetRtnsFn getRtns, std::string *out, std::string *err);

}  // namespace hf::host
