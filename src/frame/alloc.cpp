// The allocation layer over the process heap (on Windows the heap of the
// process the filter is loaded into, elsewhere the C heap), with the failure
// injection and the counters that the tests use. The filter has no threads of
// its own; the counters are atomic only so that concurrent instances stay
// well defined.
#include "frame/alloc.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace hf {
namespace {
std::atomic<uint64_t> g_count{0};
std::atomic<uint64_t> g_failAt{0};
std::atomic<int64_t> g_live{0};

// True when this request is the one chosen to fail.
bool ShouldFail() {
  uint64_t n = ++g_count;
  uint64_t at = g_failAt.load(std::memory_order_relaxed);
  return at != 0 && n == at;
}
#if defined(_WIN32)
void *HeapZeroed(size_t size) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size); }
void *HeapResize(void *block, size_t size) { return HeapReAlloc(GetProcessHeap(), 0, block, size); }
void HeapRelease(void *block) { HeapFree(GetProcessHeap(), 0, block); }
#else
void *HeapZeroed(size_t size) { return std::calloc(1, size); }
void *HeapResize(void *block, size_t size) { return std::realloc(block, size); }
void HeapRelease(void *block) { std::free(block); }
#endif
}  // namespace

void *MemAlloc(size_t size) {
  if (ShouldFail()) return nullptr;
  void *p = HeapZeroed(size ? size : 1);
  if (p) ++g_live;
  return p;
}

void *MemRealloc(void *block, size_t size) {
  if (!block) return MemAlloc(size);
  if (ShouldFail()) return nullptr;
  return HeapResize(block, size ? size : 1);
}

void MemFree(void *block) {
  if (!block) return;
  --g_live;
  HeapRelease(block);
}

void FailAllocationAt(uint64_t n) { g_failAt = n ? g_count.load() + n : 0; }
uint64_t AllocationCount() { return g_count.load(); }
int64_t LiveBlocks() { return g_live.load(); }

}  // namespace hf
