// The HTML renderer. Content builds paragraphs of inline HTML: a run of
// characters with the same formatting is one span whose style says what the
// calls said (font, size, attributes, colour), a link range is an anchor
// around the runs it covers, and what a paragraph holds when it ends takes
// the alignment and indents in force then, as a word processor host applies
// paragraph formatting. A paragraph of the document is written when it ends;
// a table keeps its descriptions and, cell by cell, the blocks of its content
// until it ends, and is then written with its column widths, spans, borders
// and backgrounds (or kept as a block of the enclosing cell when nested).
#include "html_render.h"

#include <algorithm>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "html_safe.h"

namespace hf::host {
namespace {

constexpr size_t kMaxTableDepth = 24;  // deeper tables are read as plain paragraphs
constexpr size_t kMaxColumns = 256;
constexpr size_t kMaxDescribedRows = 1 << 16;  // row descriptions kept per table
constexpr uint32_t kDefaultColumnTwips = 720;  // a column the calls give no width
constexpr uint32_t kMaxHalfPoints = 3276;
constexpr int64_t kMaxTwips = 1 << 22;  // lengths beyond this are read as this
constexpr uint32_t kNoLink = 0;
constexpr size_t kNoTab = std::string::npos;

// The page's own style sheet: the look of what the calls do not describe.
// Paragraphs have no margins of their own (the filter sends the empty
// paragraphs between them), the page is as wide as the filter's line
// (9360 twips), tab stops are every 720 twips, and links take their look
// from the calls (colour and underline) rather than from the browser.
const char kStyleSheet[] =
    "body{margin:0 auto;padding:16px 24px;max-width:624px;background:#fff;color:#000;"
    "font-family:'Times New Roman',serif;font-size:12pt;tab-size:36pt}\n"
    "p{margin:0}\n"
    ".tab{white-space:pre}\n"
    ".hang{display:inline-block;text-indent:0}\n"
    "a{color:inherit;text-decoration:none}\n"
    "table.t{border-collapse:separate;border-spacing:0;table-layout:fixed}\n"
    "table.t td{vertical-align:top;padding:0;overflow-wrap:anywhere}\n"
    ".rule{margin:2px 0}\n"
    ".img{display:inline-block;vertical-align:bottom;box-sizing:border-box;min-width:1em;min-height:1em;"
    "overflow:hidden;background:#e8e8e8;color:#444;font:9pt sans-serif;text-indent:0;white-space:normal}\n"
    ".fnref{line-height:0}\n"
    "dl.property{margin:0}\n"
    "dl.property dt{display:inline;font-weight:bold}\n"
    "dl.property dd{display:inline;margin:0 0 0 .5em}\n"
    "section.footnotes{margin-top:1em;padding-top:.5em;border-top:1px solid #888}\n"
    ".footnote{display:flex;gap:.5em}\n"
    ".fnmark{flex:none}\n"
    ".fnbody{flex:auto;min-width:0}\n";

bool HasColour(uint32_t c) { return (c & 0xFF000000u) == 0; }

int64_t Clamp(int64_t v) { return std::clamp<int64_t>(v, -kMaxTwips, kMaxTwips); }

// The formatting a run's span carries.
struct RunStyle {
  uint16_t attrs = 0;
  uint32_t size = 0;
  uint32_t font = kNoFont;
  bool explicitColour = false;
  uint32_t colour = 0;
  bool operator==(const RunStyle &) const = default;
};

struct Paragraph {
  std::string html;
  bool content = false;  // text, a tab or line break, an image or a rule (bookmarks are none)
  bool rule = false;     // holds a rule: written as a block of its own kind
  bool pre = false;      // some of it came under preformatted layout
  size_t tabAt = kNoTab;  // where the first tab stands (its html is written at the end)
  uint32_t minSize = 0;   // the smallest size of its runs
  // What is open at the end of html.
  bool runOpen = false, spanTag = false;
  RunStyle run;
  uint32_t link = kNoLink;
};

// A sequence of blocks: the document, a table cell, a footnote body.
struct Flow {
  std::string html;  // finished blocks (the document writes them out at once)
  Paragraph para;
  std::string pending;   // blocks that follow the paragraph being built
  bool started = false;  // a block has been added
};

struct Table {
  std::vector<RowDescription> rows;
  std::vector<std::vector<CellDescription>> cells;  // of each described row
  std::vector<std::vector<std::unique_ptr<Flow>>> content;  // [row][column], made as content arrives
  size_t row = 0, col = 0;  // the cell whose content is being read
  bool hidden = false;      // began inside a hidden region: read, not shown
  bool flat = false;        // nested too deep: its cells become paragraphs of `flatFlow`
  Flow *flatFlow = nullptr;
  bool alignSet = false;  // an alignment call came in the current cell

  Flow *CurrentCellIfAny() {
    const size_t c = std::min(col, kMaxColumns - 1);
    if (row >= content.size() || c >= content[row].size()) return nullptr;
    return content[row][c].get();
  }
  Flow *CurrentCell() {
    const size_t c = std::min(col, kMaxColumns - 1);
    if (content.size() <= row) content.resize(row + 1);
    auto &r = content[row];
    if (r.size() <= c) r.resize(c + 1);
    if (!r[c]) r[c] = std::make_unique<Flow>();
    return r[c].get();
  }
  const CellDescription *Desc(size_t r, size_t c) const {
    if (r >= cells.size() || c >= cells[r].size()) return nullptr;
    return &cells[r][c];
  }
  const Flow *ContentAt(size_t r, size_t c) const {
    if (r >= content.size() || c >= content[r].size()) return nullptr;
    return content[r][c].get();
  }
};

bool HasContent(const Flow *f) { return f && (!f->html.empty() || !f->para.html.empty() || !f->pending.empty()); }

struct LinkData {
  bool href = false;
  std::u32string address;
  bool titled = false;
  std::u32string title;
};

std::string Escaped(const std::u32string &s) {
  std::string out;
  AppendHtml(&out, s);
  return out;
}

// The text of a property value in an attribute: one line.
std::string OneLine(const std::u32string &s) {
  std::u32string line = s;
  std::replace(line.begin(), line.end(), char32_t('\n'), char32_t(' '));
  return Escaped(line);
}

const char *GenericFamily(uint32_t family) {
  switch (family) {
    case 2: return "serif";
    case 3: return "sans-serif";
    case 4: return "monospace";
    default: return nullptr;
  }
}

// A meta name for a property. Names that browsers act on are kept apart, so
// that a document's values cannot change how its page behaves.
std::string MetaName(const PropertyInfo &p) {
  switch (p.id) {
    case 1: return "description";
    case 2: return "keywords";
    case 4: return "author";
    case 5: return "subject";
    case 6: return "title";
    case 0x1D: return "generator";
    case 0x39: return "version";
    case 0x3B: return "base";
    default: break;
  }
  if (p.id != 0xA2 || p.name.empty()) return "property-" + std::to_string(p.id);
  std::u32string lower;
  for (char32_t c : p.name) lower.push_back((c >= 'A' && c <= 'Z') ? c + 32 : c);
  for (const char32_t *acted : {U"referrer", U"viewport", U"color-scheme", U"theme-color", U"supported-color-schemes"}) {
    if (lower == acted) return "document-" + Escaped(p.name);
  }
  return Escaped(p.name);
}

}  // namespace

// ------------------------------------------------------------------------
// The renderer's state

struct HtmlRenderer::Impl {
  HtmlRenderer &r;  // the reading of the calls
  TextOutput *out;

  // Where content goes: the document, a table's current cell, a footnote
  // body. The frames above the document mirror the reader's places.
  struct Frame {
    Flow *flow = nullptr;
    Table *table = nullptr;
    int footnote = -1;
  };
  Flow doc;
  std::vector<Frame> frames;
  std::vector<std::unique_ptr<Table>> openTables;
  std::deque<Flow> bodies;  // of the footnotes, by index; stable: frames point into them

  std::vector<PropertyInfo> head;
  bool headWritten = false;

  std::vector<LinkData> links;     // by token - 1
  std::vector<uint32_t> openLinks;  // visible link ranges open, innermost last

  std::set<std::string> ids;  // every id the page holds
  struct NoteIds {
    std::string note, ref;
    bool referenced = false;
  };
  std::vector<NoteIds> noteIds;  // by footnote index

  Impl(HtmlRenderer &reader, TextOutput *w) : r(reader), out(w) { frames.push_back(Frame{&doc, nullptr, -1}); }

  void Write(const std::string &s) { out->Write(s.data(), s.size()); }

  // -- the page's head, written before the first block of the document
  void EnsureHead() {
    if (headWritten) return;
    headWritten = true;
    std::string s = "<!DOCTYPE html>\n<html";
    if (r.RightToLeft()) s += " dir=\"rtl\"";
    s += ">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
         "base-uri 'none'; form-action 'none'\">\n"
         "<meta name=\"referrer\" content=\"no-referrer\">\n";
    bool titled = false;
    for (const PropertyInfo &p : head) {
      if (p.id == 6 && !titled) {
        s += "<title>" + OneLine(p.value) + "</title>\n";
        titled = true;
        continue;
      }
      s += "<meta name=\"" + MetaName(p) + "\" content=\"" + OneLine(p.value) + "\">\n";
    }
    s += "<style>\n";
    s += kStyleSheet;
    s += "</style>\n</head>\n<body";
    if (HasColour(r.Background())) s += " style=\"background-color:" + CssColour(r.Background()) + "\"";
    s += ">\n";
    Write(s);
  }

  // -- flows
  Flow *Current() {
    Frame &f = frames.back();
    if (f.table) return f.table->flat ? f.table->flatFlow : f.table->CurrentCell();
    return f.flow;
  }

  Table *InnermostTable() {
    for (size_t i = frames.size(); i > 0; --i) {
      if (frames[i - 1].table) return frames[i - 1].table;
    }
    return nullptr;
  }

  Flow &Body(size_t footnote) {
    if (bodies.size() <= footnote) bodies.resize(footnote + 1);
    return bodies[footnote];
  }

  void AddBlock(Flow *f, const std::string &html) {
    f->started = true;
    if (f == &doc) {
      EnsureHead();
      Write(html);
      return;
    }
    f->html += html;
  }

  void MovePending(Flow *f) {
    if (f->pending.empty()) return;
    std::string pending = std::move(f->pending);
    f->pending.clear();
    AddBlock(f, pending);
  }

  // -- inline content
  RunStyle StyleNow() const {
    const CharFormat &f = r.Format();
    return RunStyle{f.attrs, f.size, f.font, f.explicitColour, f.colour};
  }

  uint32_t LinkNow() const { return openLinks.empty() ? kNoLink : openLinks.back(); }

  std::string RunCss(const RunStyle &s) const {
    std::string css;
    if (const FontFace *face = r.Face(s.font)) {
      if (!face->name.empty()) {
        css += "font-family:" + CssString(face->name);
        if (const char *generic = GenericFamily(face->family)) css += std::string(",") + generic;
        css += ";";
      }
    }
    const bool shifted = s.attrs & (kAttrSuperscript | kAttrSubscript);
    if (s.size) {
      uint32_t size = std::min(s.size, kMaxHalfPoints);
      if (shifted) size = std::max<uint32_t>(1, size * 2 / 3);
      css += "font-size:" + TwipsAsPoints(int64_t(size) * 10) + ";";
    } else if (shifted) {
      css += "font-size:smaller;";
    }
    if (s.attrs & kAttrBold) css += "font-weight:bold;";
    if (s.attrs & kAttrItalic) css += "font-style:italic;";
    const bool under = s.attrs & (kAttrUnderline | kAttrInserted);
    const bool through = s.attrs & (kAttrStrike | kAttrDeleted);
    if (under || through) {
      css += "text-decoration:";
      if (under) css += "underline";
      if (under && through) css += " ";
      if (through) css += "line-through";
      css += ";";
    }
    if (s.attrs & kAttrSuperscript) css += "vertical-align:super;";
    else if (s.attrs & kAttrSubscript) css += "vertical-align:sub;";
    if (s.explicitColour) css += "color:" + CssColour(s.colour) + ";";
    if (!css.empty()) css.pop_back();
    return css;
  }

  std::string OpenAnchor(uint32_t token) const {
    const LinkData &d = links[token - 1];
    std::string a = "<a";
    if (d.href) a += " href=\"" + Escaped(d.address) + "\"";
    if (d.titled) a += " title=\"" + OneLine(d.title) + "\"";
    return a + ">";
  }

  // Makes the end of the paragraph's html carry `link` and `style` (none
  // when null), closing and opening spans and anchors as needed.
  void Sync(Paragraph &p, uint32_t link, const RunStyle *style) {
    const bool linkChange = p.link != link;
    if (p.runOpen && (linkChange || !style || !(p.run == *style))) {
      if (p.spanTag) p.html += "</span>";
      p.runOpen = false;
    }
    if (linkChange) {
      if (p.link != kNoLink) p.html += "</a>";
      if (link != kNoLink) p.html += OpenAnchor(link);
      p.link = link;
    }
    if (style && !p.runOpen) {
      const std::string css = RunCss(*style);
      p.spanTag = !css.empty();
      if (p.spanTag) p.html += "<span style=\"" + css + "\">";
      p.run = *style;
      p.runOpen = true;
    }
  }

  // Readies the current paragraph for content in the formatting in force.
  Paragraph &ForContent(bool linked = true) {
    Paragraph &p = Current()->para;
    const RunStyle s = StyleNow();
    Sync(p, linked ? LinkNow() : kNoLink, &s);
    p.content = true;
    if (r.Para().pre) p.pre = true;
    if (s.size && (!p.minSize || s.size < p.minSize)) p.minSize = std::min(s.size, kMaxHalfPoints);
    return p;
  }

  void AddChar(char32_t cp) { AppendHtml(&ForContent().html, cp); }

  void AddTab() {
    Paragraph &p = Current()->para;
    if (p.tabAt == kNoTab) {
      // The first tab may be a hanging indent's stop: the paragraph's end
      // decides, so nothing is open where it stands.
      Sync(p, kNoLink, nullptr);
      p.tabAt = p.html.size();
      p.content = true;
      return;
    }
    ForContent().html += "<span class=\"tab\">\t</span>";
  }

  void AddLineBreak() { ForContent().html += "<br>"; }

  void AddRule(const RuleInfo &rule) {
    Paragraph &p = Current()->para;
    Sync(p, kNoLink, nullptr);
    p.content = p.rule = true;
    const int64_t width = Clamp(rule.width), thick = Clamp(rule.thickness);
    const std::string t = thick < 15 ? std::string("1px") : TwipsAsPixels(thick);
    std::string css = "width:" + TwipsAsPixels(width) + ";max-width:100%;";
    if (rule.placement == 0x24) css += "margin-left:auto;";
    else if (rule.placement == 0x80) css += "margin-left:auto;margin-right:auto;";
    if (rule.shade == 0xFF) {
      css += "height:" + t + ";background-color:" + (HasColour(rule.colour) ? CssColour(rule.colour) : "currentColor");
    } else {
      // A shaded rule is drawn as a groove of its thickness.
      const std::string half = thick < 30 ? std::string("1px") : TwipsAsPixels(thick / 2);
      css += "height:0;border-top:" + half + " solid #999;border-bottom:" + half + " solid #eee";
    }
    p.html += "<div class=\"rule\" style=\"" + css + "\"></div>";
  }

  void AddImage(const ImageInfo &image) {
    Paragraph &p = ForContent();
    std::string css;
    if (image.sized) {
      const int64_t w = image.width, h = image.height;
      if (w > 0) css += "width:" + TwipsAsPixels(Clamp(w)) + ";";
      else if (w < 0) css += "width:" + std::to_string(std::min<int64_t>(-w, 100)) + "%;";
      if (h > 0) css += "height:" + TwipsAsPixels(Clamp(h)) + ";";
    }
    if (image.bordered) {
      const std::string bw = image.borderWidth < 15 ? std::string("1px") : TwipsAsPixels(image.borderWidth);
      css += "border:" + bw + " solid " + CssColour(image.borderColour) + ";";
    }
    if (!css.empty()) css.pop_back();
    std::string span = "<span class=\"img\" role=\"img\"";
    if (image.alt) span += " aria-label=\"" + OneLine(*image.alt) + "\"";
    if (image.source) span += " title=\"" + OneLine(*image.source) + "\"";
    if (!css.empty()) span += " style=\"" + css + "\"";
    span += ">";
    if (image.alt) span += Escaped(*image.alt);
    p.html += span + "</span>";
  }

  void AddBookmark(const std::u32string &name) {
    const std::string id = Escaped(name);
    if (!ids.insert(id).second) return;  // the first place of a name keeps it
    Current()->para.html += "<span id=\"" + id + "\"></span>";
  }

  // An id of the page's own, not taken by the document.
  std::string NewId(const std::string &base) {
    std::string id = base;
    for (int n = 2; !ids.insert(id).second; ++n) id = base + "-" + std::to_string(n);
    return id;
  }

  NoteIds &IdsOf(size_t footnote) {
    if (noteIds.size() <= footnote) noteIds.resize(footnote + 1);
    NoteIds &n = noteIds[footnote];
    if (n.note.empty()) {
      n.note = NewId("hf-note-" + std::to_string(footnote + 1));
      n.ref = NewId("hf-ref-" + std::to_string(footnote + 1));
    }
    return n;
  }

  std::u32string MarkOf(size_t footnote) const {
    const std::u32string &mark = r.Footnote(footnote).mark;
    if (!mark.empty()) return mark;
    const std::string n = std::to_string(footnote + 1);
    return std::u32string(n.begin(), n.end());
  }

  void AddFootnoteMark(size_t footnote) {
    NoteIds &n = IdsOf(footnote);
    // The reference is a link of its own, never inside another.
    Paragraph &p = ForContent(false);
    p.html += "<sup class=\"fnref\"><a href=\"#" + n.note + "\"";
    if (!n.referenced) p.html += " id=\"" + n.ref + "\"";
    p.html += ">" + Escaped(MarkOf(footnote)) + "</a></sup>";
    n.referenced = true;
  }

  // -- paragraphs
  // The cell alignment (0: the cell's own, which its td carries) when no
  // alignment call came in the cell.
  uint32_t AlignFor(const Flow *f) {
    const Frame &top = frames.back();
    if (top.table && !top.table->flat && !top.table->alignSet && f == top.table->CurrentCellIfAny() &&
        top.table->Desc(top.table->row, top.table->col)) {
      return 0;
    }
    return r.Para().align;
  }

  std::string ParaCss(const Flow *f, const Paragraph &p) {
    const ParaFormat &fmt = r.Para();
    std::string css;
    switch (AlignFor(f)) {
      case 1: css += "text-align:start;"; break;
      case 2: css += "text-align:right;"; break;
      case 3: css += "text-align:center;"; break;
      case 4: css += "text-align:justify;"; break;
      default: break;
    }
    if (fmt.left) css += "margin-left:" + TwipsAsPoints(Clamp(fmt.left)) + ";";
    if (fmt.right) css += "margin-right:" + TwipsAsPoints(Clamp(fmt.right)) + ";";
    if (fmt.first != fmt.left) css += "text-indent:" + TwipsAsPoints(Clamp(int64_t(fmt.first) - fmt.left)) + ";";
    if (p.pre || fmt.pre) css += "white-space:pre-wrap;";
    const uint32_t size = p.content ? p.minSize : std::min(r.Format().size, kMaxHalfPoints);
    if (size) css += "font-size:" + TwipsAsPoints(int64_t(size) * 10) + ";";
    if (!css.empty()) css.pop_back();
    return css;
  }

  // Ends the paragraph being built in `f`. A paragraph break ends even an
  // empty one (an empty line); the end of a cell only one that holds
  // something.
  void EndParagraph(Flow *f, bool fromBreak) {
    Paragraph &p = f->para;
    if (!p.content && p.html.empty() && !fromBreak) {
      MovePending(f);
      return;
    }
    Sync(p, kNoLink, nullptr);
    std::string block;
    if (!p.content && !fromBreak) {
      block = "<div>" + p.html + "</div>\n";  // bookmarks at the end of a cell or body
    } else if (!p.content && p.html.empty() && !f->started) {
      // An empty paragraph before anything else of its flow shows nothing.
    } else {
      const char *tag = p.rule ? "div" : "p";
      std::string inner;
      const ParaFormat &fmt = r.Para();
      if (!p.content) {
        inner = p.html + "<br>";
      } else if (p.tabAt != kNoTab && fmt.first < fmt.left) {
        // A hanging indent: what comes before the first tab is the label,
        // and the text after it starts at the left indent.
        inner = "<span class=\"hang\" style=\"min-width:" + TwipsAsPoints(Clamp(int64_t(fmt.left) - fmt.first)) +
                "\">" + p.html.substr(0, p.tabAt) + "</span>" + p.html.substr(p.tabAt);
      } else if (p.tabAt != kNoTab) {
        inner = p.html.substr(0, p.tabAt) + "<span class=\"tab\">\t</span>" + p.html.substr(p.tabAt);
      } else {
        inner = p.html;
      }
      const std::string css = ParaCss(f, p);
      block = std::string("<") + tag + (css.empty() ? "" : " style=\"" + css + "\"") + ">" + inner + "</" + tag +
              ">\n";
    }
    f->para = Paragraph();
    if (!block.empty()) AddBlock(f, block);
    MovePending(f);
  }

  // -- properties in the body
  void AddProperty(const PropertyInfo &p) {
    if (!r.BodyStarted() && !headWritten) {
      head.push_back(p);
      return;
    }
    std::string value;
    for (char32_t c : p.value) {
      if (c == '\n') value += "<br>";
      else AppendHtml(&value, c);
    }
    const std::string block =
        "<dl class=\"property\"><dt>" + Escaped(p.label) + ":</dt><dd>" + value + "</dd></dl>\n";
    Flow *f = Current();
    if (f->para.content || !f->para.html.empty()) f->pending += block;
    else AddBlock(f, block);
  }

  // -- tables
  void BeginTable(bool hidden) {
    Flow *parent = Current();
    if (parent->para.content || !parent->para.html.empty()) EndParagraph(parent, false);
    size_t depth = 0;
    for (const Frame &f : frames) depth += f.table ? 1 : 0;
    auto t = std::make_unique<Table>();
    t->hidden = hidden;
    if (depth >= kMaxTableDepth) {
      t->flat = true;
      t->flatFlow = parent;
    }
    frames.push_back(Frame{nullptr, t.get(), -1});
    openTables.push_back(std::move(t));
  }

  void CellOrRowEnd(bool cell) {
    Table *t = InnermostTable();
    if (!t) return;
    if (t->flat) {
      if (t->flatFlow) EndParagraph(t->flatFlow, false);
      return;
    }
    if (Flow *f = t->CurrentCellIfAny()) EndParagraph(f, false);
    if (cell) {
      if (t->col < kMaxColumns) ++t->col;
    } else {
      ++t->row;
      t->col = 0;
    }
    t->alignSet = false;
  }

  std::string TableHtml(const Table &t) {
    size_t rows = std::max(t.cells.size(), t.content.size());
    size_t cols = 0;
    for (const auto &r : t.cells) cols = std::max(cols, r.size());
    for (const auto &r : t.content) {
      for (size_t c = r.size(); c > cols; --c) {
        if (HasContent(r[c - 1].get())) {
          cols = c;
          break;
        }
      }
    }
    cols = std::min(cols, kMaxColumns);
    // Rows after the described ones count only when they hold content.
    while (rows > t.cells.size()) {
      bool content = false;
      for (size_t c = 0; c < cols && !content; ++c) content = HasContent(t.ContentAt(rows - 1, c));
      if (content) break;
      --rows;
    }
    if (!rows || !cols) return {};
    const std::vector<uint32_t> owner = JoinSpans(rows, cols, [&](size_t r, size_t c) {
      const CellDescription *d = t.Desc(r, c);
      return d ? d->spans : 0u;
    });
    // Column widths: what the first row that describes a column says.
    std::vector<uint32_t> width(cols, 0);
    int64_t total = 0;
    for (size_t c = 0; c < cols; ++c) {
      for (size_t r = 0; r < t.cells.size() && !width[c]; ++r) {
        if (const CellDescription *d = t.Desc(r, c)) width[c] = d->width;
      }
      if (!width[c]) width[c] = kDefaultColumnTwips;
      width[c] = uint32_t(std::min<int64_t>(width[c], kMaxTwips));
      total += width[c];
    }
    std::string css = "width:" + TwipsAsPixels(total) + ";";
    if (!t.rows.empty()) {
      const RowDescription &first = t.rows[0];
      if (first.align == 3) css += "margin-left:auto;margin-right:auto;";
      else if (first.align == 2) css += "margin-left:auto;";
      else if (first.left) css += "margin-left:" + TwipsAsPixels(std::min<int64_t>(first.left, kMaxTwips)) + ";";
    }
    if (const CellDescription *d = t.Desc(0, 0)) {
      if (HasColour(d->tableBackground)) css += "background-color:" + CssColour(d->tableBackground) + ";";
    }
    css.pop_back();
    std::string html = "<table class=\"t\" style=\"" + css + "\">\n<colgroup>";
    for (uint32_t w : width) html += "<col style=\"width:" + TwipsAsPixels(w) + "\">";
    html += "</colgroup>\n";
    for (size_t r = 0; r < rows; ++r) {
      const RowDescription *row = r < t.rows.size() ? &t.rows[r] : nullptr;
      html += row && row->height ? "<tr style=\"height:" + TwipsAsPixels(std::min<int64_t>(row->height, kMaxTwips)) +
                                       "\">"
                                 : "<tr>";
      for (size_t c = 0; c < cols; ++c) {
        if (owner[r * cols + c] != r * cols + c) continue;
        size_t r1, c1;
        SpanExtent(owner, rows, cols, r, c, &r1, &c1);
        html += "<td";
        if (c1 > c) html += " colspan=\"" + std::to_string(c1 - c + 1) + "\"";
        if (r1 > r) html += " rowspan=\"" + std::to_string(r1 - r + 1) + "\"";
        std::string cell;
        if (row && row->padding) cell += "padding:" + TwipsAsPixels(std::min<int64_t>(row->padding, kMaxTwips)) + ";";
        if (const CellDescription *d = t.Desc(r, c)) {
          if (d->align == 2) cell += "text-align:right;";
          else if (d->align == 3) cell += "text-align:center;";
          if (HasColour(d->background)) cell += "background-color:" + CssColour(d->background) + ";";
          static const char *const kSides[4] = {"left", "right", "top", "bottom"};
          for (int side = 0; side < 4; ++side) {
            const uint32_t w = d->borderWidth[side] & 0xFFFF;
            if (!w) continue;
            cell += std::string("border-") + kSides[side] + ":" + (w < 15 ? std::string("1px") : TwipsAsPixels(w)) +
                    " solid " + CssColour(d->borderColour[side]) + ";";
          }
        }
        if (!cell.empty()) {
          cell.pop_back();
          html += " style=\"" + cell + "\"";
        }
        html += ">";
        // The cell's content, and that of any cell it covers that holds
        // some anyway, in reading order.
        for (size_t y = r; y <= r1; ++y) {
          for (size_t x = c; x <= c1; ++x) {
            if (const Flow *f = t.ContentAt(y, x)) html += f->html + f->pending;
          }
        }
        html += "</td>";
      }
      html += "</tr>\n";
    }
    html += "</table>\n";
    return html;
  }

  // Closes the top frame, a table.
  void CloseTable() {
    Table *t = frames.back().table;
    if (!t->flat) {
      if (Flow *f = t->CurrentCellIfAny()) EndParagraph(f, false);
    } else if (t->flatFlow) {
      EndParagraph(t->flatFlow, false);
    }
    frames.pop_back();
    std::unique_ptr<Table> owned;
    for (size_t i = openTables.size(); i > 0; --i) {
      if (openTables[i - 1].get() == t) {
        owned = std::move(openTables[i - 1]);
        openTables.erase(openTables.begin() + long(i - 1));
        break;
      }
    }
    if (!owned || owned->flat || owned->hidden) return;
    const std::string html = TableHtml(*owned);
    owned.reset();
    if (!html.empty()) AddBlock(Current(), html);
  }

  // Closes the top frame, a footnote body.
  void CloseFootnote() {
    if (Flow *f = frames.back().flow) EndParagraph(f, false);
    frames.pop_back();
  }

  void Finish() {
    EndParagraph(&doc, false);
    EnsureHead();
    bool any = false;
    for (size_t i = 0; i < r.FootnoteCount(); ++i) {
      if (!r.Footnote(i).visible) continue;
      if (!any) Write("<section class=\"footnotes\">\n");
      any = true;
      NoteIds &n = IdsOf(i);
      const std::string mark = Escaped(MarkOf(i));
      std::string s = "<div class=\"footnote\" id=\"" + n.note + "\"><div class=\"fnmark\">";
      s += n.referenced ? "<a href=\"#" + n.ref + "\">" + mark + "</a>" : mark;
      const Flow &body = Body(i);
      s += "</div><div class=\"fnbody\">\n" + body.html + body.pending + "</div></div>\n";
      Write(s);
    }
    if (any) Write("</section>\n");
    Write("</body>\n</html>\n");
  }
};

// ------------------------------------------------------------------------
// The events

HtmlRenderer::HtmlRenderer(TextOutput *out) : CallReader(false), impl_(std::make_unique<Impl>(*this, out)) {}

HtmlRenderer::~HtmlRenderer() = default;

void HtmlRenderer::OnChar(char32_t cp) { impl_->AddChar(cp); }
void HtmlRenderer::OnTab() { impl_->AddTab(); }
void HtmlRenderer::OnLineBreak() { impl_->AddLineBreak(); }
void HtmlRenderer::OnRule(const RuleInfo &rule) { impl_->AddRule(rule); }
void HtmlRenderer::OnImage(const ImageInfo &image) { impl_->AddImage(image); }
void HtmlRenderer::OnParagraphEnd() { impl_->EndParagraph(impl_->Current(), true); }

void HtmlRenderer::OnAlignment() {
  if (Table *t = impl_->frames.back().table) t->alignSet = true;
}

void HtmlRenderer::OnTableBegin(bool hidden) { impl_->BeginTable(hidden); }
void HtmlRenderer::OnTableEnd() { impl_->CloseTable(); }

void HtmlRenderer::OnRowDescription(const RowDescription &row) {
  Table *t = impl_->InnermostTable();
  if (!t || t->flat || t->rows.size() >= kMaxDescribedRows) return;
  t->rows.push_back(row);
  t->cells.emplace_back();
}

void HtmlRenderer::OnCellDescription(const CellDescription &cell) {
  Table *t = impl_->InnermostTable();
  if (!t || t->flat || t->cells.empty() || t->cells.back().size() >= kMaxColumns) return;
  t->cells.back().push_back(cell);
}

void HtmlRenderer::OnCellEnd() { impl_->CellOrRowEnd(true); }
void HtmlRenderer::OnRowEnd() { impl_->CellOrRowEnd(false); }

uint32_t HtmlRenderer::OnLinkBegin(const LinkInfo &link) {
  if (!link.visible) return kNoLink;
  LinkData d;
  if (link.address) d.href = SafeHref(*link.address, &d.address);
  if (link.title && !link.title->empty()) {
    d.titled = true;
    d.title = *link.title;
  }
  impl_->links.push_back(std::move(d));
  const uint32_t token = uint32_t(impl_->links.size());
  impl_->openLinks.push_back(token);
  return token;
}

void HtmlRenderer::OnLinkEnd(uint32_t token) {
  auto &open = impl_->openLinks;
  for (size_t i = open.size(); i > 0; --i) {
    if (open[i - 1] == token) {
      open.erase(open.begin() + long(i - 1));
      break;
    }
  }
}

void HtmlRenderer::OnBookmark(const std::u32string &name) { impl_->AddBookmark(name); }
void HtmlRenderer::OnProperty(const PropertyInfo &property) { impl_->AddProperty(property); }

void HtmlRenderer::OnFootnoteMark(size_t index) {
  if (Place() != ContentPlace::kVisible) {
    PutText(U"[" + Footnote(index).mark + U"]");
    return;
  }
  impl_->AddFootnoteMark(index);
}

void HtmlRenderer::OnFootnoteBodyBegin(size_t index) {
  impl_->frames.push_back(Impl::Frame{&impl_->Body(index), nullptr, int(index)});
}

void HtmlRenderer::OnFootnoteBodyEnd(size_t) { impl_->CloseFootnote(); }
void HtmlRenderer::OnFinish() { impl_->Finish(); }

}  // namespace hf::host
