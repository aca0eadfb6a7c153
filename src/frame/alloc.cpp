// The allocation layer over the process heap (on Windows the heap of the
// process the filter is loaded into, elsewhere the C heap), with the failure
// injection and the counters that the tests and the benchmarks use. Every
// block carries a small header with its requested size, so that the bytes in
// use and their peak are known without asking the heap. The filter has no
// threads of its own; the counters are atomic only so that concurrent
// instances stay well defined.
#include "frame/alloc.h"

#include <stddef.h>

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
std::atomic<bool> g_failOn{false};  // every request from g_failAt on fails
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_liveBytes{0};
std::atomic<int64_t> g_peakBytes{0};

// The header in front of every block: its requested size, padded so that
// the block itself keeps the heap's alignment.
union Header {
  size_t size;
  max_align_t align;
};
constexpr size_t kHeader = sizeof(Header);

// True when this request is one chosen to fail.
bool ShouldFail() {
  const uint64_t n = ++g_count;
  const uint64_t at = g_failAt.load(std::memory_order_relaxed);
  if (at == 0) return false;
  return g_failOn.load(std::memory_order_relaxed) ? n >= at : n == at;
}

void AddBytes(int64_t delta) {
  const int64_t now = g_liveBytes.fetch_add(delta, std::memory_order_relaxed) + delta;
  int64_t peak = g_peakBytes.load(std::memory_order_relaxed);
  while (now > peak && !g_peakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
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

Header *HeaderOf(void *block) { return reinterpret_cast<Header *>(static_cast<char *>(block) - kHeader); }
void *BlockOf(void *base) { return static_cast<char *>(base) + kHeader; }
}  // namespace

void *MemAlloc(size_t size) {
  if (ShouldFail()) return nullptr;
  if (size == 0) size = 1;
  if (size > SIZE_MAX - kHeader) return nullptr;
  void *base = HeapZeroed(size + kHeader);
  if (!base) return nullptr;
  static_cast<Header *>(base)->size = size;
  ++g_live;
  AddBytes(int64_t(size));
  return BlockOf(base);
}

void *MemRealloc(void *block, size_t size) {
  if (!block) return MemAlloc(size);
  if (ShouldFail()) return nullptr;
  if (size == 0) size = 1;
  if (size > SIZE_MAX - kHeader) return nullptr;
  const size_t old = HeaderOf(block)->size;
  void *base = HeapResize(HeaderOf(block), size + kHeader);
  if (!base) return nullptr;
  static_cast<Header *>(base)->size = size;
  AddBytes(int64_t(size) - int64_t(old));
  return BlockOf(base);
}

bool MemGrant() { return !ShouldFail(); }

void MemFree(void *block) {
  if (!block) return;
  --g_live;
  AddBytes(-int64_t(HeaderOf(block)->size));
  HeapRelease(HeaderOf(block));
}

void FailAllocationAt(uint64_t n) {
  g_failOn = false;
  g_failAt = n ? g_count.load() + n : 0;
}
void FailAllocationsFrom(uint64_t n) {
  g_failOn = n != 0;
  g_failAt = n ? g_count.load() + n : 0;
}
uint64_t AllocationCount() { return g_count.load(); }
int64_t LiveBlocks() { return g_live.load(); }
int64_t LiveBytes() { return g_liveBytes.load(); }
int64_t PeakBytes() { return g_peakBytes.load(); }
void ResetPeakBytes() { g_peakBytes = g_liveBytes.load(); }

}  // namespace hf
