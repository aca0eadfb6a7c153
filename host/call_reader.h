// A renderer's reading of the output calls, shared by the hosts that turn
// them into a document (`text`, `html`). CallReader takes every call through
// CallSink and keeps what the calls mean across calls: the characters read in
// the announced character set, the character and paragraph formatting in
// force, the font table, the registered texts and the targets described with
// them, document properties and their labels, footnote marks and bodies,
// hidden regions, links and bookmarks, and the row, cell, image and rule
// records decoded field by field. It hands a renderer the document as events:
// characters and other content where content goes, paragraph ends, table
// structure, link ranges, properties once complete, footnotes, the end.
//
// Content is routed in one place for every renderer: inside a footnote mark
// it becomes the mark's text, inside a property its value (or its label), in
// a hidden region it is dropped, and otherwise it reaches the renderer, except
// that a footnote body's repetition of its own mark at its start is taken out
// (renderers show the mark as the body's label).
//
// Tables and footnote bodies nest as places: a table that ends, a footnote
// body whose region ends and the end of the document close every place opened
// inside them first, innermost first, each with its own event, so that a
// renderer's stack of places always mirrors the reader's.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "call_sink.h"
#include "host_charset.h"

namespace hf::host {

// Character attributes as bits of CharFormat::attrs.
enum : uint16_t {
  kAttrBold = 1,
  kAttrItalic = 2,
  kAttrUnderline = 4,
  kAttrStrike = 8,
  kAttrInserted = 16,
  kAttrDeleted = 32,
  kAttrSuperscript = 64,
  kAttrSubscript = 128,
};

// A font as the calls name it: one of the font table's numbers (SoFontNumber)
// or a font record's name (SoFontRecord), which CharFormat::font carries as
// kNamedFont plus the name's position in the reader's list of names.
constexpr uint32_t kNoFont = 0xFFFFFFFFu;
constexpr uint32_t kNamedFont = 0x10000u;

struct CharFormat {
  uint16_t attrs = 0;
  uint32_t size = 0;           // half-points; 0 before any size call
  uint32_t font = kNoFont;
  bool explicitColour = false;  // SoTextColor kind 0; kind 1 is the host's default colour
  uint32_t colour = 0;          // 0x00BBGGRR
};

struct ParaFormat {
  uint32_t align = 1;  // 1 left, 2 right, 3 centre, 4 justified
  int32_t left = 0, right = 0, first = 0;  // twips
  bool pre = false;                        // preformatted line layout
};

// A font of the table or a named font.
struct FontFace {
  std::string name;
  uint32_t family = 0;  // the table's family code; 0 for a named font
};

// One row description of SoRowFormat.
struct RowDescription {
  uint32_t left = 0;     // twips from the left margin
  uint32_t height = 0;   // twips, 0 = automatic
  uint32_t padding = 0;  // cell padding, twips
  uint32_t align = 1;    // 1 left, 2 right, 3 centre
  uint32_t columns = 0;
};

// Span bits of a cell description.
constexpr uint32_t kSpanFromLeft = 1, kSpanIntoRight = 2, kSpanFromAbove = 4, kSpanIntoBelow = 8;
// A background or border colour with a set top byte means none.
constexpr uint32_t kNoColour = 0xFFFFFFFFu;

// One cell description of SoCellFormat.
struct CellDescription {
  uint32_t width = 0;  // twips
  uint32_t spans = 0;
  uint32_t align = 1;  // 1 left, 2 right, 3 centre
  uint32_t background = kNoColour;
  uint32_t tableBackground = kNoColour;
  // Left, right, top and bottom sides: width in twips and colour.
  uint32_t borderWidth[4] = {};
  uint32_t borderColour[4] = {};
};

// A horizontal rule of SoRule.
struct RuleInfo {
  uint32_t placement = 0;  // 0x21 left, 0x24 right, 0x80 centred, 0x101 in a table, 0x221 admonition
  uint32_t width = 0;      // twips
  uint32_t thickness = 0;  // twips
  uint32_t colour = kNoColour;
  uint32_t shade = 0;  // 0x1FF shaded, 0xFF solid
};

// An image of SoGraphic.
struct ImageInfo {
  bool sized = false;
  int32_t width = 0, height = 0;  // twips; a negative value is a percentage
  const std::u32string *alt = nullptr;     // null without alternative text
  const std::u32string *source = nullptr;  // the described target's text, null when none
  bool bordered = false;
  uint32_t borderWidth = 0;  // twips
  uint32_t borderColour = 0;
};

// A link range as it opens.
struct LinkInfo {
  uint32_t number = 0;
  bool visible = false;  // its text reaches the renderer (not hidden, not in a mark or property)
  const std::u32string *address = nullptr;  // the described target's text, null when none
  const std::u32string *title = nullptr;    // null without a title
};

// A document property once its range has closed.
struct PropertyInfo {
  uint32_t id = 0;
  std::u32string name;   // the label range's text, for named values
  std::u32string label;  // what the property is called: "Title", "Author", ... or its own name
  std::u32string value;  // white space collapsed, line ends kept
};

struct FootnoteInfo {
  uint32_t number = 0;  // the range number that joins mark and body
  std::u32string mark;
  bool visible = true;  // its mark was not in a hidden region
};

// Where content goes at this point of the calls.
enum class ContentPlace { kMark, kProperty, kDropped, kVisible };

class CallReader : public CallSink {
 public:
  // `showHidden`: hidden regions (comments, noframes) are read as content.
  explicit CallReader(bool showHidden);
  ~CallReader() override;
  CallReader(const CallReader &) = delete;
  CallReader &operator=(const CallReader &) = delete;

  // Ends the document: the last content, an open property, every open place,
  // then OnFinish. The end-of-document break calls it; calling it again does
  // nothing, and no call after it has any effect.
  void Finish();

  void Char(uint32_t unit) final;
  void Control(uint32_t code) final;
  void Size(uint32_t halfPoints) final;
  int32_t Break(uint32_t type, uint32_t value) final;
  void FontNumber(uint32_t font) final;
  void FontRecord(const char *name, size_t length) final;
  void FontTableEntry(uint32_t font, uint32_t family, const char *name, size_t length) final;
  void TableBegin() final;
  void TableEnd() final;
  void Graphic(const uint32_t (&record)[kGraphicFields]) final;
  void Rule(const VwRuleRecord &rule, uint32_t colour, uint32_t shade, uint32_t width, uint32_t thickness) final;
  void RangeBegin(uint32_t code, uint32_t number, const uint32_t *record) final;
  void RangeEnd(uint32_t code, uint32_t number) final;
  uint32_t RegisterText(const uint16_t *text, uint32_t length) final;
  void NoteMark(uint32_t a, uint32_t number) final;
  uint32_t RowFormat(const uint32_t (&row)[kRowFields]) final;
  uint32_t CellFormat(const uint32_t (&cell)[kCellFields]) final;
  void TextColor(uint32_t kind, uint32_t colour) final;
  void Charset(uint32_t code) final;
  uint32_t NewTarget() final;
  void Value(uint32_t code, uint32_t a, uint32_t b, uint32_t c) final;

 protected:
  // -- Events. Content events come only where content is visible.
  virtual void OnChar(char32_t cp) {}
  virtual void OnTab() {}
  virtual void OnLineBreak() {}
  virtual void OnRule(const RuleInfo &rule) {}
  virtual void OnImage(const ImageInfo &image) {}
  // A paragraph break where paragraphs are visible.
  virtual void OnParagraphEnd() {}
  // An alignment call (the paragraph formatting itself is Para()).
  virtual void OnAlignment() {}
  // `hidden`: the table began in a hidden region; its content is dropped.
  virtual void OnTableBegin(bool hidden) {}
  // The innermost open place is the table that ends.
  virtual void OnTableEnd() {}
  // Descriptions and content breaks of the innermost open table.
  virtual void OnRowDescription(const RowDescription &row) {}
  virtual void OnCellDescription(const CellDescription &cell) {}
  virtual void OnCellEnd() {}
  virtual void OnRowEnd() {}
  // Returns a value handed back to OnLinkEnd when the range closes.
  virtual uint32_t OnLinkBegin(const LinkInfo &link) { return 0; }
  virtual void OnLinkEnd(uint32_t token) {}
  // A named place (anchor names, ids), where content is visible.
  virtual void OnBookmark(const std::u32string &name) {}
  virtual void OnProperty(const PropertyInfo &property) {}
  // A footnote mark has ended: its text is Footnote(index).mark. Where the
  // place is visible the body text has begun; elsewhere a renderer puts
  // the mark's stand-in through PutText.
  virtual void OnFootnoteMark(size_t index) {}
  virtual void OnFootnoteBodyBegin(size_t index) {}
  // The innermost open place is this footnote's body.
  virtual void OnFootnoteBodyEnd(size_t index) {}
  // Every place is closed; nothing is called after this.
  virtual void OnFinish() {}

  // -- Content a renderer adds of its own, routed as document characters.
  void PutChar(char32_t cp);
  void PutText(const std::u32string &text);
  void PutAscii(const std::string &text);

  // -- What the calls have said so far.
  ContentPlace Place() const;
  bool Suppressed() const { return plainHidden_ > 0 && !showHidden_; }
  bool Finished() const { return finished_; }
  // Visible content (or a visible table) has come.
  bool BodyStarted() const { return bodyStarted_; }
  const CharFormat &Format() const { return format_; }
  const ParaFormat &Para() const { return para_; }
  // The face of a CharFormat::font, null when the calls named none.
  const FontFace *Face(uint32_t font) const;
  // A registered text, null for an id never handed out.
  const std::u32string *Text(uint32_t id) const;
  // The text described for a target of SoNewTarget, null when none.
  const std::u32string *TargetText(uint32_t target) const;
  size_t FootnoteCount() const { return footnotes_.size(); }
  const FootnoteInfo &Footnote(size_t index) const { return footnotes_[index].info; }
  // The document background (kNoColour when never given) and direction.
  uint32_t Background() const { return background_; }
  bool RightToLeft() const { return rightToLeft_; }

  // What a renderer that shows an image as text shows: "[image: ALT]" or
  // "[image]"; also the image's text inside marks and properties.
  static std::u32string ImageStandIn(const std::u32string *alt);

 private:
  enum class Kind { kChar, kTab, kLineBreak, kRule, kOther };
  struct OpenPlace {
    bool table;
    size_t footnote;  // for a footnote body
  };
  struct Hidden {
    uint32_t number;
    int footnote;  // -1 for a region that is left out
  };
  struct OpenLink {
    uint32_t number;
    uint32_t token;
  };

  // Routes one piece of content; true when it is visible and the renderer's
  // event is due (the caller sends it).
  bool Route(Kind kind, char32_t cp);
  void CommitProperty();
  int FootnoteIndex(uint32_t number) const;
  void ClosePlacesAbove(size_t count);
  void ClosePlace();
  std::u32string DecodeText(const uint16_t *text, uint32_t length);
  char32_t Readable(char32_t cp);

  bool showHidden_;
  bool finished_ = false;
  bool bodyStarted_ = false;
  HostCharset cs_;
  CharFormat format_;
  ParaFormat para_;
  uint32_t background_ = kNoColour;
  bool rightToLeft_ = false;

  std::map<uint32_t, FontFace> fontTable_;
  std::vector<FontFace> namedFonts_;

  std::map<uint32_t, std::u32string> texts_;
  struct Target {
    uint32_t kind;
    uint32_t text;
  };
  std::map<uint32_t, Target> targets_;
  uint32_t nextText_ = 0, nextTarget_ = 0, lastTarget_ = 0, nextRow_ = 0, nextCell_ = 0;

  std::vector<OpenPlace> places_;
  std::vector<Hidden> hidden_;
  int plainHidden_ = 0;
  std::vector<OpenLink> openLinks_;

  // Properties.
  bool propOpen_ = false, labelOpen_ = false;
  uint32_t propId_ = 0;
  std::u32string propLabel_, propValue_;

  // Footnotes, each with the state of its body: open, read, and how much of
  // the mark its start has repeated so far.
  struct Note {
    FootnoteInfo info;
    bool bodyOpen = false, bodyDone = false, stripping = false;
    size_t matched = 0;
  };
  std::deque<Note> footnotes_;
  bool markOpen_ = false;
  uint32_t markNumber_ = 0;
  std::u32string markText_;
};

// The grid of a table whose cells the span bits join: for each grid cell,
// row by row, the index (row * cols + column) of the cell where its span
// begins. `spans(r, c)` gives the span bits described at (r, c), 0 where none.
// Spans that do not make rectangles are read without their spans.
std::vector<uint32_t> JoinSpans(size_t rows, size_t cols, const std::function<uint32_t(size_t, size_t)> &spans);

// The last row and column of the span that begins at (r0, c0).
void SpanExtent(const std::vector<uint32_t> &owner, size_t rows, size_t cols, size_t r0, size_t c0, size_t *r1,
                size_t *c1);

// What a property is called: the label of its id, or for a named value
// (id 0xA2) its own name.
std::u32string PropertyLabel(uint32_t id, const std::u32string &name);

// White-space runs become one space; none at either end; line ends kept
// (one for each run of them).
std::u32string CollapseSpaces(const std::u32string &s);

}  // namespace hf::host
