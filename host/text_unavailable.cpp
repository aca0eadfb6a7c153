// The text command in builds without the text renderer (Windows, where the
// renderer's reading of host character sets through iconv is not there).
#include <cstdio>

#include "text_cli.h"
#include "trace.h"

namespace hf::host {

const char kTextUsage[] =
    "usage: htmlfilter text ...\n"
    "The text command is not part of this build.\n";

int TextMain(int, const char *const *, const std::function<VwGetRtnsFn(std::string *)> &) {
  std::fputs("htmlfilter text: the text command is not part of this build\n", stderr);
  return kExitUsage;
}

}  // namespace hf::host
