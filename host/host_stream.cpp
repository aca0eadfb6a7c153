// The in-memory host stream: the filter reaches the document's bytes only
// through these routines, so the chunk limit lets a test show that output
// does not depend on how the bytes arrive.
#include "host_stream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace hf::host {
namespace {

MemoryStream *Self(HostStream *s) { return reinterpret_cast<MemoryStream *>(s); }

void VW_CALL NeverCalled1() {
  std::fputs("host stream: the 1st routine was called; the filter must never call it\n", stderr);
  std::abort();
}

void VW_CALL NeverCalled3() {
  std::fputs("host stream: the 3rd routine was called; the filter must never call it\n", stderr);
  std::abort();
}

int32_t VW_CALL Read(HostStream *self, void *buffer, uint32_t count, uint32_t *got) {
  MemoryStream *s = Self(self);
  uint32_t n = s->size - s->pos;
  if (n > count) n = count;
  if (n > s->chunk) n = s->chunk;
  if (n && buffer) std::memcpy(buffer, s->data + s->pos, n);
  else n = 0;
  s->pos += n;
  if (got) *got = n;
  return 0;
}

// Origin 0 counts from the beginning, 2 from the end. Relative seeks are not
// part of the contract and fail, as does any position outside the document.
int32_t VW_CALL Seek(HostStream *self, int32_t origin, int32_t offset) {
  MemoryStream *s = Self(self);
  int64_t base;
  if (origin == VW_SEEK_SET) base = 0;
  else if (origin == VW_SEEK_END) base = s->size;
  else return -1;
  int64_t target = base + offset;
  if (target < 0 || target > int64_t(s->size)) return -1;
  s->pos = uint32_t(target);
  return 0;
}

int32_t VW_CALL Tell(HostStream *self, uint32_t *pos) {
  if (!pos) return -1;
  *pos = Self(self)->pos;
  return 0;
}

}  // namespace

void InitMemoryStream(MemoryStream *s, const std::string &bytes, uint32_t chunk) {
  s->routines.Unused1 = &NeverCalled1;
  s->routines.Read = &Read;
  s->routines.Unused3 = &NeverCalled3;
  s->routines.Seek = &Seek;
  s->routines.Tell = &Tell;
  s->data = reinterpret_cast<const uint8_t *>(bytes.data());
  s->size = uint32_t(bytes.size());
  s->pos = 0;
  s->chunk = chunk ? chunk : 1;
}

}  // namespace hf::host
