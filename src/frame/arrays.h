// Record arrays (fixed-size records addressed by position, growing in steps)
// and zeroed scratch blocks. A failure sets the out-of-memory mark of the
// instance, which the read call reports when it ends.
#pragma once
#include "frame/proc.h"

namespace hf {

void InitArray(RecordArray *array, uint32_t elementSize, uint16_t step);
// Appends a record (contents undefined) and returns it with its position;
// null and the out-of-memory mark when the array cannot grow, null alone
// when it holds 0xFFFF records (every position there is).
void *ArrayAppend(Proc *proc, RecordArray *array, uint16_t *position);
// The record at position, or null at or beyond the count. The address is
// valid until the array next grows. Inline: the formatting levels and the
// tables fetch records at every tag.
inline void *ArrayGet(RecordArray *array, uint32_t position) {
  if (position >= array->count || !array->storage) return nullptr;
  if (!array->cached) array->cached = array->storage;
  return array->cached + size_t(position) * array->elementSize;
}
// Drops the cached base pointers of the three arrays.
void ReleaseArrays(Proc *proc);
// Frees the storage and zeroes capacity, count and pointers.
void FreeArray(RecordArray *array);

// A zero-filled scratch block of size bytes; null and the out-of-memory mark
// on failure.
uint8_t *ScratchAlloc(Proc *proc, size_t size);
void ScratchFree(void *block);
// For a short-lived buffer the caller keeps on its own stack in place of a
// scratch block: the allocation layer is asked as for the block, and a
// refusal marks the lack of memory and returns false, as a failed
// ScratchAlloc does.
bool GrantScratch(Proc *proc);

constexpr size_t kScratchSize = 2102;  // tag text and attribute value buffers
constexpr uint16_t kBufferLimit = 2100;

}  // namespace hf
