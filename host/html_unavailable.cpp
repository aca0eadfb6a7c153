// The html command in builds without the renderers (Windows, where their
// reading of host character sets through iconv is not there).
#include <cstdio>

#include "html_cli.h"
#include "trace.h"

namespace hf::host {

const char kHtmlUsage[] =
    "usage: htmlfilter html ...\n"
    "The html command is not part of this build.\n";

int HtmlMain(int, const char *const *, const std::function<VwGetRtnsFn(std::string *)> &) {
  std::fputs("htmlfilter html: the html command is not part of this build\n", stderr);
  return kExitUsage;
}

}  // namespace hf::host
