// The HTML renderer: documents through the filter and synthetic call
// sequences (tables, links, bookmarks, footnotes, properties), each with the
// page derived by hand from what the calls say; the escaping of every value
// for its place; hostile pages, whose output may hold only the markup the
// renderer itself writes; the command line; and real pages and the fuzz
// corpora, read as documents and as call sequences, which must give such
// pages too.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "html_cli.h"
#include "html_render.h"
#include "html_safe.h"
#include "support/call_sequences.h"
#include "htmlfilter.h"

namespace fs = std::filesystem;

namespace hf {
namespace {

using host::HtmlRenderer;

// A file that cannot be read comes back as an empty string, so a missing output file shows up as a
// failed comparison in the test that wanted it and not as an exception.
std::string ReadFile(const std::string &path) { return test::ReadFile(path).value_or(""); }

// The page of a document through the statically linked filter.
std::string Page(const std::string &doc, uint16_t fileType = VW_FILETYPE_HTML) {
  std::string out, err;
  // A failed render is recorded together with the filter's error text, but the function still
  // returns whatever was written, because the fatal ASSERT macros cannot be used in a function
  // that returns a value. The caller's own comparison then runs as well.
  EXPECT_EQ(host::RenderHtml(&VwGetRtns, doc, fileType, &out, &err), 0) << err;
  return out;
}

// What lies between <body...> and </body>.
std::string Body(const std::string &page) {
  // The search for the end of the start tag begins at the tag itself, so a body tag with
  // attributes is found too. When there is no body tag, open is npos and the second search also
  // gives npos, so the check below catches both.
  const size_t open = page.find("<body");
  const size_t start = page.find(">\n", open);
  const size_t end = page.rfind("</body>");
  // The marker text cannot equal any expected body, so a page without a body fails its comparison
  // with a readable message and substr is never called with npos.
  if (open == std::string::npos || start == std::string::npos || end == std::string::npos) return "(no body)";
  return page.substr(start + 2, end - start - 2);
}

// Gives only what stands before the style sheet, so tests of the head do not depend on the text of
// the CSS. Metadata written after the style element would not be seen here.
std::string Head(const std::string &page) {
  const size_t start = page.find("<head>\n");
  const size_t end = page.find("<style>");
  if (start == std::string::npos || end == std::string::npos) return "(no head)";
  // 7 is the length of "<head>\n", the line end included, so the result starts at the first line
  // of the head.
  return page.substr(start + 7, end - start - 7);
}

// The span of a run in the base formatting of a document: Times New Roman
// (font 1, family code 2) at 24 half-points.
std::string Base(const std::string &text) {
  // The text goes in as it is, without escaping. Callers rely on this to pass markup such as
  // "a<br>b" or a footnote mark, and must escape characters themselves where the page would.
  return "<span style=\"font-family:'Times New Roman',serif;font-size:12pt\">" + text + "</span>";
}

// A renderer driven by hand, call by call.
struct Calls {
  // The order of these three members matters: they are initialised as declared, and the sink takes
  // the address of the string, and the renderer that of the sink. Putting them in another order
  // would hand out the address of a member that is not yet constructed.
  std::string out;
  host::StringOutput sink{&out};
  HtmlRenderer r{&sink};

  void Chars(const std::string &ascii) {
    // Reading the bytes as unsigned char keeps those from 0x80 up at 0x80 to 0xFF; a signed char
    // would turn into a huge character number when widened.
    for (unsigned char c : ascii) r.Char(c);
  }
  void Para() { r.Break(SO_BREAK_PARAGRAPH, 0); }
  void Cell() { r.Break(SO_BREAK_CELL, 0); }
  void Row() { r.Break(SO_BREAK_ROW, 0); }
  // The document break is what makes the renderer finish the page, so the output is complete only
  // after this call. The result is a copy, which lets a test compare it with the string after
  // further calls.
  std::string End() {
    r.Break(SO_BREAK_DOCUMENT, 0);
    return out;
  }
  uint32_t Register(const std::string &ascii) {
    std::vector<uint16_t> units(ascii.begin(), ascii.end());
    // The constructor above widens plain chars, which may be signed: 0xE9 would become 0xFFE9.
    // Each unit is written again from the unsigned byte, giving 0x00E9.
    for (size_t i = 0; i < ascii.size(); ++i) units[i] = uint8_t(ascii[i]);
    return r.RegisterText(units.data(), uint32_t(units.size()));
  }
  // A target described as an address, as the filter does before a link.
  uint32_t Target(const std::string &address) {
    // The text is registered first because its id is a part of the target's value. NewTarget then
    // opens the target that the next Value call describes and TARGETEND closes; the number it gave
    // is what link and image records refer to.
    const uint32_t text = Register(address);
    const uint32_t target = r.NewTarget();
    r.Value(SO_VALUE_TARGET, 0x80, text, 0);
    r.Value(SO_VALUE_TARGETEND, 0, 0, 0);
    return target;
  }
  // Sends a whole link: the address and the title are registered before the range begins, since
  // the record can only refer to them by number, and the text sent between begin and end becomes
  // the content of the anchor.
  void Link(uint32_t number, const std::string &address, const std::string &text, const std::string &title = "") {
    const uint32_t target = Target(address);
    // All ones stands for no registered text, the same value the links test uses for an address
    // that could not be registered. The first word of the record says in addition whether there is
    // a title.
    const uint32_t titleId = title.empty() ? 0xFFFFFFFFu : Register(title);
    const uint32_t record[3] = {title.empty() ? 0u : 1u, target, titleId};
    r.RangeBegin(SO_RANGE_LINK, number, record);
    Chars(text);
    r.RangeEnd(SO_RANGE_LINK, number);
  }
  // A bookmark's target is described with 0x200 where a link's has 0x80, and its record carries
  // the id of the name itself, so the number from NewTarget is not needed. The range is empty: it
  // marks a place and holds no text.
  void Bookmark(uint32_t number, const std::string &name) {
    const uint32_t id = Register(name);
    r.NewTarget();
    r.Value(SO_VALUE_TARGET, 0x200, id, 0);
    r.Value(SO_VALUE_TARGETEND, 0, 0, 0);
    const uint32_t record[3] = {0, id, 0};
    r.RangeBegin(SO_RANGE_BOOKMARK, number, record);
    r.RangeEnd(SO_RANGE_BOOKMARK, number);
  }
  // Sends a property as a range whose characters are its value. A name, used with the id 0xA2 for
  // properties the document names itself, goes in a range of its own nested inside and must come
  // before the value, or it would be read as a part of it.
  void Property(uint32_t number, uint32_t id, const std::string &value, const std::string &name = "") {
    const uint32_t record[1] = {id};
    r.RangeBegin(SO_RANGE_PROPERTY, number, record);
    if (!name.empty()) {
      r.RangeBegin(SO_RANGE_PROPERTYNAME, number, record);
      Chars(name);
      r.RangeEnd(SO_RANGE_PROPERTYNAME, number);
    }
    Chars(value);
    r.RangeEnd(SO_RANGE_PROPERTY, number);
  }
  // One row description: the widths (twips), spans, alignments and
  // backgrounds per cell, a border of `border` twips in `colour`.
  void DescribeRow(const std::vector<uint32_t> &widths, const std::vector<uint32_t> &spans, uint32_t border,
                   uint32_t colour = 0, std::vector<uint32_t> aligns = {}, std::vector<uint32_t> backgrounds = {},
                   uint32_t tableAlign = 1, uint32_t padding = 0) {
    // The last word is the number of cells and must agree with the number of CellFormat calls that
    // follow. Word 4 is the padding in twips and word 5 the alignment of the table, where 3 gives
    // a centred one.
    const uint32_t row[8] = {0, 0, 0, 1, padding, tableAlign, 0, uint32_t(widths.size())};
    r.RowFormat(row);
    for (size_t c = 0; c < widths.size(); ++c) {
      // The spans are read by the index of the widths without a check, so both vectors need the
      // same length. In the spans 2 starts a cell across columns and 1 is a column it covers; 8
      // starts a cell across rows and 4 is a row it covers.
      uint32_t cell[32] = {0x80, 0, 0, 0, widths[c], spans[c], 0x0D, 0xFF};
      // All ones means no background. Columns past the end of the shorter vectors get this, and
      // alignment 1, which adds no text-align to the cell.
      cell[8] = c < backgrounds.size() ? backgrounds[c] : 0xFFFFFFFFu;
      cell[9] = 0xFFFFFFFFu;
      cell[11] = c < aligns.size() ? aligns[c] : 1;
      // Each side takes five words, the width first and the colour second: 12 and 13, 17 and 18,
      // 22 and 23, 27 and 28. The last index used is 28, within the 32 words of the record.
      for (int side = 0; side < 4; ++side) {
        cell[12 + 5 * side] = border;
        cell[13 + 5 * side] = colour;
      }
      r.CellFormat(cell);
    }
    // This break closes the description of one row. A table with several rows gets one such group
    // for each of them, and the tests send them all before the text of the first cell.
    r.Break(SO_BREAK_ROWDESC, 0);
  }
};

// ------------------------------------------------------------------------
// A checker of pages: the markup is only what the renderer writes.

struct Markup {
  std::string error;  // empty when the page passes
  int styles = 0;     // <style> elements
  std::vector<std::string> hrefs;
};

// The scheme as a browser reads the attribute: blanks and controls at either
// end and tabs and line ends anywhere do not count.
bool AllowedScheme(const std::string &value) {
  // Tabs and line ends are taken out before anything is compared, so "java\tscript:" is judged as
  // "javascript:". Blanks and controls in front go next, because they would otherwise hide the
  // letter a scheme starts with.
  std::string href;
  for (char c : value) {
    if (c != '\t' && c != '\n' && c != '\r') href.push_back(c);
  }
  while (!href.empty() && uint8_t(href.front()) <= 0x20) href.erase(href.begin());
  size_t i = 0;
  // A scheme must begin with a letter. An empty address and ones such as "#top", "../x" or
  // "//host/x" have none, so they are relative and pass.
  if (href.empty() || !std::isalpha(uint8_t(href[0]))) return true;
  while (i < href.size() && (std::isalnum(uint8_t(href[i])) || href[i] == '+' || href[i] == '-' || href[i] == '.')) ++i;
  // Only a colon directly after the run of scheme characters makes it a scheme: "page.html#part"
  // stops at the # and passes as a relative address, while "a:b" has the scheme "a" and is refused
  // below.
  if (i >= href.size() || href[i] != ':') return true;
  std::string scheme = href.substr(0, i);
  // Schemes are compared without regard to case, so "JavaScript:" and "HTTPS:" are judged like
  // their small-letter forms.
  for (char &c : scheme) c = char(std::tolower(uint8_t(c)));
  return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "ftp";
}

// Undoes the four references the renderer writes, so that an attribute is judged by the value a
// browser would see. It makes one pass and does not read its own output again: "&amp;lt;" gives
// "&lt;", not "<".
std::string Unescape(const std::string &v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    // The index moves by one less than the length of the reference, since the loop adds the last
    // step: 4 for the five characters of "&amp;".
    if (v.compare(i, 5, "&amp;") == 0) out += '&', i += 4;
    else if (v.compare(i, 4, "&lt;") == 0) out += '<', i += 3;
    else if (v.compare(i, 4, "&gt;") == 0) out += '>', i += 3;
    else if (v.compare(i, 6, "&quot;") == 0) out += '"', i += 5;
    else out += v[i];
  }
  return out;
}

// A style attribute holds declarations of known properties whose values are
// numbers, colours, keywords or CSS strings with hex escapes only.
bool SafeCss(const std::string &css) {
  static const std::set<std::string> props = {
      "font-family", "font-size", "font-weight", "font-style", "text-decoration", "vertical-align", "color",
      "background-color", "text-align", "margin-left", "margin-right", "text-indent", "white-space", "min-width",
      "width", "max-width", "height", "border", "border-top", "border-bottom", "border-left", "border-right",
      "padding"};
  size_t i = 0;
  while (i < css.size()) {
    const size_t colon = css.find(':', i);
    // The name must match exactly, without blanks around it. "background" is not in the list, so
    // "background:url(x)" fails here already, and so does anything left over that has no colon. An
    // empty attribute never enters the loop and passes.
    if (colon == std::string::npos || !props.count(css.substr(i, colon - i))) return false;
    size_t k = colon + 1;
    bool quoted = false;
    // A semicolon ends the value only outside quotes. Inside them it is refused as a character,
    // since the renderer writes it as an escape: 'Ev\27 il\3B ' passes.
    for (; k < css.size() && (quoted || css[k] != ';'); ++k) {
      const char c = css[k];
      // A quote changes the state even after a backslash, because the renderer writes quotes as
      // \27. For 'a\';}' the string therefore ends at the second quote, the semicolon ends the
      // value, and the rest, }', fails for want of a colon.
      if (c == '\'') quoted = !quoted;
      else if (quoted && !(std::isalnum(uint8_t(c)) || c == ' ' || c == '-' || c == '_' || c == '\\')) return false;
      else if (!quoted && !(std::isalnum(uint8_t(c)) || c == ' ' || c == '-' || c == '.' || c == '#' || c == '%' ||
                            c == ',')) {
        return false;
      }
    }
    // A string still open at the end could take in whatever follows the declaration, so it fails.
    if (quoted) return false;
    // Steps over the semicolon. After a last declaration without one, i ends up one past the
    // length, which ends the loop.
    i = k + 1;
  }
  return true;
}

// Walks the page once, taking in turn a stretch of text and the tag after it, and keeps the open
// elements on a stack. It accepts much less than HTML does: small-letter names from fixed lists,
// double quotes around every value and exact nesting. It returns at the first thing that does not
// fit, so error names only that one.
Markup CheckMarkup(const std::string &page) {
  static const std::set<std::string> tags = {"html", "head", "meta", "title", "style", "body", "p", "div", "span",
                                             "a", "br", "sup", "table", "colgroup", "col", "tr", "td", "dl", "dt",
                                             "dd", "section"};
  static const std::set<std::string> voids = {"meta", "br", "col"};
  static const std::set<std::string> attrs = {"charset", "http-equiv", "content", "name", "style", "class", "href",
                                              "title", "id", "colspan", "rowspan", "role", "aria-label", "dir"};
  Markup m;
  const std::string doctype = "<!DOCTYPE html>\n";
  // The doctype is compared and skipped before the loop, where "<!" would be refused as a tag with
  // an empty name.
  if (page.compare(0, doctype.size(), doctype) != 0) {
    m.error = "no doctype";
    return m;
  }
  std::vector<std::string> open;
  size_t i = doctype.size();
  while (i < page.size()) {
    const size_t lt = page.find('<', i);
    const std::string text = page.substr(i, lt == std::string::npos ? std::string::npos : lt - i);
    // The renderer writes > in text as a reference, so a bare one means that a tag ended earlier
    // than intended or that text was not escaped.
    if (text.find('>') != std::string::npos) {
      m.error = "a bare > in text";
      return m;
    }
    for (size_t a = text.find('&'); a != std::string::npos; a = text.find('&', a + 1)) {
      bool known = false;
      // Only the four named forms count. A numeric reference such as "&#60;" is refused although
      // it is valid HTML, since the renderer does not write it. A reference cut off at the end of
      // the text does not match either.
      for (const char *ref : {"&amp;", "&lt;", "&gt;", "&quot;"}) known |= text.compare(a, strlen(ref), ref) == 0;
      if (!known) {
        m.error = "an & that starts no reference the renderer writes";
        return m;
      }
    }
    // What follows the last tag has been checked by now; the stack and the number of style sheets
    // are still judged after the loop.
    if (lt == std::string::npos) break;
    size_t k = lt + 1;
    const bool closing = k < page.size() && page[k] == '/';
    if (closing) ++k;
    const size_t nameStart = k;
    while (k < page.size() && (std::isalnum(uint8_t(page[k])))) ++k;
    const std::string name = page.substr(nameStart, k - nameStart);
    // The name may be empty here, when < is followed by something other than a letter or digit.
    // That refuses comments, CDATA sections and a second doctype as well as unknown elements and
    // names in capitals.
    if (!tags.count(name)) {
      m.error = "tag <" + name + ">";
      return m;
    }
    if (closing) {
      // End tags must match the element opened last. In "<p><span>y</p></span>" the stack ends in
      // span when </p> comes, so it fails, where a browser would mend the nesting.
      if (open.empty() || open.back() != name) {
        m.error = "</" + name + "> closes " + (open.empty() ? std::string("nothing") : open.back());
        return m;
      }
      open.pop_back();
      if (k >= page.size() || page[k] != '>') {
        m.error = "end tag " + name + " not closed";
        return m;
      }
      i = k + 1;
      continue;
    }
    // Each attribute needs exactly one blank before it. With two, the name read after the first is
    // empty and is refused.
    while (k < page.size() && page[k] == ' ') {
      ++k;
      const size_t an = k;
      while (k < page.size() && (std::isalnum(uint8_t(page[k])) || page[k] == '-')) ++k;
      const std::string attr = page.substr(an, k - an);
      // A name outside the list, event handlers among them, a value in single quotes and an
      // attribute without a value all stop here.
      if (!attrs.count(attr) || page.compare(k, 2, "=\"") != 0) {
        m.error = "attribute " + attr + " of " + name;
        return m;
      }
      k += 2;
      // The value ends at the next double quote, as in a browser. A quote that was not escaped
      // would end it early, and what follows would then have to pass as another attribute or as
      // the end of the tag, which is how injected attributes are noticed.
      const size_t q = page.find('"', k);
      if (q == std::string::npos) {
        m.error = "an attribute value without its end";
        return m;
      }
      const std::string value = page.substr(k, q - k);
      if (value.find('<') != std::string::npos || value.find('>') != std::string::npos) {
        m.error = "< or > in an attribute value";
        return m;
      }
      if (attr == "href") {
        // The references are undone first, so the scheme is judged on the address the browser
        // would follow and not on its escaped form.
        const std::string href = Unescape(value);
        m.hrefs.push_back(href);
        if (!AllowedScheme(href)) {
          m.error = "href " + href;
          return m;
        }
      }
      if (attr == "style" && !SafeCss(Unescape(value))) {
        m.error = "style " + value;
        return m;
      }
      // The page's own policy is the one http-equiv allowed; a refresh copied from a document
      // would fail here.
      if (attr == "http-equiv" && value != "Content-Security-Policy") {
        m.error = "http-equiv " + value;
        return m;
      }
      k = q + 1;
    }
    // Nothing but > may follow the last attribute, so a tag written with a slash at its end is
    // refused too.
    if (k >= page.size() || page[k] != '>') {
      m.error = "tag " + name + " not closed";
      return m;
    }
    i = k + 1;
    if (name == "style") {
      ++m.styles;
      // The content of a style element is raw text, in which > and & have no special meaning, so
      // it is skipped without the text checks. It may hold no <, which keeps the end tag found
      // here the real one.
      const size_t end = page.find("</style>", i);
      if (end == std::string::npos || page.substr(i, end - i).find('<') != std::string::npos) {
        m.error = "style sheet";
        return m;
      }
      // The position stays on the end tag, so the next round reads </style> and takes off the
      // stack the entry pushed just below.
      i = end;
    }
    // Elements without an end tag are not pushed; otherwise the next end tag would seem to close
    // the wrong element.
    if (!voids.count(name)) open.push_back(name);
  }
  // Exactly one style sheet is expected, the renderer's own. None would mean that it is missing,
  // and two that one came in from the document.
  if (!open.empty()) m.error = "<" + open.back() + "> left open";
  else if (m.styles != 1) m.error = std::to_string(m.styles) + " style sheets";
  return m;
}

// ------------------------------------------------------------------------
// Documents through the filter

TEST(HtmlDocument, ParagraphAlignment) {
  // Each paragraph takes the alignment in force at its break; the empty
  // paragraph after it (the filter's gap) too.
  EXPECT_EQ(Body(Page("<p align=center>mid</p><p align=right>end</p><p>left")),
            "<p style=\"text-align:center;font-size:12pt\">" + Base("mid") + "</p>\n"
            "<p style=\"text-align:center;font-size:12pt\"><br></p>\n"
            "<p style=\"text-align:right;font-size:12pt\">" + Base("end") + "</p>\n"
            "<p style=\"text-align:right;font-size:12pt\"><br></p>\n"
            "<p style=\"text-align:start;font-size:12pt\">" + Base("left") + "</p>\n");
}

TEST(HtmlDocument, NestedListHangsItsLabels) {
  // Level 0 has its text at 540 twips and its label at 260; level 1 at 1080
  // and 800. What comes before the first tab is the label, in a box as wide
  // as the hanging indent, so the text starts at the left indent.
  const std::string hang = "<span class=\"hang\" style=\"min-width:14pt\">";
  // With 20 twips to the point, 540 gives the margin of 27pt and 260 - 540 = -280 the indent of
  // -14pt; the inner level has 1080, which is 54pt, and 800 - 1080, again -14pt. The label's box
  // is 14pt wide to fill that indent. The empty paragraph at the end still has the list's margins.
  EXPECT_EQ(Body(Page("<ul><li>one<ol><li>inner</ol><li>two</ul>")),
            "<p style=\"text-align:start;margin-left:27pt;text-indent:-14pt;font-size:12pt\">" + hang +
                Base("\u2022") + "</span>" + Base("one") + "</p>\n"
            "<p style=\"text-align:start;margin-left:54pt;text-indent:-14pt;font-size:12pt\">" + hang +
                Base("1.") + "</span>" + Base("inner") + "</p>\n"
            "<p style=\"text-align:start;margin-left:27pt;text-indent:-14pt;font-size:12pt\">" + hang +
                Base("\u2022") + "</span>" + Base("two") + "</p>\n"
            "<p style=\"text-align:start;margin-left:27pt;text-indent:-14pt;font-size:12pt\"><br></p>\n");
}

TEST(HtmlDocument, FontsSizesAttributesAndColours) {
  // The face is a font record (a CSS string of hex escapes), +2 gives 40
  // half-points; superscript text is two thirds of the size.
  EXPECT_EQ(Body(Page("<p><font face=\"Ev'il;\" color=#00ff00 size=+2>x</font><sup>2</sup><b><i>bi</i></b>")),
            "<p style=\"text-align:start;font-size:12pt\">"
            "<span style=\"font-family:'Ev\\27 il\\3B ';font-size:20pt;color:#00ff00\">x</span>"
            "<span style=\"font-family:'Times New Roman',serif;font-size:8pt;vertical-align:super;color:#000000\">2"
            "</span><span style=\"font-family:'Times New Roman',serif;font-size:12pt;font-weight:bold;"
            "font-style:italic;color:#000000\">bi</span></p>\n");
}

TEST(HtmlDocument, RulesBreaksTabsAndPreformattedText) {
  // A rule of half the page (4680 twips, 312 px), 45 twips (3 px) thick,
  // without shading: a block in its own paragraph.
  EXPECT_EQ(Body(Page("a<br>b<hr width=50% size=3 noshade>")),
            "<p style=\"text-align:start;font-size:12pt\">" + Base("a<br>b") + "</p>\n"
            "<div style=\"text-align:start\"><div class=\"rule\" style=\"width:312px;max-width:100%;"
            "margin-left:auto;margin-right:auto;height:3px;background-color:currentColor\"></div></div>\n");
  // Preformatted lines keep their blanks; the tab is not a hanging indent's.
  const std::string code = "<span style=\"font-family:'Courier New',monospace;font-size:10pt\">";
  // Each preformatted line becomes a paragraph of its own, and pre-wrap is what makes the two
  // blanks before c visible. The tab stands in a separate span, which splits the run around it in
  // two.
  EXPECT_EQ(Body(Page("<pre>a\tb\n  c</pre>")),
            "<p style=\"text-align:start;white-space:pre-wrap;font-size:10pt\">" + code + "a</span>"
            "<span class=\"tab\">\t</span>" + code + "b</span></p>\n"
            "<p style=\"text-align:start;white-space:pre-wrap;font-size:10pt\">" + code + "  c</span></p>\n");
}

TEST(HtmlDocument, TitleInTheHeadAndHiddenRegionsLeftOut) {
  const std::string page = Page("<title>A &lt;page&gt;</title><p>visible <comment>secret</comment>text");
  // The references in the title are read into < and > by the filter and escaped again by the
  // renderer, so they appear once and not as "&amp;lt;".
  EXPECT_NE(Head(page).find("<title>A &lt;page&gt;</title>\n"), std::string::npos) << page;
  // Leaving out the hidden text also leaves no seam: what stood before and after it comes out as
  // one run in one span.
  EXPECT_EQ(Body(page), "<p style=\"text-align:start;font-size:12pt\">" + Base("visible text") + "</p>\n");
}

TEST(HtmlDocument, FootnotesAndNamedProperties) {
  // The properties come before any text: the head. The footnote's mark is a
  // link to its body after the text; the body's own repetition of the mark
  // and the empty paragraph it opens with are not shown; the explicit black
  // the body's formatting sent stays in force after it.
  const std::string page =
      Page("<meta name=author content=\"A &quot;B&quot;\"><meta name=X-Thing content=v>"
           "<p>See<footnote>the <b>note</b></footnote> here.");
  // The three lines are looked for as one string, so this also fixes their order: the renderer's
  // own referrer line comes before the metadata of the document.
  EXPECT_NE(Head(page).find("<meta name=\"referrer\" content=\"no-referrer\">\n"
                            "<meta name=\"author\" content=\"A &quot;B&quot;\">\n"
                            "<meta name=\"X-Thing\" content=\"v\">\n"),
            std::string::npos)
      << page;
  const std::string black = "<span style=\"font-family:'Times New Roman',serif;font-size:12pt;color:#000000\">";
  // The mark and the body link to each other through the ids hf-ref-1 and hf-note-1. The note
  // stands in the middle of the sentence in the source, but its body comes in the section after
  // the last paragraph.
  EXPECT_EQ(Body(page),
            "<p style=\"text-align:start;font-size:12pt\">" +
                Base("See<sup class=\"fnref\"><a href=\"#hf-note-1\" id=\"hf-ref-1\">1</a></sup>") + black +
                " here.</span></p>\n"
            "<section class=\"footnotes\">\n"
            "<div class=\"footnote\" id=\"hf-note-1\"><div class=\"fnmark\"><a href=\"#hf-ref-1\">1</a></div>"
            "<div class=\"fnbody\">\n"
            "<p style=\"text-align:start;font-size:12pt\">" + black + "the </span>"
            "<span style=\"font-family:'Times New Roman',serif;font-size:12pt;font-weight:bold;color:#000000\">note"
            "</span></p>\n"
            "</div></div>\n"
            "</section>\n");
}

// ------------------------------------------------------------------------
// Synthetic call sequences

TEST(HtmlCalls, TableWithWidthsSpansBordersAndBackgrounds) {
  Calls c;
  c.r.TableBegin();
  c.r.TableFormat();
  // 1200, 1200 and 1500 twips are 80, 80 and 100 px; borders of 15 twips
  // (1 px) in red; the third column centred on a blue ground; row 1's first
  // cell spans two columns; 30 twips of padding (2 px).
  const std::vector<uint32_t> aligns = {1, 1, 3}, grounds = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF0000};
  // Colours have red in the low byte: 0x0000FF comes out as #ff0000 and the ground 0xFF0000 as
  // #0000ff. The 3 after the grounds centres the table as a whole, apart from the 3 in aligns,
  // which centres the text of the third column.
  c.DescribeRow({1200, 1200, 1500}, {0, 0, 0}, 15, 0x0000FF, aligns, grounds, 3, 30);
  // Span 2 opens the wide cell and 1 marks the column it covers, which together give colspan="2".
  c.DescribeRow({1200, 1200, 1500}, {2, 1, 0}, 15, 0x0000FF, aligns, grounds, 3, 30);
  c.DescribeRow({1200, 1200, 1500}, {0, 0, 0}, 15, 0x0000FF, aligns, grounds, 3, 30);
  for (const char *t : {"a", "b", "c"}) {
    c.Chars(t);
    c.Cell();
  }
  c.Row();
  c.Chars("wide");
  c.Cell();
  // The covered column still has its cell break, without text, so that each row keeps three breaks
  // for its three columns. Without this one, "f" would fall into the covered cell.
  c.Cell();
  c.r.Value(SO_VALUE_ALIGN, 2, 0, 0);  // an alignment call in the cell wins over the cell's
  c.Chars("f");
  c.Cell();
  c.Row();
  for (const char *t : {"g", "h", "i"}) {
    c.Chars(t);
    c.Cell();
  }
  c.Row();
  c.r.TableEnd();
  const std::string border =
      "padding:2px;border-left:1px solid #ff0000;border-right:1px solid #ff0000;border-top:1px solid #ff0000;"
      "border-bottom:1px solid #ff0000";
  const std::string td = "<td style=\"" + border + "\">";
  // Alignment and background come between the padding and the borders, so the padding is cut from
  // the front of the shared border string and written anew before them.
  const std::string third = "<td style=\"padding:2px;text-align:center;background-color:#0000ff;" +
                            border.substr(std::string("padding:2px;").size()) + "\">";
  // The table's width is the sum of its columns, 80 + 80 + 100 = 260 px. The p elements have no
  // text-align of their own except in the cell with the alignment call.
  EXPECT_EQ(Body(c.End()),
            "<table class=\"t\" style=\"width:260px;margin-left:auto;margin-right:auto\">\n"
            "<colgroup><col style=\"width:80px\"><col style=\"width:80px\"><col style=\"width:100px\"></colgroup>\n"
            "<tr>" + td + "<p>a</p>\n</td>" + td + "<p>b</p>\n</td>" + third + "<p>c</p>\n</td></tr>\n"
            "<tr><td colspan=\"2\" style=\"" + border + "\"><p>wide</p>\n</td>" + third +
                "<p style=\"text-align:right\">f</p>\n</td></tr>\n"
            "<tr>" + td + "<p>g</p>\n</td>" + td + "<p>h</p>\n</td>" + third + "<p>i</p>\n</td></tr>\n"
            "</table>\n");
}

TEST(HtmlCalls, RowSpansNestedTablesAndShortRows) {
  Calls c;
  c.Chars("before");
  c.Para();
  c.r.TableBegin();
  // Both row descriptions come before any text, so the renderer can know when it writes "tall"
  // that the cell goes on below, and give it rowspan="2".
  c.DescribeRow({600, 1200}, {8, 0}, 0);  // the first cell continues into the next row
  c.DescribeRow({600, 1200}, {4, 0}, 0);
  c.Chars("tall");
  c.Cell();
  c.Chars("x");
  c.Cell();
  c.Row();
  c.Cell();  // the covered cell
  c.r.TableBegin();  // a nested table in the second cell
  // The inner table describes its rows for itself while the outer row is half done. After its
  // TableEnd, the next cell and row breaks belong to the outer table again.
  c.DescribeRow({300}, {0}, 0);
  c.Chars("in");
  c.Cell();
  c.Row();
  c.r.TableEnd();
  c.Cell();
  c.Row();
  c.r.TableEnd();
  // At 15 twips to the pixel, 600 and 1200 give columns of 40 and 80 px and a table of 120 px; the
  // inner 300 gives 20 px. With border 0 and no padding, the cells have no style attribute at all.
  EXPECT_EQ(Body(c.End()),
            "<p style=\"text-align:start\">before</p>\n"
            "<table class=\"t\" style=\"width:120px\">\n"
            "<colgroup><col style=\"width:40px\"><col style=\"width:80px\"></colgroup>\n"
            "<tr><td rowspan=\"2\"><p>tall</p>\n</td><td><p>x</p>\n</td></tr>\n"
            "<tr><td><table class=\"t\" style=\"width:20px\">\n"
            "<colgroup><col style=\"width:20px\"></colgroup>\n"
            "<tr><td><p>in</p>\n</td></tr>\n"
            "</table>\n</td></tr>\n"
            "</table>\n");
}

TEST(HtmlCalls, LinksBookmarksAndTheirAddresses) {
  Calls c;
  // The bookmark comes before any text of the paragraph, and its empty span is still expected
  // inside that paragraph.
  c.Bookmark(1, "top");
  c.Chars("See ");
  // The address arrives with a reference in it. It is read as & and escaped once when written;
  // escaping it as it came would give "&amp;amp;" and change the link.
  c.Link(1, "http://example.com/?a=1&amp;b=2", "Example", "An \"example\"");
  c.Chars(" or ");
  c.Link(2, "#top", "up");
  c.Chars(", ");
  // A browser drops the tab and would read the scheme javascript. The text is kept and the anchor
  // stays, but without an href.
  c.Link(3, "java\tscript:alert(1)", "bad");
  c.Para();
  const uint32_t none[3] = {0, 0xFFFFFFFFu, 0xFFFFFFFFu};  // an address that could not be registered
  c.r.RangeBegin(SO_RANGE_LINK, 4, none);
  c.Chars("plain");
  c.Para();  // a link range that goes on into the next paragraph
  // A p element cannot share an anchor with the next one, so the renderer closes the anchor at the
  // paragraph's end and opens it again here. That is why two anchors are expected from one range.
  c.Chars("more");
  c.r.RangeEnd(SO_RANGE_LINK, 4);
  c.Para();
  EXPECT_EQ(Body(c.End()),
            "<p style=\"text-align:start\"><span id=\"top\"></span>See "
            "<a href=\"http://example.com/?a=1&amp;b=2\" title=\"An &quot;example&quot;\">Example</a> or "
            "<a href=\"#top\">up</a>, <a>bad</a></p>\n"
            "<p style=\"text-align:start\"><a>plain</a></p>\n"
            "<p style=\"text-align:start\"><a>more</a></p>\n");
}

TEST(HtmlCalls, FootnoteMarkAndBodyAfterTheText) {
  Calls c;
  c.Chars("See ");
  // The note's number on the page is 1, and 7 is the number of its ranges. The call comes first
  // and ties the hidden range 7 below to this note, so that its text is kept as the note's body.
  c.r.NoteMark(1, 7);
  c.r.RangeBegin(SO_RANGE_FOOTNOTE, 7, nullptr);
  c.Chars("1");
  c.r.RangeEnd(SO_RANGE_FOOTNOTE, 7);
  c.r.RangeBegin(SO_RANGE_HIDDEN, 7, nullptr);
  // Bold is switched on and off inside the body. The expected page has it around the note's text
  // only, not around " here.", which follows in the paragraph.
  c.r.Value(SO_VALUE_ATTRIBUTE, SO_ATTR_BOLD, 1, 0);
  c.Chars("1");  // the body repeats the mark
  c.Chars("The note.");
  c.r.Value(SO_VALUE_ATTRIBUTE, SO_ATTR_BOLD, 0, 0);
  // The end of the hidden range comes with all ones and not with the 7 it began with, so the
  // renderer cannot pair hidden ranges by the number at their end.
  c.r.RangeEnd(SO_RANGE_HIDDEN, 0xFFFFFFFFu);
  c.Chars(" here.");
  c.Para();
  // No NoteMark announced the number 8, so this range is not a footnote. Its paragraph break is
  // left out along with its text, or an empty paragraph would follow.
  c.r.RangeBegin(SO_RANGE_HIDDEN, 8, nullptr);  // a comment: left out
  c.Chars("comment");
  c.Para();
  c.r.RangeEnd(SO_RANGE_HIDDEN, 0xFFFFFFFFu);
  EXPECT_EQ(Body(c.End()),
            "<p style=\"text-align:start\">See <sup class=\"fnref\"><a href=\"#hf-note-1\" id=\"hf-ref-1\">1</a>"
            "</sup> here.</p>\n"
            "<section class=\"footnotes\">\n"
            "<div class=\"footnote\" id=\"hf-note-1\"><div class=\"fnmark\"><a href=\"#hf-ref-1\">1</a></div>"
            "<div class=\"fnbody\">\n"
            "<p style=\"text-align:start\"><span style=\"font-weight:bold\">The note.</span></p>\n"
            "</div></div>\n"
            "</section>\n");
}

TEST(HtmlCalls, PropertiesInTheHeadThenWhereTheyCome) {
  Calls c;
  // The numbers of the properties are shown by what is expected below: 6 is the title, 4 the
  // author, 0xA2 one with a name of its own, 0x3B the base address and 2 the keywords.
  c.Property(1, 6, "My <page>");
  c.Property(2, 4, "Ann \"Q\"");
  c.Property(3, 0xA2, "noindex", "robots");
  c.Property(4, 0xA2, "unsafe-url", "Referrer");  // a name browsers act on is kept apart
  c.Property(5, 0x3B, "http://example.com/");
  c.Chars("Body");
  c.Para();
  // Text has already been sent, so the head can take nothing more and the property is written
  // where it stands, as a list between the two paragraphs.
  c.Property(6, 2, "k1, k2");
  c.Chars("More");
  c.Para();
  const std::string page = c.End();
  // The whole head is compared, so any line added to it must be added here. The policy and the
  // referrer line come before all that the document supplies, and the base address is only a named
  // meta and not a base element.
  EXPECT_EQ(Head(page),
            "<meta charset=\"utf-8\">\n"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
            "base-uri 'none'; form-action 'none'\">\n"
            "<meta name=\"referrer\" content=\"no-referrer\">\n"
            "<title>My &lt;page&gt;</title>\n"
            "<meta name=\"author\" content=\"Ann &quot;Q&quot;\">\n"
            "<meta name=\"robots\" content=\"noindex\">\n"
            "<meta name=\"document-Referrer\" content=\"unsafe-url\">\n"
            "<meta name=\"base\" content=\"http://example.com/\">\n");
  EXPECT_EQ(Body(page),
            "<p style=\"text-align:start\">Body</p>\n"
            "<dl class=\"property\"><dt>Keywords:</dt><dd>k1, k2</dd></dl>\n"
            "<p style=\"text-align:start\">More</p>\n");
}

TEST(HtmlCalls, ImagesAsSizedPlaceholders) {
  Calls c;
  uint32_t g[40] = {160, 4, 1};
  g[4] = 750;   // height, twips: 50 px
  g[5] = 1500;  // width: 100 px
  // The address goes through a target, as for a link, and both texts must be registered before
  // Graphic is called, since the record holds only their numbers.
  g[33] = c.Target("cat.png");
  g[35] = c.Register("A <cat>");
  g[12] = 30;  // a linked image's border: 2 px in the link colour
  g[13] = 0xFF0000;
  c.r.Graphic(g);
  uint32_t bare[40] = {160, 0, 1};
  bare[14] = 1;  // no border
  bare[32] = 4;  // no size
  c.r.Graphic(bare);
  c.Para();
  // The image is a span and never an img element, so the page loads nothing: the address is shown
  // only as the title. 1500 and 750 twips give 100 and 50 px, and a border of 30 gives 2 px.
  EXPECT_EQ(Body(c.End()),
            "<p style=\"text-align:start\"><span class=\"img\" role=\"img\" aria-label=\"A &lt;cat&gt;\" "
            "title=\"cat.png\" style=\"width:100px;height:50px;border:2px solid #0000ff\">A &lt;cat&gt;</span>"
            "<span class=\"img\" role=\"img\"></span></p>\n");
}

TEST(HtmlCalls, CallsOutOfPlaceStillGiveAPage) {
  Calls c;
  c.Cell();  // cell and row ends outside a table
  c.Row();
  c.r.TableEnd();
  c.r.RangeEnd(SO_RANGE_HIDDEN, 0xFFFFFFFFu);
  c.r.RangeEnd(SO_RANGE_LINK, 9);
  c.r.TableBegin();  // a table that never ends, in a footnote body that never ends
  c.r.NoteMark(1, 3);
  c.r.RangeBegin(SO_RANGE_HIDDEN, 3, nullptr);
  c.Chars("ok");
  const std::string page = c.End();
  // No exact page is laid down for such calls, only that the markup is well formed: the end of the
  // document has to close the table, the note and its body by itself.
  EXPECT_EQ(CheckMarkup(page).error, "") << page;
  c.Chars("late");  // nothing after the end
  EXPECT_EQ(c.out, page);
}

// ------------------------------------------------------------------------
// Escaping

TEST(HtmlSafe, LinkAddressesKeepOnlyAllowedSchemes) {
  const struct {
    std::u32string address;
    bool allowed;
    std::u32string href;
  } cases[] = {
      {U"http://example.com/a?b=c", true, U"http://example.com/a?b=c"},
      {U"HTTPS://example.com/", true, U"HTTPS://example.com/"},
      {U"mailto:someone@example.com", true, U"mailto:someone@example.com"},
      {U"ftp://ftp.example.com/f", true, U"ftp://ftp.example.com/f"},
      {U"page.html#part", true, U"page.html#part"},
      {U"#part", true, U"#part"},
      {U"../up/page.html", true, U"../up/page.html"},
      {U"//example.com/x", true, U"//example.com/x"},
      {U"a.cgi?x=1&amp;y=2", true, U"a.cgi?x=1&y=2"},  // a reference the page writer left in the address
      {U"  http://x/ y  ", true, U"http://x/%20y"},
      {U"javascript:alert(1)", false, U""},
      {U"JavaScript:alert(1)", false, U""},
      {U" \x01javascript:alert(1)", false, U""},
      {U"java\tscript:alert(1)", false, U""},     // browsers drop tabs and line ends anywhere
      {U"java\nscr\ript:alert(1)", false, U""},
      {U"javascript&colon;alert(1)", false, U""},  // references are read first
      {U"javascript&#58;alert(1)", false, U""},
      {U"javascript&#x3A;alert(1)", false, U""},
      {U"jav&#x09;ascript:alert(1)", false, U""},
      {U"jav&#9ascript:alert(1)", false, U""},
      {U"vbscript:msgbox", false, U""},
      {U"data:text/html,<script>alert(1)</script>", false, U""},
      {U"file:///etc/passwd", false, U""},
      {U"about:blank", false, U""},
      {U"", false, U""},
      {U" \t ", false, U""},
      {U"java\x01script:alert(1)", true, U"java%01script:alert(1)"},  // no scheme, as a browser reads it too
      {U"java&#1;script:alert(1)", true, U"java\uFFFDscript:alert(1)"},
      {U"a:b", false, U""},
  };
  for (const auto &k : cases) {
    // The starting value is no expected result, so a refused address passes only if SafeHref
    // empties the string and does not leave it as it was.
    std::u32string href = U"unchanged";
    const bool allowed = host::SafeHref(k.address, &href);
    EXPECT_EQ(allowed, k.allowed) << std::string(k.address.begin(), k.address.end());
    // The strings are compared in full; the narrowing to char affects only the message, where
    // characters above 0xFF are cut short.
    EXPECT_EQ(href == k.href, true) << std::string(k.address.begin(), k.address.end()) << " -> "
                                     << std::string(href.begin(), href.end());
  }
}

TEST(HtmlSafe, TextFontNamesColoursAndLengths) {
  std::string s;
  host::AppendHtml(&s, U"<a href=\"x\">&'\u00e9\U0001F600");
  // The apostrophe is left as it is. The result therefore fits text and values in double quotes,
  // but would not fit a value in single quotes.
  EXPECT_EQ(s, "&lt;a href=&quot;x&quot;&gt;&amp;'\u00e9\U0001F600");
  // AppendHtml adds to the string and does not replace it, so the first result has to go.
  s.clear();
  // What is no character, and controls, become U+FFFD.
  host::AppendHtml(&s, std::u32string{0xD800, 0xFFFE, 0x10FFFF, 0x110000, 0x01, 0x7F, 0x85, 'x'});
  // Seven code points are replaced: a surrogate, two noncharacters, one past the last code point
  // 0x10FFFF, and three controls. Each gives one U+FFFD, and the x after them is untouched.
  EXPECT_EQ(s, "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDx");
  EXPECT_EQ(host::CssString("Times New Roman"), "'Times New Roman'");
  // The blank behind each escape belongs to it: CSS reads up to six hex digits, so without the
  // blank a digit or a letter from a to f that follows would be taken into the number. With <
  // written as \3C, no "</style>" can appear.
  EXPECT_EQ(host::CssString("a';}</style><script>"), "'a\\27 \\3B \\7D \\3C \\2F style\\3E \\3C script\\3E '");
  EXPECT_EQ(host::CssString("\\\"\n\xE9"), "'\\5C \\22 \\A \\E9 '");
  // The lowest byte is red: 01, 80 and FF are read from the low end upwards, and the top byte is
  // not used.
  EXPECT_EQ(host::CssColour(0x00FF8001), "#0180ff");
  // A point is 20 twips and a pixel 15: 270 / 20 is 13.5 and 1000 / 15 is 66.67, rounded to two
  // places, with no zeros left at the end.
  EXPECT_EQ(host::TwipsAsPoints(270), "13.5pt");
  EXPECT_EQ(host::TwipsAsPoints(-280), "-14pt");
  EXPECT_EQ(host::TwipsAsPixels(1000), "66.67px");
  EXPECT_EQ(host::TwipsAsPixels(0), "0px");
}

// ------------------------------------------------------------------------
// Hostile pages: scripts in every place a page can hold one, javascript:
// addresses, attribute injection through quotes. The output holds only the
// renderer's own markup: its tags and attributes, links with allowed schemes,
// styles of its own properties and values, one style sheet; whatever the
// attack said survives only as escaped text or inside a quoted value.

TEST(HtmlHostile, PagesGiveOnlyTheRenderersMarkup) {
  const char *const pages[] = {
      "<html><head><script>alert(1)</script><style>body{background:url(javascript:alert(2))}</style>"
      "<meta http-equiv=refresh content=\"0;url=javascript:alert(3)\"><base href=\"javascript:alert(4)//\">"
      "<link rel=stylesheet href=\"http://evil.example/x.css\"><title>t</title></head>"
      "<body onload=\"alert(5)\" background=\"javascript:alert(6)\"><p>text</p>",
      "<p onclick=alert(1)>a<img src=x onerror=alert(2)><svg><script>alert(3)</script></svg>"
      "<iframe src=\"javascript:alert(4)\"></iframe><object data=\"x.swf\"></object><embed src=x>"
      "<form action=\"javascript:alert(5)\"><input type=text value='\"><script>alert(6)</script>'>"
      "<button formaction=javascript:alert(7)>b</button></form>",
      "<a href=\"javascript:alert(1)\">j</a><a href=\" jAvAsCrIpT:alert(2)\">k</a>"
      "<a href=\"java&#x09;script:alert(3)\">l</a><a href=\"javascript&colon;alert(4)\">m</a>"
      "<a href='x\" onmouseover=\"alert(5)'>n</a><a href=\"data:text/html;base64,PHNjcmlwdD4=\">o</a>"
      "<a href=\"vbscript:x\">p</a><a name='q\" onfocus=\"alert(6)' id='r\"><script>'>q</a>",
      "<font face='x\" style=\"background:url(javascript:alert(1))' color='\"><script>alert(2)</script>'>f</font>"
      "<font face=\"a';}</style><script>alert(3)</script>\">g</font><span style=\"color:expression(alert(4))\">h</span>"
      "<div style=\"width:expression(alert(5))\" align=\"center\\\" onmouseover=alert(6)\">i</div>",
      "&lt;script&gt;alert(1)&lt;/script&gt; &#60;img src=x onerror=alert(2)&#62; "
      "<![CDATA[<script>alert(3)</script>]]><!--<script>alert(4)</script>-->"
      "<xmp><script>alert(5)</script></xmp><plaintext><script>alert(6)</script>",
      "<table><tr><td background=\"javascript:alert(1)\" bgcolor='\" onmouseover=\"alert(2)'>c"
      "<td><img src=\"javascript:alert(3)\" alt='\"><script>alert(4)</script>'></table>"
      "<ul><li type='\"><script>alert(5)</script>'>x</ul><hr color=\"red;background:url(x)\">",
      "<meta name=\"referrer\" content=\"unsafe-url\"><meta name='\"><script>alert(1)</script>' content=\"x\">"
      "<title></title><script>alert(2)</title><body>after",
  };
  for (const char *doc : pages) {
    SCOPED_TRACE(doc);
    // The exact page is not compared, since what text survives depends on how the filter reads
    // broken HTML. Only the rules of the checker have to hold, whatever that reading is.
    const std::string page = Page(doc);
    const Markup m = CheckMarkup(page);
    EXPECT_EQ(m.error, "") << page;
  }
}

// The checker itself finds what it looks for.
TEST(HtmlHostile, TheCheckerFindsForeignMarkup) {
  std::string good;
  {
    Calls c;
    c.Chars("x");
    good = c.End();
  }
  // This stops the test when the plain page does not pass, because every altered page would then
  // fail too, and the loop would prove nothing.
  ASSERT_EQ(CheckMarkup(good).error, "");
  const std::string body = "<body>\n";
  const size_t at = good.find(body) + body.size();
  // Each piece breaks one rule: unknown tag, attribute, scheme with and without a leading blank,
  // property, CSS string, bare >, numeric reference, nesting, and an element left open. The last
  // one is well formed by itself, but makes a second style sheet.
  for (const char *bad : {"<script>alert(1)</script>", "<p onclick=\"x\">y</p>", "<a href=\"javascript:x\">y</a>",
                          "<a href=\" javascript:x\">y</a>", "<p style=\"background:url(x)\">y</p>",
                          "<span style=\"font-family:'a\\';}'\">y</span>", "<p>a > b</p>", "<p>&#60;</p>",
                          "<p><span>y</p></span>", "<p>open", "<style></style>"}) {
    std::string page = good;
    page.insert(at, bad);
    EXPECT_NE(CheckMarkup(page).error, "") << bad;
  }
}

// ------------------------------------------------------------------------
// The command line

struct ToolRun {
  // The exit code of the tool, or -1 when it did not exit normally, for instance when a signal
  // ended it.
  int status;
  std::string out, err;
};

// Runs the tool through the shell and collects both of its streams from temporary files. The
// arguments go into the command unquoted, which lets a test redirect the input with <, but also
// means that a path with blanks would be split.
ToolRun Tool(const std::string &args) {
  static int runs = 0;
  // The process id keeps test programs running side by side apart, and the counter the calls
  // within one of them.
  const std::string base = testing::TempDir() + "/html_tool." + std::to_string(getpid()) + "." + std::to_string(++runs);
  const std::string outFile = base + ".out", errFile = base + ".err";
  const std::string command = std::string(HF_TOOL) + " " + args + " >" + outFile + " 2>" + errFile;
  const int raw = std::system(command.c_str());
  // A braced list is evaluated from left to right, and both files are read here, before they are
  // removed below.
  ToolRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(outFile), ReadFile(errFile)};
  std::remove(outFile.c_str());
  std::remove(errFile.c_str());
  return r;
}

TEST(HtmlCommand, OneDocumentManyDocumentsAndErrors) {
  const std::string sample = std::string(HF_SOURCE_DIR) + "/samples/sample.html";
  const ToolRun one = Tool("html " + sample);
  EXPECT_EQ(one.status, 0) << one.err;
  // The tool and the statically linked filter must agree on the page to the byte, for the file as
  // well as for the standard input below.
  EXPECT_EQ(one.out, Page(ReadFile(sample)));
  const ToolRun piped = Tool("html - <" + sample);
  EXPECT_EQ(piped.out, one.out);
  for (const char *args : {"html --width 40 x.html", "html", "html /no/such.html", "html --type 0x1 x.html"}) {
    const ToolRun bad = Tool(args);
    EXPECT_EQ(bad.status, 2) << args;
    // Searching backwards from position 0 can match only at the very start, so the message must
    // begin with the prefix and not just contain it.
    EXPECT_EQ(bad.err.rfind("htmlfilter html: ", 0), 0u) << args << ": " << bad.err;
  }
  const ToolRun help = Tool("html --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("normalises untrusted HTML"), std::string::npos);

  const fs::path root = fs::path(testing::TempDir()) / ("html_many." + std::to_string(getpid()));
  // Leftovers of an earlier run with the same process id would add to the number of documents
  // checked below.
  fs::remove_all(root);
  fs::create_directories(root / "in" / "sub");
  // The stream is a temporary, so the file is written and closed at the end of the statement,
  // before the tool runs.
  std::ofstream(root / "in" / "a.html") << "<p>first";
  std::ofstream(root / "in" / "sub" / "b.htm") << "<p>second";
  const ToolRun many = Tool("html --jobs 2 --out " + (root / "out").string() + " " + (root / "in").string());
  EXPECT_EQ(many.status, 0) << many.err;
  EXPECT_EQ(ReadFile((root / "out" / "a.html").string()), Page("<p>first"));
  // The output repeats the folders below the input folder, and the extension .htm becomes .html.
  EXPECT_EQ(ReadFile((root / "out" / "sub" / "b.html").string()), Page("<p>second"));
  EXPECT_NE(many.err.find("htmlfilter html: 2 documents"), std::string::npos) << many.err;
  fs::remove_all(root);
}

// ------------------------------------------------------------------------
// Nothing the filter sends, and no sequence of calls, gives other markup.

TEST(HtmlFuzzCorpora, EveryDocumentGivesAPage) {
  const fs::path fuzz = fs::path(HF_SOURCE_DIR) / "fuzz";
  size_t documents = 0;
  for (const char *corpus : {"corpus", "corpus-entry"}) {
    // Either folder may be absent, but the count after the loops requires at least one document,
    // so the test cannot pass without having read anything.
    if (!fs::is_directory(fuzz / corpus)) continue;
    for (const auto &entry : fs::directory_iterator(fuzz / corpus)) {
      if (!entry.is_regular_file()) continue;
      std::string doc = ReadFile(entry.path().string());
      uint16_t type = VW_FILETYPE_HTML;
      // Inputs of this corpus begin with three bytes that are not part of the document. The low
      // four bits of the first choose the file type: 0x12 gives index 2 and so 0x456. Inputs
      // shorter than three bytes are read whole, as HTML.
      if (std::string(corpus) == "corpus-entry" && doc.size() >= 3) {
        static const uint16_t types[16] = {0x44D, 0x455, 0x456, 0x457, 0x481, 0x458, 0x459, 0x45A,
                                           0x45B, 0x45C, 0x45D, 0x47B, 0x47C, 0x47D, 0x49E, 0x49D};
        type = types[uint8_t(doc[0]) & 0x0F];
        doc.erase(0, 3);
      }
      const std::string page = Page(doc, type);
      EXPECT_EQ(CheckMarkup(page).error, "") << entry.path();
      ++documents;
    }
  }
  EXPECT_GT(documents, 0u);
}

// Real pages of the shared corpus (every third of its 953 documents from
// about ten generators, in path order) give only the renderer's markup too.
TEST(HtmlRealPages, PagesGiveOnlyTheRenderersMarkup) {
  const fs::path root = fs::path(HF_CORPUS_DIR) / "realworld";
  if (!fs::is_directory(root)) GTEST_SKIP() << "no shared corpus at " << root;
  std::vector<fs::path> paths;
  for (const auto &entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && entry.path().extension() == ".html") paths.push_back(entry.path());
  }
  // The order in which a directory is listed is not fixed, so without sorting, the choice of every
  // third page could differ from one run to the next.
  std::sort(paths.begin(), paths.end());
  // An incomplete corpus fails the test here instead of passing with a handful of pages.
  ASSERT_GT(paths.size(), 900u);
  // For 953 paths this takes the indices 0, 3 and so on up to 951, which makes 318 pages.
  for (size_t i = 0; i < paths.size(); i += 3) {
    const std::string page = Page(ReadFile(paths[i].string()));
    EXPECT_EQ(CheckMarkup(page).error, "") << paths[i];
  }
}

TEST(HtmlFuzzCorpora, ArbitraryCallSequences) {
  // Among the addresses are a quote with a tag behind it, a forbidden scheme, a quote inside a
  // fragment and an empty address; b % 4 below chooses one of the four.
  const char *const addresses[] = {"http://x/\"><script>", "javascript:alert(1)", "#a\"b", ""};
  test::ForEachFuzzInput(fs::path(HF_SOURCE_DIR) / "fuzz", [&](const fs::path &path, const std::string &bytes) {
    Calls c;
    // The input's bytes decide the calls. This function handles the operations that need
    // registered texts or whole records and returns false for the others.
    test::PlayCallSequence(bytes, 20, c.r, [&](uint32_t op, uint32_t a, uint32_t b, uint32_t (&rec)[40]) {
      switch (op) {
        case 11: c.Link(a % 3, addresses[b % 4], "l<"); return true;
        // The range is begun and not ended here, so a property may still be open when other calls
        // or the end of the document arrive. Its text holds a quote and a <, which must be escaped
        // in the head and in the body alike.
        case 12: c.r.RangeBegin(SO_RANGE_PROPERTY, a, rec); c.Chars("v\"<"); return true;
        // One name holds characters that have to be escaped in an id; the other is the very id the
        // renderer gives to the first footnote's body.
        case 15: c.Bookmark(a, b % 2 ? "n\"<>" : "hf-note-1"); return true;
        case 16: c.r.Graphic(*reinterpret_cast<uint32_t(*)[40]>(rec)); return true;
        case 17: {
          const VwRuleRecord rule = {2, a % 2 ? 0x80u : 0x24u, 0, 0, {}};
          c.r.Rule(rule, b << 16, a % 2 ? 0xFF : 0x1FF, a * 100, b);
          return true;
        }
        case 18: c.r.Value(SO_VALUE_ATTRIBUTE, a % 0x16, b % 2, 0); c.r.Size(b); return true;
        default: return false;
      }
    });
    // Ending the document must close whatever the sequence left open, since the checker refuses
    // any element that remains on its stack.
    const std::string page = c.End();
    EXPECT_EQ(CheckMarkup(page).error, "") << path;
  });
}

}  // namespace
}  // namespace hf
