// `htmlfilter html`: a host that rebuilds the document from the output calls
// as one standalone HTML5 page (UTF-8, inline CSS, no scripts, no external
// references). It reads the calls through CallReader and writes each
// paragraph of the document as it ends; a table is held from its begin to
// its end (its rows are written once every cell is known), and footnote
// bodies go after the text.
//
// Every character of text is escaped, every value goes through html_safe.h
// for the place it takes (link addresses with an allowed scheme only, font
// names as CSS strings, colours and lengths as numbers), and the page forbids
// scripts and outside resources in its own head. Nothing of the input's
// markup reaches the page except through the calls, so the command is also a
// normaliser of untrusted HTML.
#pragma once
#include <memory>

#include "call_reader.h"
#include "render_output.h"

namespace hf::host {

class HtmlRenderer final : public CallReader {
 public:
  explicit HtmlRenderer(TextOutput *out);
  ~HtmlRenderer() override;

  // Finish() (the end-of-document break calls it) writes what is still open,
  // the footnotes and the end of the page.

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
  void OnBookmark(const std::u32string &name) override;
  void OnProperty(const PropertyInfo &property) override;
  void OnFootnoteMark(size_t index) override;
  void OnFootnoteBodyBegin(size_t index) override;
  void OnFootnoteBodyEnd(size_t index) override;
  void OnFinish() override;

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace hf::host
