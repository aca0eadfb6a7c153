// Text forms of the trace: integers in lower-case hex, quoted strings with
// \x{H} escapes, records as their u32 fields, and SoEmitChar runs.
#include "printer.h"

#include <cstring>

namespace hf::host {

namespace {

// All forms are appended to the caller's string. Strings and records are built up from AppendUnit
// and AppendInt, which both take their digits from this function, and Printer::Char adds units to
// a run that stays open between calls when merging is on.
void AppendHexDigits(std::string *out, uint32_t v) {
  char buf[8];
  int n = 0;
  do {
    // Digits come lowest first, so buf is emptied backwards: 0x1F is stored as f, 1 and printed as
    // 1f. Zero still gives one digit, and 32 bits fill at most the 8 places.
    buf[n++] = "0123456789abcdef"[v & 0xF];
    v >>= 4;
  } while (v);
  while (n) out->push_back(buf[--n]);
}

}  // namespace

void AppendInt(std::string *out, uint32_t v) {
  out->append("0x");
  AppendHexDigits(out, v);
}

void AppendUnit(std::string *out, uint32_t unit) {
  if (unit >= 0x20 && unit <= 0x7E) {
    if (unit == '"' || unit == '\\') out->push_back('\\');
    out->push_back(char(unit));
    return;
  }
  out->append("\\x{");
  AppendHexDigits(out, unit);
  out->push_back('}');
}

void AppendText16(std::string *out, const uint16_t *text, size_t length) {
  if (!text) {
    out->append("null");
    return;
  }
  out->push_back('"');
  for (size_t i = 0; i < length; ++i) AppendUnit(out, text[i]);
  out->push_back('"');
}

void AppendBytes(std::string *out, const char *bytes, size_t length) {
  if (!bytes) {
    out->append("null");
    return;
  }
  out->push_back('"');
  // Going through uint8_t avoids sign extension where char is signed: byte 0xE9 prints as \x{e9},
  // not \x{ffffffe9}.
  for (size_t i = 0; i < length; ++i) AppendUnit(out, uint8_t(bytes[i]));
  out->push_back('"');
}

void AppendRecord(std::string *out, const void *record, size_t fields) {
  if (!record) {
    out->append("null");
    return;
  }
  const auto *bytes = static_cast<const unsigned char *>(record);
  out->push_back('{');
  for (size_t i = 0; i < fields; ++i) {
    uint32_t v;
    std::memcpy(&v, bytes + 4 * i, 4);  // records need not be aligned
    if (i) out->push_back(' ');
    AppendInt(out, v);
  }
  out->push_back('}');
}

void Printer::Char(uint32_t ch) {
  if (!inRun_) {
    out_->append("SoEmitChar \"");
    inRun_ = true;
  }
  AppendUnit(out_, ch);
  if (!merge_) Flush();
}

}  // namespace hf::host
