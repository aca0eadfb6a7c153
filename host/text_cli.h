// The `text` command: one document rendered to standard output, or many
// documents (files and folders, recursively) converted into a folder on
// several threads, each with a filter instance of its own.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <functional>
#include <string>
#include <vector>

#include "htmlfilter.h"
#include "text_render.h"

namespace hf::host {

struct TextCommand {
  TextOptions options;
  uint16_t fileType = VW_FILETYPE_HTML;
  uint32_t jobs = 0;  // 0: the number of cores
  std::string outDir;
  std::vector<std::string> inputs;
  bool help = false;
};

// The options text of `text --help`.
extern const char kTextUsage[];

// Parses argv[2..] (argv[1] is "text"). 0, or 2 with one line in *err.
int ParseTextCommand(int argc, const char *const *argv, TextCommand *cmd, std::string *err);

// Renders one document held in memory; the text goes to *out. 0, or 2 with
// a message in *err.
int RenderText(VwGetRtnsFn getRtns, const std::string &bytes, uint16_t fileType, const TextOptions &options,
               std::string *out, std::string *err);

// The many-documents mode. Progress goes to `progress` when it is not null
// (a terminal); the closing summary, with every failure and its reason, is
// appended to *summary. 0 when every document was converted, 1 when some
// failed, 2 when nothing could be started.
int RunTextBatch(VwGetRtnsFn getRtns, const TextCommand &cmd, FILE *progress, std::string *summary);

// The whole command: parses, loads the filter through `load` (which returns
// null with a message when it cannot), runs, and prints. Returns the exit
// status.
int TextMain(int argc, const char *const *argv, const std::function<VwGetRtnsFn(std::string *)> &load);

}  // namespace hf::host
