// The counting process heap (bench_heap.h).
#include "bench_heap.h"

#include <stddef.h>
#include <stdlib.h>

#ifdef HF_BENCH_COUNT_HEAP
#include <errno.h>
#include <malloc.h>

namespace {

// Puts entries in front of the C library's allocator that keep a running total of usable bytes and
// its highest value in one shared set of counters. While the flag is off, calls pass straight
// through; once it is on, successful allocations go through Taken and HeapAdd, and frees subtract.
// The atomics are relaxed because the numbers order no other memory.
HfHeapCounters gHeap;
std::atomic<int64_t> &gHeapLive = gHeap.live;
std::atomic<int64_t> &gHeapPeak = gHeap.peak;

// Until a program turns counting on, the entries only forward: a flag read
// by every thread and written once costs them nothing, where a counter
// written by every allocation would be contended by threads allocating at
// once.
inline bool On() { return gHeap.on.load(std::memory_order_relaxed); }

}  // namespace

extern "C" {
// glibc's own entry points; calling malloc by name from the replacement would recurse.
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *block, size_t size);
void __libc_free(void *block);
void *__libc_memalign(size_t alignment, size_t size);
void *__libc_valloc(size_t size);
void *__libc_pvalloc(size_t size);
}

namespace {

inline void HeapAdd(int64_t bytes) {
  const int64_t now = gHeapLive.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  int64_t peak = gHeapPeak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once this thread's total is stored or
  // another's is at least as high.
  while (now > peak && !gHeapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
  }
}
inline void *Taken(void *block) {
  if (block && On()) HeapAdd(int64_t(malloc_usable_size(block)));
  return block;
}

}  // namespace

extern "C" {

void *malloc(size_t size) noexcept { return Taken(__libc_malloc(size)); }
void *calloc(size_t count, size_t size) noexcept { return Taken(__libc_calloc(count, size)); }
void free(void *block) noexcept {
  if (!block) return;
  // The size must be read before the block is given back.
  if (On()) gHeapLive.fetch_sub(int64_t(malloc_usable_size(block)), std::memory_order_relaxed);
  __libc_free(block);
}
void *realloc(void *block, size_t size) noexcept {
  if (!On()) return __libc_realloc(block, size);
  const int64_t before = block ? int64_t(malloc_usable_size(block)) : 0;
  void *moved = __libc_realloc(block, size);
  // Adds just the difference: usable sizes of 104 before and 264 after add 160. A failed call
  // changes nothing, as the old block stays.
  if (moved) HeapAdd(int64_t(malloc_usable_size(moved)) - before);
  else if (block && size == 0) gHeapLive.fetch_sub(before, std::memory_order_relaxed);  // freed
  return moved;
}
void *memalign(size_t alignment, size_t size) noexcept { return Taken(__libc_memalign(alignment, size)); }
void *aligned_alloc(size_t alignment, size_t size) noexcept { return Taken(__libc_memalign(alignment, size)); }
int posix_memalign(void **out, size_t alignment, size_t size) noexcept {
  // Refuses alignments that are not powers of two: 24 & 23 is 16, not 0.
  if (alignment < sizeof(void *) || (alignment & (alignment - 1)) != 0) return EINVAL;
  void *block = Taken(__libc_memalign(alignment, size));
  if (!block) return ENOMEM;
  *out = block;
  return 0;
}
void *valloc(size_t size) noexcept { return Taken(__libc_valloc(size)); }
void *pvalloc(size_t size) noexcept { return Taken(__libc_pvalloc(size)); }

}  // extern "C"
#endif

extern "C" HfHeapCounters *hf_bench_heap_counters() {
#ifdef HF_BENCH_COUNT_HEAP
  return &gHeap;
#else
  return nullptr;
#endif
}
