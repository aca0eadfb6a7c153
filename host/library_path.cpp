/*
 * Asks the system loader which module contains an address and returns that module's file path,
 * with one implementation for Windows and one for dladdr platforms.
 */
#include "library_path.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace hf::host {

#if defined(_WIN32)

std::string LibraryPathOf(const void *address) {
  HMODULE module = nullptr;
  // The reference count stays unchanged, so the handle needs no FreeLibrary.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCWSTR>(address), &module)) {
    return "";
  }
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut short.
  if (n == 0 || n >= MAX_PATH) return "";
  // The first call only measures; passing n leaves the terminator out of the result.
  const int size = WideCharToMultiByte(CP_UTF8, 0, path, int(n), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(size > 0 ? size : 0), '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, path, int(n), out.data(), size, nullptr, nullptr);
  return out;
}

#else

std::string LibraryPathOf(const void *address) {
  Dl_info info;
  if (dladdr(address, &info) != 0 && info.dli_fname && *info.dli_fname) return info.dli_fname;
  return "";
}

#endif

}  // namespace hf::host
