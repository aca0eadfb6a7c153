// Fuzz target of the token reader: arbitrary bytes under every character-set
// code through NextToken, GetAttribute, HasTextBeforeTableTag, the charset
// switches and the value parsers. Every token must move the reading forward,
// buffers must stay terminated within their size, attribute reads must leave
// the position alone, and the tokens must not depend on how many bytes a host
// read delivers. (The library is built with the scanner self-check.)
//
// Input: byte 0 picks the character set, byte 1 the options, the rest is the
// document.
#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/arrays.h"
#include "input/decode.h"
#include "input/stream.h"
#include "lexer/token.h"
#include "lexer/values.h"
#include "lexer/vocab.h"
#include "mem_stream.h"

namespace {

using namespace hf;

struct Decoding {
  uint16_t charset;
  uint16_t utf16Order;
};

// Picked by byte 0 of the input: the order is that of the committed corpora.
constexpr Decoding kDecodings[] = {
    {kCharsetUsAscii, 0},   {kCharsetJisRoman, 0},  {kCharsetUnicode, 0},
    {kCharsetUnicode, kUtf16LittleEndian},          {kCharsetUnicode, kUtf16BigEndian},
    {kCharsetUtf8, 0},      {kCharsetEucJp, 0},     {kCharsetShiftJis, 0},
    {kCharsetBig5, 0},      {kCharsetCnEuc, 0},     {kCharsetGb2312, 0},
    {kCharsetEucKr, 0},     {kCharsetIso2022Kr, 0}, {kCharsetJisPair, 0},
    {kCharsetIso2022Jp, 0}, {kCharsetNone, 0},      {kCharsetCp1250, 0},
    {kCharsetCp1251, 0},    {kCharsetKoi8, 0},      {kCharsetIso8859_1, 0},
    {kCharsetCp1252, 0},    {kCharsetMacRoman, 0},  {kCharsetMacGreek, 0},
    {kCharsetThai, 0},
};

constexpr uint32_t kModes[4] = {0, kModeXmp, kModeTitle, kModeListing};
constexpr uint16_t kSizes[4] = {kBufferLimit, 1, 8, 64};

[[noreturn]] void Fail() { std::abort(); }

void CheckTerminated(const char *buffer, size_t bytes) {
  if (!std::memchr(buffer, 0, bytes)) Fail();
}

std::string Read(const std::string &doc, Decoding d, uint8_t options, uint32_t chunk) {
  test::ProcFixture f(doc, VW_FILETYPE_HTML, chunk);
  Proc *proc = f.proc;
  f.SetCharset(d.charset, d.utf16Order);
  proc->save.modeFlags = kModes[options & 3];
  static uint8_t attrBuffer[kScratchSize];
  std::memset(attrBuffer, 0, sizeof attrBuffer);
  proc->attrBuffer = attrBuffer;
  const uint16_t size = kSizes[(options >> 4) & 3];

  std::string log;
  char text[kScratchSize] = {};
  char value[kScratchSize];
  uint32_t last = Tell(f.stream);
  TokenRecord token{};
  while (!proc->inputFlags) {
    const uint16_t c = NextToken(&token, text, size, proc);
    if (proc->inputFlags) break;
    const uint32_t pos = Tell(f.stream);
    if (pos <= last) Fail();  // every token consumes something
    last = pos;
    CheckTerminated(text, size + 2u);
    log += std::to_string(c) + ":" + std::to_string(token.flags) + ":" + std::to_string(token.tag) + ";";

    if (token.flags & kTokChar) {
      if (c == 0x1B || c == 0x0E || c == 0x0F) SwitchCodeSet(c, proc);
      else if (c == '\n') ReturnAtLineEnd(proc);
      else ReturnAfterCharacter(proc);
    }
    if (!(token.flags & (kTokStart | kTokEnd))) continue;
    for (uint16_t i = 0; i < proc->attributeCount && i < kMaxAttributes; ++i) {
      const uint16_t id = proc->attributes[i].id;
      for (uint16_t vsize : {uint16_t(1), uint16_t(4), uint16_t(15), kBufferLimit}) {
        proc->rawAttributeId = (options & 4) && vsize == 15 ? kAttrHref : 0;
        std::memset(value, 'x', sizeof value);
        const uint16_t found = GetAttribute(id, value, vsize, proc);
        proc->rawAttributeId = 0;
        if (Tell(f.stream) != pos || proc->inputFlags) Fail();
        CheckTerminated(value, vsize);
        if (found) {
          log += value;
          log += std::to_string(ParseLength(value, kUnitPixel, proc)) + "," +
                 std::to_string(ParseColor(value, proc)) + ";";
        }
      }
    }
    log += std::to_string(ParseAlign(proc)) + std::to_string(HasAttribute(kAttrHref, proc));
    if ((options & 8) && (token.flags & kTokEnd)) {
      log += std::to_string(HasTextBeforeTableTag(proc));
      if (Tell(f.stream) != pos || proc->inputFlags) Fail();
    }
  }
  return log;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2 || size > 65536) return 0;
  const Decoding d = kDecodings[data[0] % (sizeof kDecodings / sizeof kDecodings[0])];
  const uint8_t options = data[1];
  const std::string doc(reinterpret_cast<const char *>(data + 2), size - 2);
  const std::string whole = Read(doc, d, options, VW_HOST_READ_COUNT);
  const uint32_t chunk = (options & 0x40) ? 1 : 3;
  if (Read(doc, d, options, chunk) != whole) Fail();
  return 0;
}
