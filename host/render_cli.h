// What the commands that render documents (`text`, `html`) share: their
// command line (the file type, FILE or the many-documents options, --help),
// one document rendered to standard output or into a string, and the
// many-documents mode, which converts files and folders (recursively) into a
// folder on several threads, each with a filter instance of its own. A
// command gives its name, the extension of the files it writes, its options
// and how to make its renderer; its --help is its row of the command table
// (cli.h).
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "call_reader.h"
#include "htmlfilter.h"
#include "render_output.h"

namespace hf::host {

struct RenderCommand {
  const char *name = "";       // as typed: "text"
  const char *extension = "";  // of the files written with --out: ".txt"
  // The command's own options, without a value and with one.
  std::vector<std::string> flags, valued;
  // Takes one of them (`value` empty for a flag); 0, or 2 with one line
  // (without the command's prefix) in *err.
  std::function<int(const std::string &option, const std::string &value, std::string *err)> option;
  // A renderer for one document, writing into `out`.
  std::function<std::unique_ptr<CallReader>(TextOutput *out)> make;
};

struct RenderArgs {
  uint16_t fileType = VW_FILETYPE_HTML;
  uint32_t jobs = 0;  // 0: the number of cores
  std::string outDir;
  std::vector<std::string> inputs;
  bool help = false;
};

// The file types --type accepts, in the filter's order.
extern const uint16_t kRenderFileTypes[16];

// Parses argv[2..] (argv[1] is the command). 0, or 2 with one line in *err.
int ParseRenderArgs(int argc, const char *const *argv, const RenderCommand &cmd, RenderArgs *args,
                    std::string *err);

// Renders one document held in memory into *out. 0, or 2 with a message in
// *err.
int RenderBytes(VwGetRtnsFn getRtns, const std::string &bytes, uint16_t fileType, const RenderCommand &cmd,
                std::string *out, std::string *err);

// The many-documents mode. Progress goes to `progress` when it is not null
// (a terminal); the closing summary, with every failure and its reason, is
// appended to *summary. 0 when every document was converted, 1 when some
// failed, 2 when nothing could be started.
int RunRenderBatch(VwGetRtnsFn getRtns, const RenderArgs &args, const RenderCommand &cmd, FILE *progress,
                   std::string *summary);

// The whole command: parses, loads the filter through `load` (which returns
// null with a message when it cannot), runs, and prints. Returns the exit
// status.
int RenderMain(int argc, const char *const *argv, const std::function<VwGetRtnsFn(std::string *)> &load,
               const RenderCommand &cmd);

}  // namespace hf::host
