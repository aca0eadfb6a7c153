// The loader for POSIX systems (dlopen) and for Windows (LoadLibrary).
#include "loader.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <windows.h>

#include <cstdio>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#endif

namespace hf::tool {

#if defined(_WIN32)

// LoadFilter walks this array by kLibraryNameCount, so the two must change together.
const char *const kLibraryNames[] = {"htmlfilter.dll"};
const int kLibraryNameCount = 1;
const char kLibrarySearchName[] = "htmlfilter.dll";

namespace {

// Converts in two passes: the first call, without a buffer, returns the size needed. The explicit
// input length keeps a NUL out of the count. Empty text returns early because the system call
// rejects a length of zero, and a failed conversion gives an empty string.
std::wstring Wide(const std::string &text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n);
  return out;
}

// The reverse of Wide, in the same two passes. The last two arguments must be null for CP_UTF8.
std::string Utf8(const std::wstring &text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The system's message for an error code, without its closing line end.
std::string SystemMessage(DWORD code) {
  wchar_t *text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
  // `text`, hence the cast of a pointer to a pointer. Inserts are ignored because no arguments are
  // supplied for them.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
  std::wstring message = n && text ? std::wstring(text, n) : std::wstring();
  // The system's buffer is released only after its text has been copied into `message`.
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(code) : Utf8(message);
}

}  // namespace

std::string OwnFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A path that does not fit is cut and the full buffer size returned, so only a smaller result
    // is complete. Otherwise the buffer doubles, from 260 to 520 and so on.
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (n == 0) return "";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? "" : Utf8(path.substr(0, slash + 1));
}

// Holds for a folder as well as for a file.
bool FileExists(const std::string &path) { return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string CanonicalFolder(const std::string &path) {
  wchar_t full[MAX_PATH];
  const DWORD n = GetFullPathNameW(Wide(path).c_str(), MAX_PATH, full, nullptr);
  // On success the result is the length without the NUL; when the buffer is too small it is the
  // size required, which is at least MAX_PATH.
  if (n == 0 || n >= MAX_PATH) return "";
  // GetFullPathNameW works on the text alone and accepts paths that do not exist, so the folder
  // itself is checked here.
  const DWORD attributes = GetFileAttributesW(full);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return "";
  std::wstring folder(full, n);
  if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return Utf8(folder);
}

VwGetRtnsFn OpenFilter(const std::string &library, std::string *err) {
  HMODULE module = LoadLibraryW(Wide(library).c_str());
  if (!module) {
    *err = "cannot load " + library + ": " + SystemMessage(GetLastError());
    return nullptr;
  }
  // GetProcAddress gives a generic routine; VwGetRtns is one of the
  // filter's C routines.
  auto getRtns = reinterpret_cast<VwGetRtnsFn>(reinterpret_cast<void *>(GetProcAddress(module, "VwGetRtns")));
  if (!getRtns) *err = library + " exports no VwGetRtns";
  return getRtns;
}

// In text mode the C runtime would write each "\n" as "\r\n" and drop the "\r" again on input.
void UseBinaryStdio() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

#else

const char *const kLibraryNames[] = {HTMLFILTER_SONAME, "libhtmlfilter.so"};
const int kLibraryNameCount = 2;
const char kLibrarySearchName[] = HTMLFILTER_SONAME;

std::string OwnFolder() {
  char path[PATH_MAX];
  // readlink adds no NUL, so the string is built from the returned length. Where /proc is not
  // available the result is empty, and LoadFilter goes on to the loader's own search.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  std::string dir(path, size_t(n));
  const size_t slash = dir.rfind('/');
  return slash == std::string::npos ? "" : dir.substr(0, slash + 1);
}

// F_OK asks only for existence, so an unreadable library still counts as found and OpenFilter
// reports why it fails.
bool FileExists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

std::string CanonicalFolder(const std::string &path) {
  char real[PATH_MAX];
  // realpath resolves symbolic links and "..", and fails when part of the path is missing.
  if (!realpath(path.c_str(), real)) return "";
  std::string folder(real);
  // The root folder already ends in a slash and gets no second one.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

VwGetRtnsFn OpenFilter(const std::string &library, std::string *err) {
  // RTLD_NOW resolves the library's functions at once, so a missing one is reported here rather
  // than at a later call. RTLD_LOCAL keeps its symbols from serving libraries loaded afterwards.
  void *handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror clears its message when read, so it is called once and the result kept.
    const char *why = dlerror();
    *err = "cannot load " + library + ": " + (why ? why : "unknown error");
    return nullptr;
  }
  auto getRtns = reinterpret_cast<VwGetRtnsFn>(dlsym(handle, "VwGetRtns"));
  if (!getRtns) *err = library + " exports no VwGetRtns";
  return getRtns;
}

void UseBinaryStdio() {}

#endif

}  // namespace hf::tool
