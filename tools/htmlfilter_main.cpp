// The htmlfilter tool: `trace` and `check-resume` on one document, and
// `text`, which renders documents as text. It loads
// libhtmlfilter.so from the directory of its own executable, as a host
// engine would, and knows the filter only through VwGetRtns.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "cli.h"
#include "text_cli.h"

namespace {

// The directory of the running executable, with its final slash.
std::string OwnDirectory() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "./";
  std::string dir(path, size_t(n));
  const size_t slash = dir.rfind('/');
  return slash == std::string::npos ? "./" : dir.substr(0, slash + 1);
}

void Write(FILE *to, const std::string &text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), to);
}

}  // namespace

// The filter's VwGetRtns, or null with a message.
VwGetRtnsFn LoadFilter(std::string *err) {
  const std::string library = OwnDirectory() + "libhtmlfilter.so";
  void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    *err = "cannot load " + library + ": " + dlerror();
    return nullptr;
  }
  auto getRtns = reinterpret_cast<VwGetRtnsFn>(dlsym(handle, "VwGetRtns"));
  if (!getRtns) *err = library + " exports no VwGetRtns";
  return getRtns;
}

int main(int argc, char **argv) {
  if (argc >= 2 && std::string(argv[1]) == "text") return hf::host::TextMain(argc, argv, &LoadFilter);
  hf::host::CommandLine cmd;
  std::string out, err;
  if (hf::host::ParseCommandLine(argc, argv, &cmd, &err) != 0) {
    Write(stderr, err);
    return hf::host::kExitUsage;
  }
  const std::string library = OwnDirectory() + "libhtmlfilter.so";
  void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "htmlfilter: cannot load %s: %s\n", library.c_str(), dlerror());
    return hf::host::kExitUsage;
  }
  auto getRtns = reinterpret_cast<VwGetRtnsFn>(dlsym(handle, "VwGetRtns"));
  if (!getRtns) {
    std::fprintf(stderr, "htmlfilter: %s exports no VwGetRtns\n", library.c_str());
    return hf::host::kExitUsage;
  }
  const int status = hf::host::RunCommand(cmd, getRtns, &out, &err);
  Write(stdout, out);
  Write(stderr, err);
  std::fflush(stdout);
  return status;
}
