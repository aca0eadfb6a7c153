// The htmlfilter command. It loads the filter library at run time, as a host
// engine would, and knows it only through VwGetRtns; the commands themselves
// are in the host library (host/cli.h).
//
// The library is looked for, in order: in the executable's own folder (a
// build tree), in the library folder beside it (HF_BIN_TO_LIB, ../lib once
// installed), and by its soname through the loader's own search
// (LD_LIBRARY_PATH, the executable's run path, the system's folders; on
// Windows htmlfilter.dll through LoadLibrary's search). The first file that
// exists is the one loaded: when it cannot be loaded, the command says why
// instead of falling back to another copy. What this needs of the system is
// in tools/loader.h.
#include <string>
#include <vector>

#include "cli.h"
#include "loader.h"

#ifndef HF_BIN_TO_LIB
#define HF_BIN_TO_LIB "../lib"
#endif

namespace {

using hf::tool::OpenFilter;

// The filter's VwGetRtns, or null with a message. Loaded once per process.
VwGetRtnsFn LoadFilter(std::string *err) {
  static VwGetRtnsFn loaded = nullptr;
  if (loaded) return loaded;
  std::vector<std::string> folders;
  const std::string own = hf::tool::OwnFolder();
  if (!own.empty()) {
    folders.push_back(own);
    const std::string lib = hf::tool::CanonicalFolder(own + HF_BIN_TO_LIB);
    if (!lib.empty() && lib != own) folders.push_back(lib);
  }
  std::string tried;
  for (const std::string &folder : folders) {
    for (int i = 0; i < hf::tool::kLibraryNameCount; ++i) {
      const std::string path = folder + hf::tool::kLibraryNames[i];
      if (!hf::tool::FileExists(path)) continue;
      loaded = OpenFilter(path, err);
      return loaded;
    }
    tried += (tried.empty() ? "" : ", ") + folder;
  }
  loaded = OpenFilter(hf::tool::kLibrarySearchName, err);
  if (!loaded && !tried.empty()) *err += " (not in " + tried + " either)";
  return loaded;
}

}  // namespace

int main(int argc, char **argv) {
  hf::tool::UseBinaryStdio();
  return hf::host::Main(argc, argv, &LoadFilter);
}
