// `htmlfilter text`: a host that renders what the filter sends as readable
// UTF-8 text, as the dump modes of text browsers do. It consumes the output
// calls through CallSink, one at a time, and writes finished lines as they
// come; only a table is held, from its begin to its end, so that its grid can
// be drawn, along with what goes after the text (footnote bodies and the
// addresses of the links).
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <memory>
#include <string>

#include "call_sink.h"

namespace hf::host {

struct TextOptions {
  uint32_t width = 78;  // columns; one column stands for 120 twips
  bool ansi = false;    // bold, italic, underline, strike-through, colours as escape codes
  bool hidden = false;  // also show hidden regions (comments, noframes)
};

constexpr uint32_t kMinTextWidth = 10;
constexpr uint32_t kMaxTextWidth = 10000;

// Where the finished text goes.
class TextOutput {
 public:
  virtual ~TextOutput() = default;
  virtual void Write(const char *data, size_t size) = 0;
};

class StringOutput final : public TextOutput {
 public:
  explicit StringOutput(std::string *s) : s_(s) {}
  void Write(const char *data, size_t size) override { s_->append(data, size); }

 private:
  std::string *s_;
};

class FileOutput final : public TextOutput {
 public:
  explicit FileOutput(FILE *f) : f_(f) {}
  void Write(const char *data, size_t size) override {
    if (size && std::fwrite(data, 1, size, f_) != size) failed_ = true;
  }
  bool failed() const { return failed_; }

 private:
  FILE *f_;
  bool failed_ = false;
};

class TextRenderer final : public CallSink {
 public:
  TextRenderer(const TextOptions &options, TextOutput *out);
  ~TextRenderer() override;

  // Ends the document: closes what is still open and writes the held table,
  // the footnotes and the numbered list of link addresses. The end-of-document
  // break calls it; calling it again does nothing.
  void Finish();

  void Char(uint32_t unit) override;
  void Control(uint32_t code) override;
  int32_t Break(uint32_t type, uint32_t value) override;
  void TableBegin() override;
  void TableEnd() override;
  void Graphic(const uint32_t (&record)[kGraphicFields]) override;
  void Rule(const VwRuleRecord &rule, uint32_t colour, uint32_t shade, uint32_t width, uint32_t thickness) override;
  void RangeBegin(uint32_t code, uint32_t number, const uint32_t *record) override;
  void RangeEnd(uint32_t code, uint32_t number) override;
  uint32_t RegisterText(const uint16_t *text, uint32_t length) override;
  void NoteMark(uint32_t a, uint32_t number) override;
  uint32_t RowFormat(const uint32_t (&row)[kRowFields]) override;
  uint32_t CellFormat(const uint32_t (&cell)[kCellFields]) override;
  void TextColor(uint32_t kind, uint32_t colour) override;
  void Charset(uint32_t code) override;
  uint32_t NewTarget() override;
  void Value(uint32_t code, uint32_t a, uint32_t b, uint32_t c) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The display width of a code point in a terminal: 0 (combining and other
// zero-width characters), 2 (East Asian wide and full-width) or 1.
int DisplayWidth(char32_t cp);

}  // namespace hf::host
