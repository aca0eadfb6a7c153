// Record arrays and scratch blocks. Records may move whenever an array grows;
// the cached base pointer is refreshed then, so no fetched address outlives
// the storage it points into.
#include "frame/arrays.h"

#include "frame/alloc.h"

namespace hf {

void InitArray(RecordArray *array, uint32_t elementSize, uint16_t step) {
  array->elementSize = elementSize;
  array->step = step ? step : 1;
  array->capacity = 0;
  array->count = 0;
  array->storage = nullptr;
  array->cached = nullptr;
}

void *ArrayAppend(Proc *proc, RecordArray *array, uint16_t *position) {
  if (array->elementSize == 0) {
    proc->inputFlags |= kInputNoMemory;
    return nullptr;
  }
  // Positions are 16-bit: a full array is a limit, not a lack of memory.
  // The arrays' owners stop short of it (levels, tables, font names each
  // have a lower limit of their own), so this only guards them.
  if (array->count == 0xFFFF) return nullptr;
  if (array->count >= array->capacity) {
    // By the growth step, or by half the records held once that is more:
    // growing a large array (thousands of table records) a step at a time
    // would copy it again at nearly every append.
    const uint32_t half = array->capacity / 2u;
    uint32_t capacity = uint32_t(array->capacity) + (half > array->step ? half : array->step);
    if (capacity > 0xFFFF) capacity = 0xFFFF;
    void *grown = MemRealloc(array->storage, size_t(capacity) * array->elementSize);
    if (!grown) {
      proc->inputFlags |= kInputNoMemory;
      return nullptr;
    }
    array->storage = static_cast<uint8_t *>(grown);
    array->capacity = uint16_t(capacity);
    array->cached = array->storage;
  }
  uint16_t at = array->count++;
  if (position) *position = at;
  return ArrayGet(array, at);
}

void ReleaseArrays(Proc *proc) {
  proc->tableArray.cached = nullptr;
  proc->levelPool.cached = nullptr;
  proc->fontNames.cached = nullptr;
}

void FreeArray(RecordArray *array) {
  MemFree(array->storage);
  array->storage = nullptr;
  array->cached = nullptr;
  array->capacity = 0;
  array->count = 0;
}

uint8_t *ScratchAlloc(Proc *proc, size_t size) {
  auto *block = static_cast<uint8_t *>(MemAlloc(size));
  if (!block) proc->inputFlags |= kInputNoMemory;
  return block;
}

void ScratchFree(void *block) { MemFree(block); }

bool GrantScratch(Proc *proc) {
  if (MemGrant()) return true;
  proc->inputFlags |= kInputNoMemory;
  return false;
}

}  // namespace hf
