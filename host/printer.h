// The trace printer: the text forms of integers, strings and records, one
// line per output call, and the merging of consecutive SoEmitChar calls into
// one line. Every line goes to one string.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>

namespace hf::host {

// 0x followed by lower-case hex without leading zeros.
void AppendInt(std::string *out, uint32_t v);
// One unit of a quoted string: itself for 0x20..0x7E except " and \ (which
// get a backslash), \x{H} for every other value.
void AppendUnit(std::string *out, uint32_t unit);
// Quoted strings of 16-bit units and of bytes; null pointers print `null`.
void AppendText16(std::string *out, const uint16_t *text, size_t length);
void AppendBytes(std::string *out, const char *bytes, size_t length);
// {F1 F2 ...}: the record's first `fields` u32 values; `null` for null.
void AppendRecord(std::string *out, const void *record, size_t fields);

class Printer {
 public:
  Printer(std::string *out, bool merge) : out_(out), merge_(merge) {}

  // One SoEmitChar call: joins the open run, or starts one.
  void Char(uint32_t ch);
  // Ends any open run and returns the string to append a new line to;
  // the line is finished with End().
  std::string *Begin() {
    Flush();
    return out_;
  }
  void End() { out_->push_back('\n'); }
  // A whole line at once.
  void Line(const char *text) {
    Begin()->append(text);
    End();
  }
  // Ends an open run of characters.
  void Flush() {
    if (!inRun_) return;
    out_->append("\"\n");
    inRun_ = false;
  }
  std::string *Out() const { return out_; }

 private:
  std::string *out_;
  bool merge_;
  bool inRun_ = false;
};

}  // namespace hf::host
