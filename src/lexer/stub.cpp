// Placeholder bodies until the token reader is written; removed function by
// function as the real ones land.
#include "lexer/reference.h"
#include "lexer/token.h"
#include "lexer/values.h"
#include "input/decode.h"

namespace hf {
uint16_t NextToken(TokenRecord *token, char *buffer, uint16_t, Proc *proc) {
  uint16_t c = DecodeChar(proc);
  buffer[0] = 0;
  if (proc->inputFlags || c == 0xFFFF) return c;
  *token = {0, kTokChar, -1, 0, 0};
  return c;
}
uint16_t GetAttribute(uint16_t, char *buffer, uint16_t, Proc *) { buffer[0] = 0; return 0; }
uint16_t HasAttribute(uint16_t, Proc *) { return 0; }
uint16_t HasTextBeforeTableTag(Proc *) { return 0; }
uint16_t ReadReference(char *, uint16_t, Proc *) { return '&'; }
uint16_t ReferenceValue(const char *) { return 0; }
int32_t ParseLength(const char *, uint16_t, Proc *) { return 0; }
uint32_t ParseColor(const char *, Proc *) { return 0xFF; }
uint16_t ParseAlign(Proc *) { return 0; }
void NumberText(int, char *, uint16_t, Proc *) {}
int32_t RegisterString(const char *, Proc *) { return -1; }
}  // namespace hf
