// The shared reading of the output calls: state kept across calls, content
// routed to where it belongs, records decoded, places opened and closed.
#include "call_reader.h"

namespace hf::host {
namespace {

// Distinct font names kept; a document naming more gets no font for the rest.
constexpr size_t kMaxNamedFonts = 4096;
// As the number in a range end, this closes the hidden region opened last, whatever number that
// one was opened with.
constexpr uint32_t kCloseInnermost = 0xFFFFFFFFu;

// Returns 0 for a code without a look, which makes Value's set and clear steps leave the
// attributes unchanged.
uint16_t AttributeBit(uint32_t code) {
  switch (code) {
    case SO_ATTR_BOLD: return kAttrBold;
    case SO_ATTR_ITALIC: return kAttrItalic;
    case SO_ATTR_UNDERLINE: return kAttrUnderline;
    case SO_ATTR_STRIKE: return kAttrStrike;
    case SO_ATTR_INSERTED: return kAttrInserted;
    case SO_ATTR_DELETED: return kAttrDeleted;
    case SO_ATTR_SUPERSCRIPT: return kAttrSuperscript;
    case SO_ATTR_SUBSCRIPT: return kAttrSubscript;
    default: return 0;  // 5 and 0x15 have no look of their own
  }
}

}  // namespace

// The reader turns a stream of calls into On... hooks. Format, paragraph and target state is kept
// between calls; content goes through Route, which decides whether a hook sees it now, a buffer
// collects it for later, or it is dropped. places_ is the stack of open tables and footnote
// bodies, and Finish closes what is left of it.
CallReader::CallReader(bool showHidden) : showHidden_(showHidden) {}
CallReader::~CallReader() = default;

// ------------------------------------------------------------------------
// Routing

ContentPlace CallReader::Place() const {
  // The order decides nested cases: an open mark takes content before an open property does, and
  // both before the check for hidden text, so marks and properties are collected inside hidden
  // regions too.
  if (markOpen_) return ContentPlace::kMark;
  if (propOpen_) return ContentPlace::kProperty;
  if (finished_ || Suppressed()) return ContentPlace::kDropped;
  return ContentPlace::kVisible;
}

// True means the caller should pass the content to its hook now; false means it was stored,
// swallowed or dropped here. It is more than a test: it fills the buffers, sets bodyStarted_ and
// ends the stripping of a footnote mark, so call it once per piece of content.
bool CallReader::Route(Kind kind, char32_t cp) {
  if (finished_) return false;
  if (markOpen_) {
    // A mark keeps its characters only; tabs, line breaks and other content inside it vanish.
    if (kind == Kind::kChar) markText_.push_back(cp);
    return false;
  }
  if (propOpen_) {
    std::u32string &s = labelOpen_ ? propLabel_ : propValue_;
    if (kind == Kind::kChar) s.push_back(cp);
    else if (kind == Kind::kTab) s.push_back(' ');
    else if (kind == Kind::kLineBreak) s.push_back('\n');
    return false;
  }
  if (Suppressed()) return false;
  // Applies while a footnote body is the innermost place; inside a table within the body nothing
  // is stripped.
  if (!places_.empty() && !places_.back().table) {
    Note &note = footnotes_[places_.back().footnote];
    // The body repeats the mark at its start; renderers show it as the label.
    if (note.stripping) {
      // With the mark "12" and the body "12 Text", the "1" and "2" are swallowed and stripping
      // ends, so " Text" passes.
      if (kind == Kind::kChar && note.matched < note.info.mark.size() && cp == note.info.mark[note.matched]) {
        if (++note.matched == note.info.mark.size()) note.stripping = false;
        return false;
      }
      note.stripping = false;
      bodyStarted_ = true;
      // The start only looked like the mark, so the swallowed characters are given back first.
      // With the mark "12" and the body "1st", the "s" does not match: "1" is sent here, then "s"
      // follows through the caller, in the right order.
      for (size_t i = 0; i < note.matched; ++i) OnChar(note.info.mark[i]);
    }
  }
  bodyStarted_ = true;
  return true;
}

void CallReader::PutChar(char32_t cp) {
  // Zero is Readable's sign for a character that shows nothing, and it ends here.
  if (cp && Route(Kind::kChar, cp)) OnChar(cp);
}

void CallReader::PutText(const std::u32string &text) {
  for (char32_t c : text) PutChar(c);
}

void CallReader::PutAscii(const std::string &text) {
  // Going through uint8_t keeps a negative char from turning into a huge code point.
  for (char c : text) PutChar(char32_t(uint8_t(c)));
}

// Returns 0 for what has no visible form: control characters, DEL, the byte order mark and the
// soft hyphen. Tabs and line breaks are dropped here too, as they come through Control. Values
// 0x80 to 0x9F are left to the current character set.
char32_t CallReader::Readable(char32_t cp) {
  if (cp < 0x20 || cp == 0x7F || cp == 0xFEFF || cp == 0xAD) return 0;
  if (cp >= 0x80 && cp <= 0x9F) return cs_.ReadC1(cp);
  return cp;
}

std::u32string CallReader::DecodeText(const uint16_t *text, uint32_t length) {
  std::u32string s;
  for (uint32_t i = 0; i < length; ++i) {
    const char32_t cp = Readable(cs_.DecodeTextUnit(text[i]));
    if (cp) s.push_back(cp);
  }
  return s;
}

std::u32string CallReader::ImageStandIn(const std::u32string *alt) {
  if (!alt || alt->empty()) return U"[image]";
  return U"[image: " + *alt + U"]";
}

// ------------------------------------------------------------------------
// Places

void CallReader::ClosePlace() {
  // A copy, as the entry is popped at the end. The hook runs while the place is still on the
  // stack, so the pop must stay last. places_ must not be empty.
  const OpenPlace top = places_.back();
  if (top.table) {
    OnTableEnd();
  } else {
    OnFootnoteBodyEnd(top.footnote);
    footnotes_[top.footnote].bodyOpen = false;
    // Once done, the body is not opened again: a later hidden region with the same number counts
    // as plain hidden text.
    footnotes_[top.footnote].bodyDone = true;
  }
  places_.pop_back();
}

void CallReader::ClosePlacesAbove(size_t count) {
  while (places_.size() > count) ClosePlace();
}

// Searches from the newest footnote back, so the latest entry with the number wins; -1 when there
// is none.
int CallReader::FootnoteIndex(uint32_t number) const {
  for (size_t i = footnotes_.size(); i > 0; --i) {
    if (footnotes_[i - 1].info.number == number) return int(i - 1);
  }
  return -1;
}

// Called at a property's end, at the start of the next one and from Finish, so a property never
// closed is still reported. Does nothing when none is open, and one with an empty value is
// dropped.
void CallReader::CommitProperty() {
  if (!propOpen_) return;
  propOpen_ = labelOpen_ = false;
  PropertyInfo p;
  p.id = propId_;
  p.name = CollapseSpaces(propLabel_);
  p.label = PropertyLabel(propId_, p.name);
  p.value = CollapseSpaces(propValue_);
  propLabel_.clear();
  propValue_.clear();
  if (!p.value.empty()) OnProperty(p);
}

void CallReader::Finish() {
  if (finished_) return;
  // The held character goes out first, while an open property or footnote body can still take it;
  // after finished_ is set, Route would drop it.
  if (char32_t pending = cs_.Flush()) PutChar(pending);
  CommitProperty();
  // A mark still open here is discarded without OnFootnoteMark.
  markOpen_ = false;
  // The places close before finished_ is set and before OnFinish, so the receiver has seen its
  // tables and footnote bodies end by then.
  ClosePlacesAbove(0);
  finished_ = true;
  OnFinish();
}

// ------------------------------------------------------------------------
// Lookups

const FontFace *CallReader::Face(uint32_t font) const {
  if (font == kNoFont) return nullptr;
  // Numbers from kNamedFont up are positions in namedFonts_: kNamedFont + 2 is the third name
  // kept. Lower numbers are keys of the font table.
  if (font >= kNamedFont) {
    const size_t i = font - kNamedFont;
    return i < namedFonts_.size() ? &namedFonts_[i] : nullptr;
  }
  auto it = fontTable_.find(font);
  return it == fontTable_.end() ? nullptr : &it->second;
}

const std::u32string *CallReader::Text(uint32_t id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? nullptr : &it->second;
}

// Two lookups: the target gives a text id, the id gives the text. Null when either is unknown.
const std::u32string *CallReader::TargetText(uint32_t target) const {
  auto it = targets_.find(target);
  return it == targets_.end() ? nullptr : Text(it->second.text);
}

// ------------------------------------------------------------------------
// The calls

void CallReader::Char(uint32_t unit) {
  if (finished_) return;
  char32_t cps[2];
  // One unit may give none, one or two characters, as the decoder can hold one back; Charset and
  // Finish flush what is held.
  const int n = cs_.Decode(unit, cps);
  for (int i = 0; i < n; ++i) PutChar(Readable(cps[i]));
}

void CallReader::Control(uint32_t code) {
  if (finished_) return;
  if (code == SO_CONTROL_TAB) {
    if (Route(Kind::kTab, 0)) OnTab();
  } else if (code == SO_CONTROL_LINEBREAK) {
    if (Route(Kind::kLineBreak, 0)) OnLineBreak();
  }
}

// Format state is followed even while text is hidden or collected, since text after that region
// depends on it.
void CallReader::Size(uint32_t halfPoints) { format_.size = halfPoints; }

int32_t CallReader::Break(uint32_t type, uint32_t value) {
  if (finished_) return 0;
  switch (type) {
    case SO_BREAK_PARAGRAPH:
      // Paragraph ends are ignored in a mark, become a line feed in a property, and otherwise
      // reach the hook unless the text is hidden.
      if (markOpen_) break;
      if (propOpen_) {
        (labelOpen_ ? propLabel_ : propValue_).push_back('\n');
        break;
      }
      if (!Suppressed()) OnParagraphEnd();
      break;
    case SO_BREAK_DOCUMENT: Finish(); break;
    // Cell and row ends are passed on in hidden text as well, just as TableBegin announces hidden
    // tables, so the receiver's table stays in step.
    case SO_BREAK_CELL: OnCellEnd(); break;
    case SO_BREAK_ROW: OnRowEnd(); break;
    default: break;  // a table follows (9), a row description ends (0x0B)
  }
  return 0;
}

// Numbers from kNamedFont up are reserved for names, so an incoming one in that range counts as no
// font instead of being taken for a name's position.
void CallReader::FontNumber(uint32_t font) { format_.font = font < kNamedFont ? font : kNoFont; }

// Selects a font by name and reuses the number of a name seen before. The search runs before the
// limit is checked, so known names still work once the list is full.
void CallReader::FontRecord(const char *name, size_t length) {
  const std::string n(name ? name : "", name ? length : 0);
  for (size_t i = 0; i < namedFonts_.size(); ++i) {
    if (namedFonts_[i].name == n) {
      format_.font = kNamedFont + uint32_t(i);
      return;
    }
  }
  if (namedFonts_.size() >= kMaxNamedFonts) {
    format_.font = kNoFont;
    return;
  }
  namedFonts_.push_back(FontFace{n, 0});
  format_.font = kNamedFont + uint32_t(namedFonts_.size() - 1);
}

void CallReader::FontTableEntry(uint32_t font, uint32_t family, const char *name, size_t length) {
  // A table entry in the range of the named fonts could never be found by Face, so it is not
  // stored. A repeated number below it replaces the earlier entry.
  if (font >= kNamedFont) return;
  fontTable_[font] = FontFace{std::string(name ? name : "", name ? length : 0), family};
}

void CallReader::TableBegin() {
  if (finished_) return;
  // Taken before the table is pushed, so it tells whether the surroundings are hidden.
  const bool hidden = Suppressed();
  if (!hidden) bodyStarted_ = true;
  places_.push_back(OpenPlace{true, 0});
  OnTableBegin(hidden);
}

void CallReader::TableEnd() {
  if (finished_) return;
  size_t k = places_.size();
  while (k > 0 && !places_[k - 1].table) --k;
  if (k == 0) return;
  // Here k - 1 is the innermost open table. Footnote bodies opened inside it and not yet closed
  // end first, then the table itself. With a table, a footnote body and no inner table on the
  // stack, k is 1: the body closes, then the table.
  ClosePlacesAbove(k);
  ClosePlace();
}

void CallReader::Graphic(const uint32_t (&record)[kGraphicFields]) {
  if (finished_) return;
  std::u32string alt;
  if (record[1] == 4) {
    if (const std::u32string *t = Text(record[35])) alt = CollapseSpaces(*t);
  }
  ImageInfo image;
  // Points at a local string, so the description is valid only during the OnImage call.
  image.alt = alt.empty() ? nullptr : &alt;
  switch (Place()) {
    case ContentPlace::kMark:
    // Marks and properties hold text alone, so the image becomes characters, such as "[image:
    // Logo]", and passes through Route into the open buffer.
    case ContentPlace::kProperty: PutText(ImageStandIn(image.alt)); return;
    case ContentPlace::kDropped: return;
    case ContentPlace::kVisible: break;
  }
  // Both measures must be nonzero, or the image counts as unsized.
  image.sized = record[32] != 4 && record[4] != 0 && record[5] != 0;
  if (image.sized) {
    image.height = int32_t(record[4]);
    image.width = int32_t(record[5]);
  }
  image.source = TargetText(record[33]);
  // The width is in the low 16 bits, so the upper half is masked off for the test and for the
  // value.
  image.bordered = record[14] == 0 && (record[12] & 0xFFFF) != 0;
  if (image.bordered) {
    image.borderWidth = record[12] & 0xFFFF;
    image.borderColour = record[13] & 0x00FFFFFF;
  }
  // Going through Route also ends the stripping of a footnote mark: an image at the start of a
  // body first releases the characters held back.
  if (Route(Kind::kOther, 0)) OnImage(image);
}

void CallReader::Rule(const VwRuleRecord &rule, uint32_t colour, uint32_t shade, uint32_t width, uint32_t thickness) {
  if (finished_ || markOpen_ || propOpen_) return;
  RuleInfo info;
  info.placement = rule.Placement;
  info.width = width;
  info.thickness = thickness;
  info.colour = colour;
  info.shade = shade;
  if (Route(Kind::kRule, 0)) OnRule(info);
}

void CallReader::RangeBegin(uint32_t code, uint32_t number, const uint32_t *record) {
  if (finished_) return;
  switch (code) {
    case SO_RANGE_PROPERTY:
      // Properties do not nest: a new one first reports the one still open.
      CommitProperty();
      propOpen_ = true;
      labelOpen_ = false;
      propId_ = record ? record[0] : 0;
      break;
    case SO_RANGE_PROPERTYNAME:
      if (propOpen_) labelOpen_ = true;
      break;
    case SO_RANGE_HIDDEN: {
      // A hidden region whose number belongs to a known footnote is that note's body, the first
      // time. A repeat, or an unknown number, is plain hidden text and raises plainHidden_.
      const int fn = FootnoteIndex(number);
      if (fn >= 0 && !footnotes_[size_t(fn)].bodyOpen && !footnotes_[size_t(fn)].bodyDone) {
        Note &note = footnotes_[size_t(fn)];
        note.bodyOpen = true;
        // Without a known mark there is nothing to strip.
        note.stripping = !note.info.mark.empty();
        note.matched = 0;
        // The footnote's position, or -1, is kept with the region so that RangeEnd knows whether
        // to close a place or lower plainHidden_.
        hidden_.push_back({number, fn});
        places_.push_back(OpenPlace{false, size_t(fn)});
        OnFootnoteBodyBegin(size_t(fn));
      } else {
        hidden_.push_back({number, -1});
        ++plainHidden_;
      }
      break;
    }
    case SO_RANGE_FOOTNOTE:
      markOpen_ = true;
      // Kept because the closing call is handled without looking at its own number.
      markNumber_ = number;
      markText_.clear();
      break;
    case SO_RANGE_LINK: {
      LinkInfo link;
      link.number = number;
      link.visible = Place() == ContentPlace::kVisible;
      if (record) {
        link.address = TargetText(record[1]);
        auto target = targets_.find(record[1]);
        // A known target's record carries its address; an address's, its title.
        const bool address = target == targets_.end() || target->second.kind != 0x200;
        if (record[0] == 1 && address) link.title = Text(record[2]);
      }
      // The hook runs for links in hidden or collected text too, with visible false. Its return
      // value is stored and handed back to OnLinkEnd, which ties the two together.
      openLinks_.push_back({number, OnLinkBegin(link)});
      break;
    }
    case SO_RANGE_BOOKMARK:
      if (record && Place() == ContentPlace::kVisible) {
        const std::u32string *name = Text(record[1]);
        if (name && !name->empty()) OnBookmark(*name);
      }
      break;
    default: break;
  }
}

void CallReader::RangeEnd(uint32_t code, uint32_t number) {
  if (finished_) return;
  switch (code) {
    case SO_RANGE_PROPERTY: CommitProperty(); break;
    case SO_RANGE_PROPERTYNAME: labelOpen_ = false; break;
    case SO_RANGE_HIDDEN: {
      if (hidden_.empty()) break;
      // Regions are closed with 0xFFFFFFFF: the innermost one ends.
      size_t i = hidden_.size() - 1;
      // A given number closes the latest region opened with it, even if others were opened since;
      // an unknown number is ignored.
      if (number != kCloseInnermost) {
        size_t j = hidden_.size();
        while (j > 0 && hidden_[j - 1].number != number) --j;
        if (j == 0) break;
        i = j - 1;
      }
      const Hidden h = hidden_[i];
      hidden_.erase(hidden_.begin() + long(i));
      if (h.footnote < 0) {
        --plainHidden_;
        break;
      }
      // Looks for this footnote's body, passing tables and other bodies on top of it. Those are
      // closed first, so the places end in nested order.
      size_t k = places_.size();
      while (k > 0 && (places_[k - 1].table || places_[k - 1].footnote != size_t(h.footnote))) --k;
      if (k == 0) break;  // already closed with a place around it
      ClosePlacesAbove(k);
      ClosePlace();
      break;
    }
    case SO_RANGE_FOOTNOTE: {
      if (!markOpen_) break;
      // Must be cleared before Place is called below, which would otherwise still answer kMark.
      markOpen_ = false;
      int fn = FootnoteIndex(markNumber_);
      // The footnote may exist already, from NoteMark or an earlier mark; reusing the entry keeps
      // a body that came first together with its mark.
      if (fn < 0) {
        footnotes_.emplace_back();
        footnotes_.back().info.number = markNumber_;
        fn = int(footnotes_.size() - 1);
      }
      FootnoteInfo &f = footnotes_[size_t(fn)].info;
      f.mark = markText_;
      f.visible = !Suppressed();
      // The result is not needed; the call is made for its effects: bodyStarted_ is set, and held
      // characters of an enclosing footnote body come out before this mark.
      if (Place() == ContentPlace::kVisible) Route(Kind::kOther, 0);
      OnFootnoteMark(size_t(fn));
      break;
    }
    case SO_RANGE_LINK:
      // Links may overlap, so the newest one with this number is removed wherever it stands; a
      // number that is not open does nothing.
      for (size_t i = openLinks_.size(); i > 0; --i) {
        if (openLinks_[i - 1].number != number) continue;
        const uint32_t token = openLinks_[i - 1].token;
        openLinks_.erase(openLinks_.begin() + long(i - 1));
        OnLinkEnd(token);
        break;
      }
      break;
    default: break;  // bookmarks mark a place and hold no text
  }
}

uint32_t CallReader::RegisterText(const uint16_t *text, uint32_t length) {
  // The id is used up even after the end of the document, so the caller still gets a fresh one,
  // but the text is no longer stored.
  const uint32_t id = ++nextText_;
  if (!finished_) texts_[id] = DecodeText(text, length);
  return id;
}

void CallReader::NoteMark(uint32_t, uint32_t number) {
  // Makes the number known ahead of the mark, so that a hidden region with it is taken as a
  // footnote body. An existing entry is left alone.
  if (finished_ || FootnoteIndex(number) >= 0) return;
  footnotes_.emplace_back();
  footnotes_.back().info.number = number;
}

uint32_t CallReader::RowFormat(const uint32_t (&row)[kRowFields]) {
  const uint32_t id = ++nextRow_;
  if (finished_) return id;
  RowDescription r;
  r.left = row[1];
  // The height counts only when row[3] is 2; otherwise 0 is passed on.
  r.height = row[3] == 2 ? row[2] : 0;
  r.padding = row[4];
  r.align = row[5];
  r.columns = row[7];
  OnRowDescription(r);
  return id;
}

uint32_t CallReader::CellFormat(const uint32_t (&cell)[kCellFields]) {
  const uint32_t id = ++nextCell_;
  if (finished_) return id;
  CellDescription d;
  d.width = cell[4];
  d.spans = cell[5];
  d.background = cell[8];
  d.tableBackground = cell[9];
  d.align = cell[11];
  for (int side = 0; side < 4; ++side) {
    // Each side takes five fields from 12 on: side 0 reads 12 and 13, side 3 reads 27 and 28.
    d.borderWidth[side] = cell[12 + 5 * side];
    d.borderColour[side] = cell[13 + 5 * side];
  }
  OnCellDescription(d);
  return id;
}

void CallReader::TextColor(uint32_t kind, uint32_t colour) {
  // Kind 1 means the colour was not chosen explicitly; the value is stored either way, without its
  // top byte.
  format_.explicitColour = kind != 1;
  format_.colour = colour & 0x00FFFFFF;
}

void CallReader::Charset(uint32_t code) {
  // A character still held belongs to the old set, so it goes out before the switch.
  if (char32_t pending = cs_.Flush()) PutChar(pending);
  cs_.Select(code);
}

// Gives out the id first; its content comes with a later SO_VALUE_TARGET, which fills lastTarget_.
// That value must therefore arrive before the next call here.
uint32_t CallReader::NewTarget() {
  lastTarget_ = ++nextTarget_;
  return lastTarget_;
}

void CallReader::Value(uint32_t code, uint32_t a, uint32_t b, uint32_t c) {
  switch (code) {
    case SO_VALUE_ATTRIBUTE: {
      const uint16_t bit = AttributeBit(a);
      if (b) format_.attrs |= bit;
      else format_.attrs &= uint16_t(~bit);
      break;
    }
    case SO_VALUE_ALIGN:
      // Values outside 1 to 4 fall back to 1.
      para_.align = (a >= 1 && a <= 4) ? a : 1;
      if (!finished_) OnAlignment();
      break;
    case SO_VALUE_INDENTS:
      para_.left = int32_t(a);
      para_.right = int32_t(b);
      para_.first = int32_t(c);
      break;
    case SO_VALUE_LAYOUT: para_.pre = a == 0x492; break;
    case SO_VALUE_TARGET: targets_[lastTarget_] = Target{a, b}; break;
    case SO_VALUE_BACKGROUND: background_ = a; break;
    case SO_VALUE_RTL: rightToLeft_ = a == 1; break;
    default: break;
  }
}

// ------------------------------------------------------------------------

std::vector<uint32_t> JoinSpans(size_t rows, size_t cols, const std::function<uint32_t(size_t, size_t)> &spans) {
  // owner maps each cell, numbered row by row, to the first cell of its joined area; a cell on its
  // own maps to itself. With no rows or columns it stays empty and the loops below do not run.
  std::vector<uint32_t> owner(rows * cols);
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < cols; ++c) {
      const uint32_t bits = spans(r, c);
      uint32_t o = uint32_t(r * cols + c);
      // Cells to the left and above are settled already, so their owner is copied and longer runs
      // chain to the first cell. Left wins when both bits are set, and a bit pointing outside the
      // grid is ignored.
      if (c > 0 && (bits & kSpanFromLeft)) o = owner[r * cols + c - 1];
      else if (r > 0 && (bits & kSpanFromAbove)) o = owner[(r - 1) * cols + c];
      owner[r * cols + c] = o;
    }
  }
  // A joined area must be a full rectangle. In a 2 by 2 grid where cell 2 joins upward and cell 3
  // to the left, the owners are 0, 1, 0, 0: an L shape. Area 0 spans one column, so cell 3 lies
  // outside it and the check fails.
  bool rectangles = true;
  for (size_t i = 0; i < owner.size() && rectangles; ++i) {
    const size_t r = owner[i] / cols, c = owner[i] % cols;
    size_t r1, c1;
    SpanExtent(owner, rows, cols, r, c, &r1, &c1);
    const size_t y = i / cols, x = i % cols;
    if (y < r || y > r1 || x < c || x > c1) rectangles = false;
    // The reverse check, made once per area at its first cell: no other area may own a cell inside
    // the rectangle.
    if (owner[i] == i) {
      for (size_t yy = r; yy <= r1 && rectangles; ++yy) {
        for (size_t xx = c; xx <= c1; ++xx) {
          if (owner[yy * cols + xx] != i) {
            rectangles = false;
            break;
          }
        }
      }
    }
  }
  if (!rectangles) {
    // One bad area undoes the joins of the whole table, so each cell stands alone.
    for (size_t i = 0; i < owner.size(); ++i) owner[i] = uint32_t(i);
  }
  return owner;
}

// Gives the last row and column, inclusive, of the area starting at r0, c0, which must be its
// first cell. Only the top row and left column are followed, so the area must be a rectangle, as
// JoinSpans makes sure, for the result to describe it.
void SpanExtent(const std::vector<uint32_t> &owner, size_t rows, size_t cols, size_t r0, size_t c0, size_t *r1,
                size_t *c1) {
  const uint32_t id = uint32_t(r0 * cols + c0);
  size_t c = c0;
  while (c + 1 < cols && owner[r0 * cols + c + 1] == id) ++c;
  size_t r = r0;
  while (r + 1 < rows && owner[(r + 1) * cols + c0] == id) ++r;
  *r1 = r;
  *c1 = c;
}

std::u32string PropertyLabel(uint32_t id, const std::u32string &name) {
  const char *label = nullptr;
  switch (id) {
    case 1: label = "Description"; break;
    case 2: label = "Keywords"; break;
    case 4: label = "Author"; break;
    case 5: label = "Subject"; break;
    case 6: label = "Title"; break;
    case 0x1D: label = "Generator"; break;
    case 0x39: label = "Version"; break;
    case 0x3B: label = "Base"; break;
    default: break;
  }
  std::u32string out;
  // Id 0xA2 carries its own name, which is used as the label. Without a name it falls through to
  // "Property 162", as any unlisted id does with its decimal number.
  if (id == 0xA2 && !name.empty()) return name;
  if (!label) {
    const std::string n = "Property " + std::to_string(id);
    return std::u32string(n.begin(), n.end());
  }
  for (const char *p = label; *p; ++p) out.push_back(char32_t(*p));
  return out;
}

// Turns runs of spaces and tabs into one space and runs of line feeds into one, with no spaces
// around them and none of either at the ends: "  a \t b \n\n c " becomes "a b\nc".
std::u32string CollapseSpaces(const std::u32string &s) {
  std::u32string out;
  bool space = false;
  for (char32_t c : s) {
    if (c == '\n') {
      while (!out.empty() && out.back() == ' ') out.pop_back();
      if (!out.empty() && out.back() != '\n') out.push_back('\n');
      space = false;
      continue;
    }
    if (c == ' ' || c == '\t') {
      // The space is only remembered and written when a visible character follows on the same
      // line, which keeps it from the ends.
      space = true;
      continue;
    }
    if (space && !out.empty() && out.back() != '\n') out.push_back(' ');
    space = false;
    out.push_back(c);
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\n')) out.pop_back();
  return out;
}

}  // namespace hf::host
