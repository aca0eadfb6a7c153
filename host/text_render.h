// `htmlfilter text`: a host that renders what the filter sends as readable
// UTF-8 text, as the dump modes of text browsers do. It reads the output
// calls through CallReader, one at a time, and writes finished lines as they
// come; only a table is held, from its begin to its end, so that its grid can
// be drawn, along with what goes after the text (footnote bodies and the
// addresses of the links).
#pragma once
#include <stdint.h>
#include <stdio.h>

#include <memory>
#include <string>

#include "call_reader.h"
#include "render_output.h"

namespace hf::host {

struct TextOptions {
  uint32_t width = 78;  // columns; one column stands for 120 twips
  bool ansi = false;    // bold, italic, underline, strike-through, colours as escape codes
  bool hidden = false;  // also show hidden regions (comments, noframes)
};

constexpr uint32_t kMinTextWidth = 10;
constexpr uint32_t kMaxTextWidth = 10000;

class TextRenderer final : public CallReader {
 public:
  TextRenderer(const TextOptions &options, TextOutput *out);
  ~TextRenderer() override;

  // Finish() (the end-of-document break calls it) closes what is still open
  // and writes the held table, the footnotes and the numbered list of link
  // addresses.

 private:
  void OnChar(char32_t cp) override;
  void OnTab() override;
  void OnLineBreak() override;
  void OnRule(const RuleInfo &rule) override;
  void OnImage(const ImageInfo &image) override;
  void OnParagraphEnd() override;
  void OnAlignment() override;
  void OnTableBegin(bool hidden) override;
  void OnTableEnd() override;
  void OnRowDescription(const RowDescription &row) override;
  void OnCellDescription(const CellDescription &cell) override;
  void OnCellEnd() override;
  void OnRowEnd() override;
  uint32_t OnLinkBegin(const LinkInfo &link) override;
  void OnLinkEnd(uint32_t token) override;
  void OnProperty(const PropertyInfo &property) override;
  void OnFootnoteMark(size_t index) override;
  void OnFootnoteBodyBegin(size_t index) override;
  void OnFootnoteBodyEnd(size_t index) override;
  void OnFinish() override;

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The display width of a code point in a terminal: 0 (combining and other
// zero-width characters), 2 (East Asian wide and full-width) or 1.
int DisplayWidth(char32_t cp);

}  // namespace hf::host
