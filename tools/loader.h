// What loading the filter needs of the system: the running executable's
// folder, whether a file exists, a folder's canonical path, and opening the
// library by the system's loader (dlopen, or LoadLibrary on Windows) to take
// the address of its VwGetRtns. The standard streams carry bytes exactly, so
// that a trace is the same file on every system.
#pragma once
#include <string>

#include "htmlfilter.h"

namespace hf::tool {

// The names the library goes by in a folder, most specific first, and the
// name the loader's own search is asked for.
extern const char *const kLibraryNames[];
extern const int kLibraryNameCount;
extern const char kLibrarySearchName[];

// The folder of the running executable, with its final separator; empty when
// it cannot be known.
std::string OwnFolder();

bool FileExists(const std::string &path);

// The canonical path of the folder `path`, with its final separator; empty
// when there is none.
std::string CanonicalFolder(const std::string &path);

// Opens the library (a path, or a name for the loader to search) and returns
// its VwGetRtns; null with a message ("cannot load LIBRARY: REASON" or
// "LIBRARY exports no VwGetRtns"). The library stays loaded.
VwGetRtnsFn OpenFilter(const std::string &library, std::string *err);

// The standard streams in binary mode where the system would otherwise
// translate line ends (Windows); nothing to do elsewhere.
void UseBinaryStdio();

}  // namespace hf::tool
