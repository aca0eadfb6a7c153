// The allocation layer: every block the filter allocates (instances, stream
// records, scratch blocks, record arrays) comes from here, in place of the
// process heap. Tests can make the n-th allocation fail and count blocks.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace hf {

// A zero-filled block, or null when memory is short.
void *MemAlloc(size_t size);
// Grows or shrinks a block; the added part is not cleared. Null on failure,
// in which case the old block is untouched.
void *MemRealloc(void *block, size_t size);
void MemFree(void *block);
// One request counted and failed exactly as MemAlloc counts and fails it,
// without a block: for a caller that works in a buffer of its own (on its
// stack) where it would otherwise take a short-lived block, so that a
// failing layer still fails it at the same request. True when granted.
bool MemGrant();

// Test hooks. FailAllocationAt(n) makes the n-th allocation or reallocation
// from now on fail (n = 1 is the next one); 0 turns failures off.
void FailAllocationAt(uint64_t n);
// Makes every allocation and reallocation from the n-th from now on fail
// (n = 1: all of them), as when the heap is exhausted; 0 turns failures off,
// as FailAllocationAt(0) does.
void FailAllocationsFrom(uint64_t n);
// Allocations and reallocations requested so far (failed ones included).
uint64_t AllocationCount();
// Blocks currently allocated and not freed.
int64_t LiveBlocks();
// Bytes requested by the blocks currently allocated, and the most they have
// been since the last ResetPeakBytes (which sets the peak to the bytes live).
int64_t LiveBytes();
int64_t PeakBytes();
void ResetPeakBytes();

}  // namespace hf
