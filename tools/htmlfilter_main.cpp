// The htmlfilter command. It loads the filter library at run time, as a host
// engine would, and knows it only through VwGetRtns; the commands themselves
// are in the host library (host/cli.h).
//
// The library is looked for, in order: in the executable's own folder (a
// build tree), in the library folder beside it (HF_BIN_TO_LIB, ../lib once
// installed), and by its soname through the loader's own search
// (LD_LIBRARY_PATH, the executable's run path, the system's folders). The
// first file that exists is the one loaded: when it cannot be loaded, the
// command says why instead of falling back to another copy.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli.h"

#ifndef HF_BIN_TO_LIB
#define HF_BIN_TO_LIB "../lib"
#endif

namespace {

// The folder of the running executable, with its final slash; empty when it
// cannot be known.
std::string OwnFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string dir(path, size_t(n));
  const size_t slash = dir.rfind('/');
  return slash == std::string::npos ? "" : dir.substr(0, slash + 1);
}

VwGetRtnsFn Open(const std::string &library, std::string *err) {
  void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char *why = dlerror();
    *err = "cannot load " + library + ": " + (why ? why : "unknown error");
    return nullptr;
  }
  auto getRtns = reinterpret_cast<VwGetRtnsFn>(dlsym(handle, "VwGetRtns"));
  if (!getRtns) *err = library + " exports no VwGetRtns";
  return getRtns;
}

// The filter's VwGetRtns, or null with a message. Loaded once per process.
VwGetRtnsFn LoadFilter(std::string *err) {
  static VwGetRtnsFn loaded = nullptr;
  if (loaded) return loaded;
  std::vector<std::string> folders;
  const std::string own = OwnFolder();
  if (!own.empty()) {
    folders.push_back(own);
    char lib[PATH_MAX];
    if (realpath((own + HF_BIN_TO_LIB).c_str(), lib) && own != std::string(lib) + "/") {
      folders.push_back(std::string(lib) + "/");
    }
  }
  std::string tried;
  for (const std::string &folder : folders) {
    for (const char *name : {HTMLFILTER_SONAME, "libhtmlfilter.so"}) {
      const std::string path = folder + name;
      if (access(path.c_str(), F_OK) != 0) continue;
      loaded = Open(path, err);
      return loaded;
    }
    tried += (tried.empty() ? "" : ", ") + folder;
  }
  loaded = Open(HTMLFILTER_SONAME, err);
  if (!loaded && !tried.empty()) *err += " (not in " + tried + " either)";
  return loaded;
}

}  // namespace

int main(int argc, char **argv) { return hf::host::Main(argc, argv, &LoadFilter); }
