// Defensive checks for branches that cannot happen. The filter never fails a
// tag: where a record, buffer or index is unexpectedly missing it skips the
// step soundly. HF_NEVER(cond) and HF_ALWAYS(cond) mark such branches: in the
// sanitizer and fuzz builds (HF_CHECKS) a violated expectation aborts, so the
// fuzzers report it; in release the condition is only evaluated and the
// sound fallback runs.
//
//   if (HF_NEVER(level >= pool->count)) return;   // skip the step
//   if (HF_ALWAYS(entry != nullptr)) entry->x = 1;
#pragma once

#if defined(HF_CHECKS)
#include <stdio.h>
#include <stdlib.h>
namespace hf {
[[noreturn]] inline void CheckFailed(const char *expr, const char *file, int line) {
  fprintf(stderr, "htmlfilter: unexpected state: %s (%s:%d)\n", expr, file, line);
  abort();
}
}  // namespace hf
#define HF_NEVER(X) ((X) ? (::hf::CheckFailed("never: " #X, __FILE__, __LINE__), true) : false)
#define HF_ALWAYS(X) ((X) ? true : (::hf::CheckFailed("always: " #X, __FILE__, __LINE__), false))
#else
#define HF_NEVER(X) (__builtin_expect(!!(X), 0))
#define HF_ALWAYS(X) (__builtin_expect(!!(X), 1))
#endif
