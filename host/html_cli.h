// The `html` command: one document rebuilt as a standalone HTML page on
// standard output, or many documents converted into a folder, with the
// command line and the many-documents mode of render_cli.h.
#pragma once
#include <stdint.h>

#include <functional>
#include <string>

#include "htmlfilter.h"
#include "render_cli.h"

namespace hf::host {

// The options text of `html --help`.
extern const char kHtmlUsage[];

RenderCommand HtmlCommand();

// Rebuilds one document held in memory; the page goes to *out. 0, or 2 with
// a message in *err.
int RenderHtml(VwGetRtnsFn getRtns, const std::string &bytes, uint16_t fileType, std::string *out,
               std::string *err);

// The whole command; returns the exit status.
int HtmlMain(int argc, const char *const *argv, const std::function<VwGetRtnsFn(std::string *)> &load);

}  // namespace hf::host
