// The buffered stream over the host's stream: byte access, a byte position
// independent of the buffer, and cheap repositioning inside the buffer. The
// token reader steps back over characters it has looked at, attribute values
// are re-read at remembered positions, and the host saves positions.
#pragma once
#include <stdint.h>

#include "frame/proc.h"

constexpr uint32_t kStreamBufferSize = 2048;
// Bytes past the buffer's kStreamBufferSize that no read fills: a 16-byte
// load may start at any byte the host delivered (names are looked up where
// they lie, without a check of where they stand in the buffer).
constexpr uint32_t kStreamBufferTail = 16;

// The stream record made by VwLocalUp. The position is
// bufferStart + filled - remaining: the number of bytes taken so far.
struct StreamRecord {
  int16_t remaining;     // bytes of the buffer not yet taken; -1 after an empty read
  uint32_t filled;       // bytes the last host read delivered (0..2048)
  uint32_t bufferStart;  // document position of the first buffer byte
  const uint8_t *next;   // next byte to take
  HostStream *host;
  StreamRecord *self;
  uint8_t buffer[kStreamBufferSize + kStreamBufferTail];
  // The read call's two scratch blocks, kept from one read call of this
  // document to the next so that short calls neither allocate nor clear
  // them anew (the read loop asks the allocation layer for them every call
  // all the same); freed with the record.
  uint8_t *keptScratch[2];
};

namespace hf {

constexpr uint16_t kEndOfData = 0xFFFF;
// The position -1 of TellPosition and SeekPosition: the end has been reached.
constexpr uint32_t kNoPosition = 0xFFFFFFFFu;

uint16_t Refill(StreamRecord *s);

// Takes one byte: 0..255, or 0xFFFF when there are no more bytes.
inline uint16_t GetByte(StreamRecord *s) {
  if (--s->remaining >= 0) return *s->next++;
  return Refill(s);
}

inline uint32_t Tell(const StreamRecord *s) {
  return s->bufferStart + s->filled - uint32_t(int32_t(s->remaining));
}

// origin 0 absolute, 1 relative to Tell, 2 from the end (asks the host).
// 0 on success, -1 when the position could not be reached.
int32_t Seek(StreamRecord *s, int32_t offset, int32_t origin);

// Creates / frees a stream record over a host stream (null when short of memory).
StreamRecord *CreateStream(HostStream *host);
void DestroyStream(StreamRecord *s);

// Operations on the instance's current stream.
// The n-th byte ahead (n >= 1) without consuming; 0 when InputFlags is not 0,
// 0xFFFF when the data ends first. Always returns to where it started.
uint16_t PeekByte(Proc *proc, uint32_t n);
// Moves back n units: two bytes each while the input is UTF-16.
void StepBack(Proc *proc, uint32_t n);
// -1 once the end of input has been reached, otherwise Tell.
uint32_t TellPosition(Proc *proc);
// -1 for position -1; otherwise the position on success, -1 on failure.
uint32_t SeekPosition(Proc *proc, uint32_t position);

}  // namespace hf
