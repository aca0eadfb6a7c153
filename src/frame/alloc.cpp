// The allocation layer over the C heap, with the failure injection and the
// counters that the tests use. The filter has no threads of its own; the
// counters are atomic only so that concurrent instances stay well defined.
#include "frame/alloc.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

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
}  // namespace

void *MemAlloc(size_t size) {
  if (ShouldFail()) return nullptr;
  void *p = std::calloc(1, size ? size : 1);
  if (p) ++g_live;
  return p;
}

void *MemRealloc(void *block, size_t size) {
  if (!block) return MemAlloc(size);
  if (ShouldFail()) return nullptr;
  return std::realloc(block, size ? size : 1);
}

void MemFree(void *block) {
  if (!block) return;
  --g_live;
  std::free(block);
}

void FailAllocationAt(uint64_t n) { g_failAt = n ? g_count.load() + n : 0; }
uint64_t AllocationCount() { return g_count.load(); }
int64_t LiveBlocks() { return g_live.load(); }

}  // namespace hf
