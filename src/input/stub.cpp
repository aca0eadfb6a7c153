// Placeholder bodies until the decoder is written; removed function by
// function as the real ones land.
#include "input/decode.h"
#include "input/stream.h"

namespace hf {
uint16_t DecodeChar(Proc *proc) {
  uint16_t b = GetByte(proc->stream);
  if (b == 0xFFFF) proc->inputFlags |= kInputEnd;
  return b;
}
uint16_t PeekChar(uint32_t n, Proc *proc) { return PeekByte(proc, n); }
void SwitchCodeSet(uint16_t, Proc *) {}
void SelectInitialCharset(Proc *proc) { proc->baseCharset = proc->save.charset = 0x9000; }
uint16_t JisToShiftJis(uint16_t, uint16_t) { return 0; }
uint32_t HostCharsetCode(uint16_t) { return VW_HOST_CHARSET_UNICODE; }
void AnnounceCharset(Proc *) {}
void ReturnAfterCharacter(Proc *) {}
void ReturnAtLineEnd(Proc *) {}
}  // namespace hf
