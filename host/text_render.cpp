// The text renderer. The calls build paragraphs of glyphs (characters with
// their style, tabs, line breaks, rules); a paragraph ends at a paragraph
// break and takes the alignment and indents in force then, as a word
// processor host applies paragraph formatting. Paragraphs of the document
// itself are laid out and written at once. A table collects its row and cell
// descriptions and then, cell by cell, the flows of its content; at its end
// it is laid out (column widths from the descriptions, widened to the longest
// word of each column where the width allows), drawn, and written, or kept as
// a block of the enclosing cell when it is nested.
#include "text_render.h"

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host_charset.h"

namespace hf::host {
namespace {

constexpr uint32_t kDefaultColour = 0xFFFFFFFFu;
constexpr int kTwipsPerColumn = 120;
constexpr int kTabColumns = 6;        // default tab stops every 720 twips
constexpr size_t kMaxTableDepth = 24;  // deeper tables are read as plain paragraphs
constexpr size_t kMaxColumns = 256;
constexpr size_t kMaxDescribedRows = 1 << 16;  // row descriptions kept per table
constexpr uint32_t kNoLink = 0;

// Attribute bits of a style.
constexpr uint8_t kBold = 1, kItalic = 2, kUnderline = 4, kStrike = 8, kInserted = 16, kDeleted = 32;

struct Style {
  uint8_t attrs = 0;
  uint32_t colour = kDefaultColour;
  bool operator==(const Style &o) const { return attrs == o.attrs && colour == o.colour; }
  bool operator!=(const Style &o) const { return !(*this == o); }
};

enum GlyphKind : uint8_t { kChar, kTab, kLineBreak, kRuleGlyph };

struct Glyph {
  char32_t cp;      // kRuleGlyph: the rule's width in twips
  uint32_t colour;  // kRuleGlyph: its placement flags
  uint8_t kind;
  uint8_t attrs;
  uint8_t width;
  uint8_t pre = 0;  // sent while preformatted layout was in force
};

struct Paragraph {
  std::vector<Glyph> glyphs;
  ParaFormat fmt;
};

// One display column of a line: a code point (0 for the second column of a
// wide character) and its style.
struct Cell {
  char32_t cp;
  Style style;
};
using Line = std::vector<Cell>;

struct Table;

struct PropertyLine {
  std::u32string label;
  std::u32string value;
};

struct Block {
  enum Kind { kPara, kTableBlock, kProperties } kind = kPara;
  Paragraph para;
  std::unique_ptr<Table> table;
  std::vector<PropertyLine> props;
};

// A sequence of blocks: the content of a table cell or of a footnote body.
struct Flow {
  std::vector<Block> blocks;
  Paragraph para;              // the paragraph being built
  std::vector<Block> pending;  // blocks that follow the paragraph being built
};

struct CellDesc {
  uint32_t width = 0;   // twips
  uint32_t spans = 0;   // 1 from the previous column, 2 into the next, 4 from the previous row, 8 into the next
  uint32_t align = 1;   // 1 left, 2 right, 3 centre
  uint32_t border = 0;  // twips
};

struct RowDesc {
  uint32_t left = 0;   // twips
  uint32_t align = 1;  // 1 left, 2 right, 3 centre
  std::vector<CellDesc> cells;
};

// The geometry of a table: the grid size, which origin cell owns each grid
// cell (spans join cells), and the column widths wanted.
struct Grid {
  size_t rows = 0, cols = 0;
  bool boxed = false;
  std::vector<uint32_t> owner;  // r * cols + c -> index of the origin cell
  std::vector<int> minW, want;  // per column
  int leftCols = 0;
  uint32_t align = 1;

  uint32_t Owner(size_t r, size_t c) const { return owner[r * cols + c]; }
  int Sep() const { return boxed ? 3 : 2; }
  int Overhead() const { return boxed ? int(3 * cols + 1) : int(2 * (cols ? cols - 1 : 0)); }
};

struct Table {
  std::vector<RowDesc> rows;
  std::vector<std::vector<std::unique_ptr<Flow>>> content;  // [row][column], made as content arrives
  size_t row = 0, col = 0;                                  // the cell whose content is being read
  bool hidden = false;    // began inside a hidden region: read, not shown
  bool flat = false;      // nested too deep: its cells become paragraphs of `flatFlow`
  Flow *flatFlow = nullptr;
  bool alignSet = false;  // an alignment call came in the current cell
  // The geometry, worked out once the table has ended (nested tables are
  // measured by every layout of the cells around them).
  mutable std::unique_ptr<Grid> grid;

  // The current cell's flow when it has one (cell ends make none).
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
  const CellDesc *Desc(size_t r, size_t c) const {
    if (r >= rows.size() || c >= rows[r].cells.size()) return nullptr;
    return &rows[r].cells[c];
  }
  const Flow *ContentAt(size_t r, size_t c) const {
    if (r >= content.size() || c >= content[r].size()) return nullptr;
    return content[r][c].get();
  }
};

int Cols(int32_t twips) { return twips <= 0 ? 0 : int((int64_t(twips) + kTwipsPerColumn / 2) / kTwipsPerColumn); }


// ------------------------------------------------------------------------
// UTF-8 and escape codes


void AppendSgr(std::string *out, const Style &s) {
  out->append("\x1b[0");
  if (s.attrs & kBold) out->append(";1");
  if (s.attrs & kItalic) out->append(";3");
  if (s.attrs & (kUnderline | kInserted)) out->append(";4");
  if (s.attrs & (kStrike | kDeleted)) out->append(";9");
  if (s.colour != kDefaultColour) {
    out->append(";38;2;" + std::to_string(s.colour & 0xFF) + ";" + std::to_string((s.colour >> 8) & 0xFF) + ";" +
                std::to_string((s.colour >> 16) & 0xFF));
  }
  out->push_back('m');
}

// The line as UTF-8 without trailing blanks; with escape codes when `ansi`,
// always back to the plain style at its end.
std::string Serialize(const Line &line, bool ansi) {
  size_t end = line.size();
  while (end > 0 && line[end - 1].cp == 0x20 && line[end - 1].style == Style()) --end;
  std::string out;
  Style cur;
  for (size_t i = 0; i < end; ++i) {
    const Cell &c = line[i];
    if (c.cp == 0) continue;
    if (ansi && c.style != cur) {
      if (c.style == Style()) out.append("\x1b[0m");
      else AppendSgr(&out, c.style);
      cur = c.style;
    }
    AppendUtf8(&out, c.cp == 0xA0 ? char32_t(0x20) : c.cp);
  }
  if (ansi && cur != Style()) out.append("\x1b[0m");
  return out;
}

bool IsBlank(const Line &line) {
  for (const Cell &c : line) {
    if (c.cp != 0x20 && c.cp != 0) return false;
  }
  return true;
}

// Runs of blank lines become one; blank lines at the start and end go.
void TidyBlankLines(std::vector<Line> *lines) {
  std::vector<Line> out;
  out.reserve(lines->size());
  bool blank = false;
  for (Line &l : *lines) {
    if (IsBlank(l)) {
      blank = !out.empty();
      continue;
    }
    if (blank) out.emplace_back();
    blank = false;
    out.push_back(std::move(l));
  }
  *lines = std::move(out);
}

// ------------------------------------------------------------------------
// Paragraph layout

// Paragraph formatting in columns, for a given width.
struct ColumnFormat {
  int left = 0, right = 0, first = 0;
  uint32_t align = 1;
  bool pre = false;
};

ColumnFormat Columns(const ParaFormat &f, int width) {
  ColumnFormat c;
  c.left = Cols(f.left);
  c.right = Cols(f.right);
  c.first = Cols(f.first);
  c.align = f.align;
  c.pre = f.pre;
  // Indents never take more than two thirds of the line.
  const int keep = std::max(1, std::min(width, std::max(10, width / 3)));
  const int room = std::max(0, width - keep);
  if (c.right > room) c.right = room;
  if (c.left + c.right > room) c.left = std::max(0, room - c.right);
  if (c.first + c.right > room) c.first = std::max(0, room - c.right);
  return c;
}

// How a paragraph's lines are made: words wrap at the width; preformatted
// text keeps its lines (in the document), or is cut at the edge (in cells).
enum class Wrap { kWords, kCut, kKeep };

class LineBuilder {
 public:
  LineBuilder(const ColumnFormat &f, int width, Wrap wrap, bool measuring, std::vector<Line> *out)
      : f_(f), limit_(std::max(1, width - f.right)), wrap_(wrap), measuring_(measuring), out_(out) {
    indent_ = f.first;
  }

  void Add(const Glyph &g) {
    switch (g.kind) {
      case kTab: Tab(); break;
      case kLineBreak:
        EndWord();
        FinishLine();
        break;
      case kRuleGlyph:
        EndWord();
        if (!cells_.empty()) FinishLine();
        RuleLine(int32_t(g.cp), g.colour);
        break;
      default:
        if (wrap_ != Wrap::kWords) {
          if (wrap_ == Wrap::kCut && !cells_.empty() && Pos() + g.width > limit_) FinishLine();
          Put(g);
        } else if (g.cp == 0x20) {
          // Runs of spaces (left where hidden text was taken out) are one.
          EndWord();
          if (spaces_ == 0) spaceStyle_ = Style{g.attrs, g.colour};
          spaces_ = 1;
        } else if (g.width == 2) {
          // East Asian text breaks between any two wide characters.
          EndWord();
          word_.push_back(g);
          wordWidth_ += g.width;
          EndWord();
        } else {
          word_.push_back(g);
          wordWidth_ += g.width;
        }
        break;
    }
  }

  // Ends the paragraph: the last line, or one empty line for a paragraph
  // that gave no line at all.
  void End() {
    EndWord();
    if (!cells_.empty() || emitted_ == 0) FinishLine();
  }

 private:
  int Pos() const { return indent_ + width_; }

  void Put(const Glyph &g) {
    cells_.push_back({g.cp, Style{g.attrs, g.colour}});
    if (g.width == 2) cells_.push_back({0, Style{g.attrs, g.colour}});
    width_ += g.width;
  }

  void PutSpaces(int n, const Style &s) {
    for (int i = 0; i < n; ++i) cells_.push_back({0x20, s});
    width_ += std::max(0, n);
  }

  void NewLine() {
    indent_ = f_.left;
    width_ = 0;
    cells_.clear();
    spaces_ = 0;
  }

  void EndWord() {
    if (word_.empty()) return;
    const int need = (cells_.empty() ? 0 : spaces_) + wordWidth_;
    if (!cells_.empty() && Pos() + need > limit_) FinishLine();
    if (!cells_.empty()) PutSpaces(spaces_, spaceStyle_);
    spaces_ = 0;
    for (const Glyph &g : word_) {
      // A word longer than the line is cut where the line ends.
      if (Pos() + g.width > limit_ && !cells_.empty()) FinishLine();
      Put(g);
    }
    word_.clear();
    wordWidth_ = 0;
  }

  void Tab() {
    EndWord();
    if (!cells_.empty()) PutSpaces(spaces_, spaceStyle_);
    spaces_ = 0;
    const int pos = Pos();
    // A hanging indent is a tab stop; otherwise the stops are every 720 twips.
    const int stop = (pos < f_.left && f_.first < f_.left) ? f_.left : (pos / kTabColumns + 1) * kTabColumns;
    if (wrap_ != Wrap::kKeep && stop > limit_) {
      FinishLine();
      return;
    }
    if (cells_.empty()) {
      indent_ = stop;  // a tab at the start of a line moves its start
      return;
    }
    PutSpaces(stop - pos, Style());
  }

  void RuleLine(int32_t twips, uint32_t placement) {
    const int avail = std::max(1, limit_ - f_.left);
    const int cols = measuring_ ? 1 : std::max(1, std::min(avail, Cols(twips)));  // a rule fits any width
    int start = f_.left;
    if (placement == 0x24) start = f_.left + (avail - cols);
    else if (placement == 0x80) start = f_.left + (avail - cols) / 2;
    Line l(size_t(std::max(0, start)), Cell{0x20, Style()});
    l.insert(l.end(), size_t(cols), Cell{0x2500, Style()});
    out_->push_back(std::move(l));
    ++emitted_;
    NewLine();
  }

  void FinishLine() {
    // Alignment within [indent, limit]; justified lines are left-aligned.
    int indent = indent_;
    const int room = limit_ - indent;
    if (!measuring_ && width_ < room) {
      if (f_.align == 2) indent += room - width_;
      else if (f_.align == 3) indent += (room - width_) / 2;
    }
    Line l(size_t(std::max(0, indent)), Cell{0x20, Style()});
    l.insert(l.end(), cells_.begin(), cells_.end());
    out_->push_back(std::move(l));
    ++emitted_;
    NewLine();
  }

  ColumnFormat f_;
  int limit_;
  Wrap wrap_;
  bool measuring_;
  std::vector<Line> *out_;
  int indent_ = 0;
  int width_ = 0;  // of cells_
  std::vector<Cell> cells_;
  std::vector<Glyph> word_;
  int wordWidth_ = 0;
  int spaces_ = 0;
  Style spaceStyle_;
  size_t emitted_ = 0;
};

// The width at which paragraphs are measured: wider than any table is drawn.
constexpr int kUnbounded = 4096;

void LayParagraph(const Paragraph &p, int width, bool topLevel, bool measuring, std::vector<Line> *out) {
  const ColumnFormat f = Columns(p.fmt, width);
  Wrap wrap = Wrap::kWords;
  if (p.fmt.pre) wrap = (topLevel || measuring) ? Wrap::kKeep : Wrap::kCut;
  LineBuilder b(f, width, wrap, measuring, out);
  for (const Glyph &g : p.glyphs) b.Add(g);
  b.End();
}

// The longest unbreakable piece of a paragraph (the whole line for
// preformatted text) and its widest unwrapped line, indents included.
void MeasureParagraph(const Paragraph &p, int *minW, int *maxW) {
  const ColumnFormat f = Columns(p.fmt, kUnbounded);
  std::vector<Line> lines;
  LayParagraph(p, kUnbounded, false, true, &lines);
  int widest = 0;
  for (const Line &l : lines) widest = std::max(widest, int(l.size()));
  int word = 0, longest = 0;
  for (const Glyph &g : p.glyphs) {
    if (g.kind == kChar && g.cp != 0x20 && g.width < 2) {
      word += g.width;
    } else {
      longest = std::max(longest, word);
      word = 0;
      if (g.kind == kChar && g.width == 2) longest = std::max(longest, 2);
    }
  }
  longest = std::max(longest, word) + std::max(f.left, f.first) + f.right;
  if (p.fmt.pre) longest = widest;
  *minW = std::max(*minW, std::min(longest, widest));
  *maxW = std::max(*maxW, widest);
}

// ------------------------------------------------------------------------
// Blocks, flows and tables

void LayFlow(const Flow &flow, int width, std::vector<Line> *out);
void MeasureFlow(const Flow &flow, int *minW, int *maxW);

void LayProperties(const std::vector<PropertyLine> &props, int width, std::vector<Line> *out) {
  size_t labelWidth = 0;
  for (const PropertyLine &p : props) labelWidth = std::max(labelWidth, p.label.size() + 2);
  const int column = int(std::min<size_t>(labelWidth, size_t(std::max(8, width / 3))));
  for (const PropertyLine &p : props) {
    Paragraph para;
    for (char32_t c : p.value) {
      if (c == '\n') para.glyphs.push_back(Glyph{0, kDefaultColour, kLineBreak, 0, 0});
      else para.glyphs.push_back(Glyph{c, kDefaultColour, kChar, 0, uint8_t(DisplayWidth(c))});
    }
    const int first = std::max(column, int(p.label.size()) + 2);
    ColumnFormat f;
    f.left = std::min(column, std::max(0, width - 1));
    f.first = std::min(first, std::max(0, width - 1));
    std::vector<Line> lines;
    LineBuilder b(f, width, Wrap::kWords, false, &lines);
    for (const Glyph &g : para.glyphs) b.Add(g);
    b.End();
    if (lines.empty()) lines.emplace_back();
    Line &l = lines.front();
    const size_t need = p.label.size() + 1;
    if (l.size() < need) l.resize(need, Cell{0x20, Style()});
    for (size_t i = 0; i < p.label.size(); ++i) l[i] = Cell{p.label[i], Style()};
    l[p.label.size()] = Cell{':', Style()};
    for (Line &x : lines) out->push_back(std::move(x));
  }
}

void LayTable(const Table &t, int width, std::vector<Line> *out);
void MeasureTable(const Table &t, int *minW, int *maxW);

void LayBlock(const Block &b, int width, bool topLevel, std::vector<Line> *out) {
  switch (b.kind) {
    case Block::kPara: LayParagraph(b.para, width, topLevel, false, out); break;
    case Block::kTableBlock:
      if (b.table) LayTable(*b.table, width, out);
      break;
    case Block::kProperties: LayProperties(b.props, width, out); break;
  }
}

void LayFlow(const Flow &flow, int width, std::vector<Line> *out) {
  std::vector<Line> lines;
  for (const Block &b : flow.blocks) LayBlock(b, width, false, &lines);
  if (!flow.para.glyphs.empty()) LayParagraph(flow.para, width, false, false, &lines);
  for (const Block &b : flow.pending) LayBlock(b, width, false, &lines);
  TidyBlankLines(&lines);
  for (Line &l : lines) out->push_back(std::move(l));
}

void MeasureBlock(const Block &b, int *minW, int *maxW) {
  switch (b.kind) {
    case Block::kPara: MeasureParagraph(b.para, minW, maxW); break;
    case Block::kTableBlock:
      if (b.table) MeasureTable(*b.table, minW, maxW);
      break;
    case Block::kProperties: {
      std::vector<Line> lines;
      LayProperties(b.props, 1 << 16, &lines);
      for (const Line &l : lines) *maxW = std::max(*maxW, int(l.size()));
      *minW = std::max(*minW, std::min(*maxW, 20));
      break;
    }
  }
}

void MeasureFlow(const Flow &flow, int *minW, int *maxW) {
  for (const Block &b : flow.blocks) MeasureBlock(b, minW, maxW);
  if (!flow.para.glyphs.empty()) MeasureParagraph(flow.para, minW, maxW);
  for (const Block &b : flow.pending) MeasureBlock(b, minW, maxW);
}

CellDesc DescOr(const Table &t, size_t r, size_t c) {
  const CellDesc *d = t.Desc(r, c);
  return d ? *d : CellDesc();
}

void Extent(const Grid &g, size_t r0, size_t c0, size_t *r1, size_t *c1) {
  SpanExtent(g.owner, g.rows, g.cols, r0, c0, r1, c1);
}

// The flows of an origin cell: its own and those of any cell it covers
// that holds content anyway, in reading order.
std::vector<const Flow *> OwnedFlows(const Table &t, const Grid &g, size_t r0, size_t c0) {
  std::vector<const Flow *> flows;
  size_t r1, c1;
  Extent(g, r0, c0, &r1, &c1);
  for (size_t r = r0; r <= r1; ++r) {
    for (size_t c = c0; c <= c1; ++c) {
      if (const Flow *f = t.ContentAt(r, c)) flows.push_back(f);
    }
  }
  return flows;
}

Grid MakeGrid(const Table &t) {
  Grid g;
  g.rows = std::max(t.rows.size(), t.content.size());
  for (const RowDesc &r : t.rows) g.cols = std::max(g.cols, r.cells.size());
  for (const auto &r : t.content) {
    for (size_t c = r.size(); c > 0; --c) {
      const Flow *f = r[c - 1].get();
      if (f && (!f->blocks.empty() || !f->para.glyphs.empty() || !f->pending.empty())) {
        g.cols = std::max(g.cols, c);
        break;
      }
    }
  }
  g.cols = std::min(g.cols, kMaxColumns);
  // Rows after the described ones count only when they hold content.
  while (g.rows > t.rows.size()) {
    const size_t r = g.rows - 1;
    bool content = false;
    for (size_t c = 0; r < t.content.size() && c < t.content[r].size(); ++c) {
      const Flow *f = t.content[r][c].get();
      if (f && (!f->blocks.empty() || !f->para.glyphs.empty() || !f->pending.empty())) content = true;
    }
    if (content) break;
    --g.rows;
  }
  if (!g.rows || !g.cols) {
    g.rows = g.cols = 0;
    return g;
  }
  g.owner = JoinSpans(g.rows, g.cols, [&](size_t r, size_t c) { return DescOr(t, r, c).spans; });
  for (size_t r = 0; r < g.rows && !g.boxed; ++r) {
    for (size_t c = 0; c < g.cols; ++c) {
      if (DescOr(t, r, c).border) g.boxed = true;
    }
  }
  if (!t.rows.empty()) {
    g.leftCols = Cols(int32_t(t.rows[0].left));
    g.align = t.rows[0].align;
  }
  // Column widths: the described width, or the content's natural width for
  // a column without one; never below the longest word.
  g.minW.assign(g.cols, 1);
  g.want.assign(g.cols, 0);
  std::vector<int> natural(g.cols, 1);
  std::vector<int> described(g.cols, 0);
  for (size_t c = 0; c < g.cols; ++c) {
    for (size_t r = 0; r < t.rows.size(); ++r) {
      const CellDesc *d = t.Desc(r, c);
      if (d && d->width) {
        described[c] = std::max(1, Cols(int32_t(d->width)));
        break;
      }
    }
  }
  struct Span {
    size_t c0, c1;
    int minW, natW;
  };
  std::vector<Span> spans;
  for (size_t r = 0; r < g.rows; ++r) {
    for (size_t c = 0; c < g.cols; ++c) {
      if (g.Owner(r, c) != r * g.cols + c) continue;
      int mn = 0, mx = 0;
      for (const Flow *f : OwnedFlows(t, g, r, c)) MeasureFlow(*f, &mn, &mx);
      size_t r1, c1;
      Extent(g, r, c, &r1, &c1);
      if (c1 == c) {
        g.minW[c] = std::max(g.minW[c], mn);
        natural[c] = std::max(natural[c], mx);
      } else {
        spans.push_back({c, c1, mn, mx});
      }
    }
  }
  for (size_t c = 0; c < g.cols; ++c) {
    g.want[c] = std::max(described[c] ? described[c] : natural[c], g.minW[c]);
  }
  // A spanning cell widens its columns evenly when they are too narrow.
  for (const Span &s : spans) {
    const int n = int(s.c1 - s.c0 + 1);
    int have = (n - 1) * g.Sep(), haveMin = (n - 1) * g.Sep();
    for (size_t c = s.c0; c <= s.c1; ++c) {
      have += g.want[c];
      haveMin += g.minW[c];
    }
    if (s.minW > haveMin) {
      const int extra = s.minW - haveMin;
      for (size_t c = s.c0; c <= s.c1; ++c) g.minW[c] += extra / n + (int(c - s.c0) < extra % n ? 1 : 0);
    }
    bool anyDescribed = false;
    for (size_t c = s.c0; c <= s.c1; ++c) anyDescribed |= described[c] != 0;
    const int target = anyDescribed ? s.minW : std::max(s.minW, s.natW);
    if (target > have) {
      const int extra = target - have;
      for (size_t c = s.c0; c <= s.c1; ++c) g.want[c] += extra / n + (int(c - s.c0) < extra % n ? 1 : 0);
    }
    for (size_t c = s.c0; c <= s.c1; ++c) g.want[c] = std::max(g.want[c], g.minW[c]);
  }
  return g;
}

// Takes `excess` columns off `w`, from each column in proportion to what it
// can give above `floor`.
void Shrink(std::vector<int> *w, const std::vector<int> &floor, int *excess) {
  int64_t room = 0;
  for (size_t c = 0; c < w->size(); ++c) room += std::max(0, (*w)[c] - floor[c]);
  if (room <= 0 || *excess <= 0) return;
  if (room <= *excess) {
    for (size_t c = 0; c < w->size(); ++c) (*w)[c] = std::min((*w)[c], floor[c]);
    *excess -= int(room);
    return;
  }
  int taken = 0;
  for (size_t c = 0; c < w->size(); ++c) {
    const int give = int(int64_t(std::max(0, (*w)[c] - floor[c])) * *excess / room);
    (*w)[c] -= give;
    taken += give;
  }
  for (size_t c = 0; c < w->size() && taken < *excess; ++c) {
    if ((*w)[c] > floor[c]) {
      --(*w)[c];
      ++taken;
    }
  }
  *excess = 0;
}

const Grid &GridOf(const Table &t) {
  if (!t.grid) t.grid = std::make_unique<Grid>(MakeGrid(t));
  return *t.grid;
}

void MeasureTable(const Table &t, int *minW, int *maxW) {
  const Grid &g = GridOf(t);
  if (!g.cols) return;
  int mn = g.Overhead() + g.leftCols, mx = g.Overhead() + g.leftCols;
  for (size_t c = 0; c < g.cols; ++c) {
    mn += g.minW[c];
    mx += g.want[c];
  }
  *minW = std::max(*minW, mn);
  *maxW = std::max(*maxW, mx);
}

// Box-drawing characters by the directions of their lines.
constexpr uint8_t kUp = 1, kDown = 2, kLeft = 4, kRight = 8;
char32_t BoxChar(uint8_t m) {
  static const char32_t chars[16] = {
      0x20,   0x2502, 0x2502, 0x2502,  // -, U, D, UD
      0x2500, 0x2518, 0x2510, 0x2524,  // L, UL, DL, UDL
      0x2500, 0x2514, 0x250C, 0x251C,  // R, UR, DR, UDR
      0x2500, 0x2534, 0x252C, 0x253C,  // LR, ULR, DLR, UDLR
  };
  return chars[m & 15];
}

void LayTable(const Table &t, int width, std::vector<Line> *out) {
  const Grid &g = GridOf(t);
  if (!g.cols) return;
  const int avail = std::max(1, width - g.leftCols);
  std::vector<int> w = g.want;
  int excess = 0;
  {
    int total = g.Overhead();
    for (int x : w) total += x;
    excess = total - avail;
  }
  if (excess > 0) Shrink(&w, g.minW, &excess);
  if (excess > 0) Shrink(&w, std::vector<int>(g.cols, 1), &excess);

  const int sep = g.Sep();
  std::vector<int> xs(g.cols + 1, 0);
  for (size_t c = 0; c < g.cols; ++c) xs[c + 1] = xs[c] + w[c] + sep;
  const int tableWidth = g.boxed ? xs[g.cols] + 1 : xs[g.cols] - sep;
  int offset = g.leftCols;
  if (tableWidth < avail) {
    if (g.align == 3) offset += (avail - tableWidth) / 2;
    else if (g.align == 2) offset += avail - tableWidth;
  }

  // The rows are drawn in bands: a band ends where no cell spans into the
  // next row, so only one band's canvas is held at a time.
  size_t bandStart = 0;
  std::vector<int> aboveVerticals;
  while (bandStart < g.rows) {
    size_t bandEnd = bandStart;  // last row of the band
    for (size_t r = bandStart; r <= bandEnd && r < g.rows; ++r) {
      for (size_t c = 0; c < g.cols; ++c) {
        size_t r1, c1;
        const uint32_t o = g.Owner(r, c);
        Extent(g, o / g.cols, o % g.cols, &r1, &c1);
        bandEnd = std::max(bandEnd, r1);
      }
    }
    bandEnd = std::min(bandEnd, g.rows - 1);
    // Lay out every origin cell of the band at its width.
    struct Placed {
      size_t r0, c0, r1, c1;
      std::vector<Line> lines;
    };
    std::vector<Placed> cells;
    const size_t nrows = bandEnd - bandStart + 1;
    std::vector<int> rowH(nrows, 1);
    for (size_t r = bandStart; r <= bandEnd; ++r) {
      for (size_t c = 0; c < g.cols; ++c) {
        if (g.Owner(r, c) != r * g.cols + c) continue;
        Placed p;
        p.r0 = r;
        p.c0 = c;
        Extent(g, r, c, &p.r1, &p.c1);
        const int inner = std::max(1, xs[p.c1 + 1] - xs[c] - sep);
        for (const Flow *f : OwnedFlows(t, g, r, c)) LayFlow(*f, inner, &p.lines);
        TidyBlankLines(&p.lines);
        if (p.r1 == r) rowH[r - bandStart] = std::max(rowH[r - bandStart], int(p.lines.size()));
        cells.push_back(std::move(p));
      }
    }
    for (const Placed &p : cells) {
      if (p.r1 == p.r0) continue;
      int have = 0;
      for (size_t r = p.r0; r <= p.r1; ++r) have += rowH[r - bandStart];
      if (g.boxed) have += int(p.r1 - p.r0);
      if (int(p.lines.size()) > have) rowH[p.r1 - bandStart] += int(p.lines.size()) - have;
    }
    std::vector<int> ys(nrows + 1, 0);
    for (size_t i = 0; i < nrows; ++i) ys[i + 1] = ys[i] + rowH[i] + (g.boxed ? 1 : 0);
    const bool lastBand = bandEnd + 1 == g.rows;
    // A boxed band draws its top border; the last band also its bottom.
    const int height = g.boxed ? ys[nrows] + (lastBand ? 1 : 0) : ys[nrows];
    const int cw = std::max(1, tableWidth);
    std::vector<Line> canvas(size_t(height), Line(size_t(cw), Cell{0x20, Style()}));
    if (g.boxed) {
      std::vector<uint8_t> mask(size_t(height) * size_t(cw), 0);
      auto mark = [&](int y, int x, uint8_t m) {
        if (y >= 0 && y < height && x >= 0 && x < cw) mask[size_t(y) * size_t(cw) + size_t(x)] |= m;
      };
      for (const Placed &p : cells) {
        const int top = ys[p.r0 - bandStart], bottom = ys[p.r1 - bandStart + 1];
        const int left = xs[p.c0], right = xs[p.c1 + 1];
        for (int x = left; x <= right; ++x) {
          const uint8_t m = uint8_t((x > left ? kLeft : 0) | (x < right ? kRight : 0));
          mark(top, x, m);
          mark(bottom, x, m);  // outside the canvas unless this is the last band
        }
        for (int y = top; y <= bottom; ++y) {
          mark(y, left, uint8_t((y > top ? kUp : 0) | (y < bottom ? kDown : 0)));
          mark(y, right, uint8_t((y > top ? kUp : 0) | (y < bottom ? kDown : 0)));
        }
      }
      // A band's top border is the bottom border of the band above: the
      // vertical lines that end there come from above.
      for (int x : aboveVerticals) mark(0, x, kUp);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < cw; ++x) {
          const uint8_t m = mask[size_t(y) * size_t(cw) + size_t(x)];
          if (m) canvas[size_t(y)][size_t(x)] = Cell{BoxChar(m), Style()};
        }
      }
      aboveVerticals.clear();
      for (const Placed &p : cells) {
        aboveVerticals.push_back(xs[p.c0]);
        aboveVerticals.push_back(xs[p.c1 + 1]);
      }
    }
    for (const Placed &p : cells) {
      const int x0 = g.boxed ? xs[p.c0] + 2 : xs[p.c0];
      const int innerW = std::max(1, xs[p.c1 + 1] - xs[p.c0] - sep);
      const int y0 = g.boxed ? ys[p.r0 - bandStart] + 1 : ys[p.r0 - bandStart];
      const int y1 = ys[p.r1 - bandStart + 1];  // exclusive: the border below, or the next row
      for (size_t i = 0; i < p.lines.size() && y0 + int(i) < y1; ++i) {
        const Line &l = p.lines[i];
        Line &dst = canvas[size_t(y0) + i];
        for (size_t k = 0; k < l.size() && int(k) < innerW && x0 + int(k) < cw; ++k) {
          // A wide character that would stick out of the cell is dropped.
          if (l[k].cp != 0 && k + 1 < l.size() && l[k + 1].cp == 0 && int(k) + 1 >= innerW) break;
          dst[size_t(x0) + k] = l[k];
        }
      }
    }
    for (Line &l : canvas) {
      Line shifted(size_t(offset), Cell{0x20, Style()});
      shifted.insert(shifted.end(), l.begin(), l.end());
      out->push_back(std::move(shifted));
    }
    bandStart = bandEnd + 1;
  }
}

}  // namespace

int DisplayWidth(char32_t cp) {
  if (cp == 0x200B || cp == 0x200C || cp == 0x200D || cp == 0x2060 || cp == 0xFEFF) return 0;
  if ((cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x0483 && cp <= 0x0489) || (cp >= 0x0591 && cp <= 0x05BD) ||
      (cp >= 0x0610 && cp <= 0x061A) || (cp >= 0x064B && cp <= 0x065F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
      (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE00 && cp <= 0xFE0F) ||
      (cp >= 0xFE20 && cp <= 0xFE2F) || (cp >= 0x3099 && cp <= 0x309A) || (cp >= 0x200E && cp <= 0x200F) ||
      (cp >= 0x202A && cp <= 0x202E)) {
    return 0;
  }
  if ((cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x231A && cp <= 0x231B) || (cp >= 0x2329 && cp <= 0x232A) ||
      (cp >= 0x2E80 && cp <= 0x3098) || (cp >= 0x309B && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
      (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) || (cp >= 0xA960 && cp <= 0xA97F) ||
      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE10 && cp <= 0xFE19) ||
      (cp >= 0xFE30 && cp <= 0xFE6F) || (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6) ||
      (cp >= 0x1F300 && cp <= 0x1F64F) || (cp >= 0x1F900 && cp <= 0x1F9FF) || (cp >= 0x20000 && cp <= 0x3FFFD)) {
    return 2;
  }
  return 1;
}

// ------------------------------------------------------------------------
// The renderer's state

struct TextRenderer::Impl {
  TextRenderer &r;  // the reading of the calls
  TextOptions opts;
  TextOutput *out;

  // Where content goes: the document, a table's current cell, a footnote
  // body. The frames above the document mirror the reader's places.
  struct Frame {
    Flow *flow = nullptr;
    Table *table = nullptr;
    int footnote = -1;
  };
  Flow doc;  // only its open paragraph is used: finished blocks go out at once
  std::vector<Frame> frames;
  std::vector<std::unique_ptr<Table>> openTables;

  std::vector<PropertyLine> header;
  bool headerWritten = false;
  std::deque<Flow> bodies;  // of the footnotes, by index; stable: frames point into them
  std::vector<std::u32string> links;
  bool plain = false;  // content added now takes no style (the link numbers)

  // Output of the document's own lines.
  bool wroteAny = false, pendingBlank = false;

  Impl(TextRenderer &reader, const TextOptions &o, TextOutput *w) : r(reader), opts(o), out(w) {
    opts.width = std::clamp(opts.width, kMinTextWidth, kMaxTextWidth);
    frames.push_back(Frame{&doc, nullptr, -1});
  }

  int Width() const { return int(opts.width); }

  Style StyleNow() const {
    if (plain) return Style();
    const CharFormat &f = r.Format();
    // Black stands for the terminal's own colour, as the host default does.
    const uint32_t colour = f.explicitColour && f.colour != 0 ? f.colour : kDefaultColour;
    return Style{uint8_t(f.attrs & (kBold | kItalic | kUnderline | kStrike | kInserted | kDeleted)), colour};
  }

  Flow &Body(size_t footnote) {
    if (bodies.size() <= footnote) bodies.resize(footnote + 1);
    return bodies[footnote];
  }

  // -- output of top-level lines
  void WriteRaw(const std::string &s) { out->Write(s.data(), s.size()); }

  void WriteHeader() {
    if (headerWritten) return;
    headerWritten = true;
    if (header.empty()) return;
    std::vector<Line> lines;
    LayProperties(header, Width(), &lines);
    for (const Line &l : lines) WriteRaw(Serialize(l, opts.ansi) + "\n");
    wroteAny = true;
    pendingBlank = true;
  }

  void Emit(const Line &l) {
    if (IsBlank(l)) {
      if (wroteAny) pendingBlank = true;
      return;
    }
    WriteHeader();
    if (pendingBlank) WriteRaw("\n");
    pendingBlank = false;
    WriteRaw(Serialize(l, opts.ansi) + "\n");
    wroteAny = true;
  }

  void EmitAll(std::vector<Line> &lines) {
    for (const Line &l : lines) Emit(l);
  }

  // -- flows
  Flow *Current() {
    Frame &f = frames.back();
    if (f.table) return f.table->flat ? f.table->flatFlow : f.table->CurrentCell();
    return f.flow;
  }

  bool IsDocument(const Flow *f) const { return f == &doc; }

  Table *InnermostTable() {
    for (size_t i = frames.size(); i > 0; --i) {
      if (frames[i - 1].table) return frames[i - 1].table;
    }
    return nullptr;
  }

  // The cell alignment when no alignment call came in the cell.
  uint32_t AlignFor(const Flow *f) {
    const Frame &top = frames.back();
    if (top.table && !top.table->flat && !top.table->alignSet && f == top.table->CurrentCellIfAny()) {
      if (const CellDesc *d = top.table->Desc(top.table->row, top.table->col)) return d->align;
    }
    return r.Para().align;
  }

  void AddBlock(Flow *f, Block &&b) {
    if (IsDocument(f)) {
      std::vector<Line> lines;
      LayBlock(b, Width(), true, &lines);
      EmitAll(lines);
      return;
    }
    f->blocks.push_back(std::move(b));
  }

  // Ends the paragraph being built in `f`. A paragraph break ends even an
  // empty one (an empty line); the end of a cell only one that holds text.
  void EndParagraph(Flow *f, bool fromBreak) {
    if (f->para.glyphs.empty() && !fromBreak) {
      MovePending(f);
      return;
    }
    Block b;
    b.kind = Block::kPara;
    b.para.glyphs = std::move(f->para.glyphs);
    b.para.fmt = r.Para();
    b.para.fmt.align = AlignFor(f);
    // Preformatted layout ends before the break that ends its last line.
    for (const Glyph &g : b.para.glyphs) b.para.fmt.pre |= g.pre != 0;
    f->para.glyphs.clear();
    AddBlock(f, std::move(b));
    MovePending(f);
  }

  void MovePending(Flow *f) {
    if (f->pending.empty()) return;
    std::vector<Block> pending = std::move(f->pending);
    f->pending.clear();
    for (Block &b : pending) AddBlock(f, std::move(b));
  }

  // -- content that has reached a visible place
  void AddGlyph(const Glyph &g) {
    Glyph put = g;
    put.pre = r.Para().pre ? 1 : 0;
    Current()->para.glyphs.push_back(put);
  }

  void AddChar(char32_t cp) {
    const Style s = StyleNow();
    AddGlyph(Glyph{cp, s.colour, kChar, s.attrs, uint8_t(DisplayWidth(cp))});
  }

  void AddProperty(const PropertyInfo &info) {
    PropertyLine p{info.label, info.value};
    if (!r.BodyStarted()) {
      header.push_back(std::move(p));
      return;
    }
    Flow *f = Current();
    Block b;
    b.kind = Block::kProperties;
    b.props.push_back(std::move(p));
    if (f->para.glyphs.empty()) AddBlock(f, std::move(b));
    else f->pending.push_back(std::move(b));
  }

  void BeginTable(bool hidden) {
    Flow *parent = Current();
    if (!parent->para.glyphs.empty()) EndParagraph(parent, false);
    size_t depth = 0;
    for (const auto &f : frames) depth += f.table ? 1 : 0;
    auto t = std::make_unique<Table>();
    t->hidden = hidden;
    if (depth >= kMaxTableDepth) {
      t->flat = true;
      t->flatFlow = parent;
    }
    frames.push_back(Frame{nullptr, t.get(), -1});
    openTables.push_back(std::move(t));
  }

  // Closes the top frame, a table.
  void CloseTable() {
    Frame top = frames.back();
    Table *t = top.table;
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
    Block b;
    b.kind = Block::kTableBlock;
    b.table = std::move(owned);
    AddBlock(Current(), std::move(b));
  }

  // Closes the top frame, a footnote body.
  void CloseFootnote() {
    Frame top = frames.back();
    if (top.flow) EndParagraph(top.flow, false);
    frames.pop_back();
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

  void Finish() {
    EndParagraph(&doc, false);

    WriteHeader();
    bool headed = false;
    for (size_t n = 0; n < r.FootnoteCount(); ++n) {
      const FootnoteInfo &fn = r.Footnote(n);
      if (!fn.visible) continue;
      if (!headed) {
        pendingBlank = wroteAny;
        Emit(AsciiLine("Footnotes"));
        pendingBlank = true;
        headed = true;
      }
      std::u32string label = U"[" + fn.mark + U"] ";
      int labelWidth = 0;
      for (char32_t c : label) labelWidth += DisplayWidth(c);
      const int inner = std::max(1, Width() - labelWidth);
      std::vector<Line> lines;
      LayFlow(Body(n), inner, &lines);
      if (lines.empty()) lines.emplace_back();
      for (size_t i = 0; i < lines.size(); ++i) {
        Line l;
        if (i == 0) {
          for (char32_t c : label) {
            l.push_back(Cell{c, Style()});
            if (DisplayWidth(c) == 2) l.push_back(Cell{0, Style()});
          }
        } else {
          l.assign(size_t(labelWidth), Cell{0x20, Style()});
        }
        if (IsBlank(lines[i]) && i > 0) {
          Emit(Line());
          continue;
        }
        l.insert(l.end(), lines[i].begin(), lines[i].end());
        Emit(l);
      }
    }
    if (!links.empty()) {
      pendingBlank = wroteAny;
      Emit(AsciiLine("References"));
      pendingBlank = true;
      for (size_t i = 0; i < links.size(); ++i) {
        std::string n = std::to_string(i + 1) + ". ";
        while (n.size() < 6) n.insert(n.begin(), ' ');
        Line l = AsciiLine(n);
        for (char32_t c : links[i]) {
          l.push_back(Cell{c, Style()});
          if (DisplayWidth(c) == 2) l.push_back(Cell{0, Style()});
        }
        Emit(l);
      }
    }
  }

  static Line AsciiLine(const std::string &s) {
    Line l;
    for (char c : s) l.push_back(Cell{char32_t(uint8_t(c)), Style()});
    return l;
  }
};

// ------------------------------------------------------------------------
// The events

TextRenderer::TextRenderer(const TextOptions &options, TextOutput *out)
    : CallReader(options.hidden), impl_(std::make_unique<Impl>(*this, options, out)) {}

TextRenderer::~TextRenderer() = default;

void TextRenderer::OnChar(char32_t cp) { impl_->AddChar(cp); }

void TextRenderer::OnTab() {
  const Style s = impl_->StyleNow();
  impl_->AddGlyph(Glyph{0, s.colour, kTab, s.attrs, 0});
}

void TextRenderer::OnLineBreak() {
  const Style s = impl_->StyleNow();
  impl_->AddGlyph(Glyph{0, s.colour, kLineBreak, s.attrs, 0});
}

void TextRenderer::OnRule(const RuleInfo &rule) {
  impl_->AddGlyph(Glyph{char32_t(std::min<uint32_t>(rule.width, 0x7FFFFFFF)), rule.placement, kRuleGlyph, 0, 0});
}

void TextRenderer::OnImage(const ImageInfo &image) { PutText(ImageStandIn(image.alt)); }

void TextRenderer::OnParagraphEnd() { impl_->EndParagraph(impl_->Current(), true); }

void TextRenderer::OnAlignment() {
  if (Table *t = impl_->frames.back().table) t->alignSet = true;
}

void TextRenderer::OnTableBegin(bool hidden) { impl_->BeginTable(hidden); }

void TextRenderer::OnTableEnd() { impl_->CloseTable(); }

void TextRenderer::OnRowDescription(const RowDescription &row) {
  Table *t = impl_->InnermostTable();
  if (!t || t->flat || t->rows.size() >= kMaxDescribedRows) return;
  RowDesc r;
  r.left = row.left;
  r.align = row.align;
  t->rows.push_back(std::move(r));
}

void TextRenderer::OnCellDescription(const CellDescription &cell) {
  Table *t = impl_->InnermostTable();
  if (!t || t->flat || t->rows.empty()) return;
  RowDesc &r = t->rows.back();
  if (r.cells.size() >= kMaxColumns) return;
  CellDesc d;
  d.width = cell.width;
  d.spans = cell.spans;
  d.align = cell.align;
  d.border = cell.borderWidth[0] & 0xFFFF;
  r.cells.push_back(d);
}

void TextRenderer::OnCellEnd() { impl_->CellOrRowEnd(true); }

void TextRenderer::OnRowEnd() { impl_->CellOrRowEnd(false); }

uint32_t TextRenderer::OnLinkBegin(const LinkInfo &link) {
  if (!link.visible || !link.address || link.address->empty()) return kNoLink;
  impl_->links.push_back(*link.address);
  return uint32_t(impl_->links.size());
}

void TextRenderer::OnLinkEnd(uint32_t token) {
  if (token == kNoLink) return;
  // The number is not part of the link's own look.
  impl_->plain = true;
  PutAscii("[" + std::to_string(token) + "]");
  impl_->plain = false;
}

void TextRenderer::OnProperty(const PropertyInfo &property) { impl_->AddProperty(property); }

void TextRenderer::OnFootnoteMark(size_t index) {
  PutChar('[');
  PutText(Footnote(index).mark);
  PutChar(']');
}

void TextRenderer::OnFootnoteBodyBegin(size_t index) {
  impl_->frames.push_back(Impl::Frame{&impl_->Body(index), nullptr, int(index)});
}

void TextRenderer::OnFootnoteBodyEnd(size_t) { impl_->CloseFootnote(); }

void TextRenderer::OnFinish() { impl_->Finish(); }

}  // namespace hf::host
