// Buffered stream: refills from the host in blocks of 2048 bytes, and turns
// every relative seek into an absolute one before the host sees it.
#include "input/stream.h"

#include "frame/alloc.h"

namespace hf {

namespace {
int32_t HostSeek(StreamRecord *s, int32_t origin, int32_t offset) {
  return s->host->Seek(s->host, origin, offset);
}
}  // namespace

uint16_t Refill(StreamRecord *s) {
  s->bufferStart += s->filled;
  uint32_t hostPos = 0;
  bool placed = true;
  if (s->host->Tell(s->host, &hostPos) != 0 || hostPos != s->bufferStart)
    placed = HostSeek(s, VW_SEEK_SET, int32_t(s->bufferStart)) == 0;
  uint32_t got = 0;
  // A host that cannot be put where the buffer starts delivers nothing:
  // bytes read elsewhere would be taken for those at bufferStart.
  if (!placed || s->host->Read(s->host, s->buffer, kStreamBufferSize, &got) != 0) got = 0;
  if (got > kStreamBufferSize) got = kStreamBufferSize;  // never trust a host past its buffer
  s->next = s->buffer + 1;
  if (got == 0) {
    s->filled = 0;
    s->remaining = -1;
    return kEndOfData;
  }
  s->filled = got;
  s->remaining = int16_t(got - 1);
  return s->buffer[0];
}

int32_t Seek(StreamRecord *s, int32_t offset, int32_t origin) {
  int64_t position;
  if (origin == VW_SEEK_SET) {
    position = uint32_t(offset);
  } else if (origin == VW_SEEK_CUR) {
    position = int64_t(Tell(s)) + offset;
    if (position < 0 || position > int64_t(UINT32_MAX)) return -1;
  } else if (origin == VW_SEEK_END) {
    uint32_t hostPos = 0;
    if (HostSeek(s, VW_SEEK_END, offset) != 0 || s->host->Tell(s->host, &hostPos) != 0) return -1;
    position = hostPos;
  } else {
    return -1;
  }
  uint32_t pos = uint32_t(position);
  if (pos >= s->bufferStart && pos - s->bufferStart < s->filled) {
    uint32_t into = pos - s->bufferStart;
    s->next = s->buffer + into;
    s->remaining = int16_t(s->filled - into);
    return 0;
  }
  s->filled = 0;
  s->remaining = 0;
  s->bufferStart = pos;
  s->next = s->buffer;
  return HostSeek(s, VW_SEEK_SET, int32_t(pos)) != 0 ? -1 : 0;
}

StreamRecord *CreateStream(HostStream *host) {
  auto *s = static_cast<StreamRecord *>(MemAlloc(sizeof(StreamRecord)));
  if (!s) return nullptr;
  s->host = host;
  s->self = s;
  s->next = s->buffer;
  return s;
}

void DestroyStream(StreamRecord *s) {
  if (!s) return;
  for (uint8_t *&block : s->keptScratch) {
    MemFree(block);
    block = nullptr;
  }
  MemFree(s->self);
}

uint16_t PeekByte(Proc *proc, uint32_t n) {
  if (proc->inputFlags != 0) return 0;
  StreamRecord *s = proc->stream;
  uint16_t b = 0;
  uint32_t taken = 0;
  while (taken < n) {
    b = GetByte(s);
    ++taken;
    if (b == kEndOfData) break;  // stop at the first end, so the way back is exact
  }
  Seek(s, -int32_t(taken), VW_SEEK_CUR);
  return b;
}

void StepBack(Proc *proc, uint32_t n) {
  int32_t bytes = int32_t(proc->utf16Order ? 2 * n : n);
  Seek(proc->stream, -bytes, VW_SEEK_CUR);
}

uint32_t TellPosition(Proc *proc) {
  if (proc->inputFlags & kInputEnd) return kNoPosition;
  return Tell(proc->stream);
}

uint32_t SeekPosition(Proc *proc, uint32_t position) {
  if (position == kNoPosition) return kNoPosition;
  int32_t r = Seek(proc->stream, int32_t(position), VW_SEEK_SET);
  return r == 0 ? position : uint32_t(r);
}

}  // namespace hf

extern "C" {

VW_EXPORT int16_t VW_CALL VwStreamTell(StreamRecord *stream, uint32_t *position) {
  if (!stream) return -1;
  if (position) *position = hf::Tell(stream);
  return 0;
}

VW_EXPORT int16_t VW_CALL VwStreamSeek(StreamRecord *stream, const uint32_t *position) {
  if (!stream || !position) return -1;
  return int16_t(hf::Seek(stream, int32_t(*position), VW_SEEK_SET));
}

}  // extern "C"
