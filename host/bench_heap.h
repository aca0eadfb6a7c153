// The counting process heap of the bench command. bench_heap.cpp, compiled
// into an executable (never into a library: an archive member defining
// malloc would be taken by every program linking the archive), replaces
// malloc, calloc, realloc, free and the aligned allocators with entries that
// forward to the C library's allocator and count the bytes each block offers
// (malloc_usable_size). An executable's definitions take precedence over the
// C library's for every module of the process, so the blocks of a filter
// library loaded at run time are counted too. Builds with a sanitizer, which
// owns the heap there, and C libraries other than glibc count nothing.
#pragma once
#include <stdint.h>
#include <stdlib.h>

#include <atomic>

// HF_BENCH_COUNT_HEAP: defined where bench_heap.cpp counts.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define HF_BENCH_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HF_BENCH_SANITIZED 1
#endif
#if defined(__GLIBC__) && defined(__ELF__) && !defined(HF_BENCH_SANITIZED)
#define HF_BENCH_COUNT_HEAP 1
#endif

// Counting starts when `on` is set. Every entry then adds or subtracts what
// it changed, so `live` is exact as a difference: the heap's bytes now
// against those when counting started (a block taken before and freed after
// lowers it, as it lowers the heap). Only differences are meaningful.
struct HfHeapCounters {
  std::atomic<bool> on{false};
  std::atomic<int64_t> live{0};  // bytes taken minus bytes freed while counting
  std::atomic<int64_t> peak{0};  // the most `live` has been since it was last set
};

// The counters, or null when this build does not count. Weak where it is
// used, so that programs without bench_heap.cpp link and count nothing.
extern "C" HfHeapCounters *hf_bench_heap_counters();
