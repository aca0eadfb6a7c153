// The load entry point of the Windows DLL: it keeps the module handle the
// system passes and lets every load and unload proceed. Only the shared
// library on Windows is built with it.
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {
// The module handle of the loaded library.
HINSTANCE g_module = nullptr;
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
  (void)reason;
  (void)reserved;
  g_module = module;
  return TRUE;
}
#endif
