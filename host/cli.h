// The command line of the htmlfilter tool: `trace [OPTIONS] FILE` and
// `check-resume [OPTIONS] FILE`, their options, and reading FILE (or the
// standard input for -).
#pragma once
#include <stdint.h>

#include <string>

#include "trace.h"

namespace hf::host {

enum class Command { kTrace, kCheckResume };

struct CommandLine {
  Command command = Command::kTrace;
  TraceOptions options;
  std::string file;
};

// Parses argv[1..argc-1] (argv[0] is the program). Returns 0, or 2 with a
// message in *err.
int ParseCommandLine(int argc, const char *const *argv, CommandLine *cmd, std::string *err);

// A number in hex (0x / 0X) or decimal within [min, max].
bool ParseNumber(const char *text, uint32_t min, uint32_t max, uint32_t *value);

// Reads the whole file, or the standard input for "-". False with a message.
bool ReadInput(const std::string &file, std::string *bytes, std::string *err);

// Runs the parsed command on `getRtns` and returns the exit status.
int RunCommand(const CommandLine &cmd, VwGetRtnsFn getRtns, std::string *out, std::string *err);

}  // namespace hf::host
