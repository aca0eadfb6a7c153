// The bench command in builds without the counting host and its driver
// (Windows, where the stand-in host offers trace and check-resume only).
#include <cstdio>

#include "bench_cli.h"
#include "trace.h"

namespace hf::host {

const char kBenchHelp[] =
    "usage: htmlfilter bench ...\n"
    "The bench command is not part of this build.\n";

const char kBenchExits[] = "  2  the command is not part of this build\n";

int BenchMain(int, const char *const *, const std::function<VwGetRtnsFn(std::string *)> &) {
  std::fputs("htmlfilter bench: the bench command is not part of this build\n", stderr);
  return kExitUsage;
}

}  // namespace hf::host
