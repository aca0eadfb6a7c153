// The `text` command: one document rendered to standard output, or many
// documents (files and folders, recursively) converted into a folder, with
// the command line and the many-documents mode of render_cli.h.
#pragma once
#include <stdint.h>

#include <functional>
#include <string>

#include "htmlfilter.h"
#include "render_cli.h"
#include "text_render.h"

namespace hf::host {

// The options text of `text --help`.
extern const char kTextUsage[];

// The command, rendering with `options` (which its own options set).
RenderCommand TextCommand(TextOptions *options);

// Renders one document held in memory; the text goes to *out. 0, or 2 with
// a message in *err.
int RenderText(VwGetRtnsFn getRtns, const std::string &bytes, uint16_t fileType, const TextOptions &options,
               std::string *out, std::string *err);

// The whole command; returns the exit status.
int TextMain(int argc, const char *const *argv, const std::function<VwGetRtnsFn(std::string *)> &load);

}  // namespace hf::host
