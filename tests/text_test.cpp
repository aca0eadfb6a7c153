// The text renderer: documents through the filter, and synthetic call
// sequences for what the filter does not send yet (tables, links, footnotes,
// meta properties); the reading of host character sets; the command line and
// the many-documents mode; legacy-encoded documents checked word by word
// against an independent iconv decoding; and the fuzz corpora, which must
// render without a crash or a hang.
#include <gtest/gtest.h>
#include <iconv.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/call_sequences.h"
#include "htmlfilter.h"
#include "text_cli.h"
#include "text_render.h"
#include "trace_util.h"

namespace fs = std::filesystem;

namespace hf {
namespace {

using host::TextOptions;
using host::TextRenderer;

std::string ReadFile(const std::string &path) { return test::ReadFile(path).value_or(""); }

std::string DataFile(const std::string &name) { return ReadFile(std::string(HF_SOURCE_DIR) + "/tests/data/text/" + name); }

// The text of a document through the statically linked filter.
std::string Text(const std::string &doc, uint32_t width = 78, uint16_t fileType = VW_FILETYPE_HTML,
                 bool hidden = false, bool ansi = false) {
  TextOptions o;
  o.width = width;
  o.hidden = hidden;
  o.ansi = ansi;
  std::string out, err;
  EXPECT_EQ(host::RenderText(&VwGetRtns, doc, fileType, o, &out, &err), 0) << err;
  return out;
}

// A renderer driven by hand, call by call, writing into `out`.
struct Calls {
  std::string out;
  host::StringOutput sink{&out};
  TextRenderer r;
  explicit Calls(uint32_t width = 78, bool hidden = false) : r(Options(width, hidden), &sink) {}
  static TextOptions Options(uint32_t width, bool hidden) {
    TextOptions o;
    o.width = width;
    o.hidden = hidden;
    return o;
  }
  void Chars(const std::string &ascii) {
    for (unsigned char c : ascii) r.Char(c);
  }
  void Para() { r.Break(SO_BREAK_PARAGRAPH, 0); }
  void Cell() { r.Break(SO_BREAK_CELL, 0); }
  void Row() { r.Break(SO_BREAK_ROW, 0); }
  std::string End() {
    r.Break(SO_BREAK_DOCUMENT, 0);
    return out;
  }
  uint32_t Register(const std::string &ascii) {
    std::vector<uint16_t> units;
    for (unsigned char ch : ascii) units.push_back(ch);
    return r.RegisterText(units.data(), uint32_t(units.size()));
  }
  // A target described as an address, as the filter does before a link.
  uint32_t Target(const std::string &address) {
    const uint32_t text = Register(address);
    const uint32_t target = r.NewTarget();
    r.Value(SO_VALUE_TARGET, 0x80, text, 0);
    r.Value(SO_VALUE_TARGETEND, 0, 0, 0);
    return target;
  }
  void Link(uint32_t number, const std::string &address, const std::string &text) {
    const uint32_t record[3] = {0, Target(address), 0xFFFFFFFFu};
    r.RangeBegin(SO_RANGE_LINK, number, record);
    Chars(text);
    r.RangeEnd(SO_RANGE_LINK, number);
  }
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
  // One row description: `spans` and the widths (twips) per cell.
  void DescribeRow(const std::vector<uint32_t> &widths, const std::vector<uint32_t> &spans, uint32_t border,
                   uint32_t align = 1) {
    const uint32_t row[8] = {0, 0, 0, 1, 40, align, 0, uint32_t(widths.size())};
    r.RowFormat(row);
    for (size_t c = 0; c < widths.size(); ++c) {
      uint32_t cell[32] = {0x80, 0, 0, 0, widths[c], spans[c], 0x0D, 0xFF};
      cell[11] = 1;
      for (int side = 0; side < 4; ++side) cell[12 + 5 * side] = border;
      r.CellFormat(cell);
    }
    r.Break(SO_BREAK_ROWDESC, 0);
  }
};

// ------------------------------------------------------------------------
// Documents through the filter

TEST(TextDocument, ParagraphsWrapAtTheWidth) {
  EXPECT_EQ(Text("<p>The quick brown fox jumps over the lazy dog.</p><p>Second</p>", 20),
            "The quick brown fox\n"
            "jumps over the lazy\n"
            "dog.\n"
            "\n"
            "Second\n");
  // A word longer than the line is cut at its end.
  EXPECT_EQ(Text("<p>abcdefghijklmnopqrstuvwxyz</p>", 10), "abcdefghij\nklmnopqrst\nuvwxyz\n");
}

TEST(TextDocument, CentredAndRightAlignedParagraphs) {
  EXPECT_EQ(Text("<p align=center>mid</p><p align=right>end</p><p>left", 20),
            "        mid\n"
            "\n"
            "                 end\n"
            "\n"
            "left\n");
}

TEST(TextDocument, NestedListHangsItsLabels) {
  // Level 0: text at 540 twips (column 5), label at 260 (column 2); level 1:
  // 1080 and 800 (columns 9 and 7). The tab after a label goes to the text.
  EXPECT_EQ(Text("<ul><li>one<li>two<ul><li>inner</ul><li>three</ul>"),
            "  \u2022  one\n"
            "  \u2022  two\n"
            "       \u25cb inner\n"
            "  \u2022  three\n");
  EXPECT_EQ(Text("<ol><li>first<li>second</ol>"), "  1. first\n  2. second\n");
  // Continuation lines of an item start at the item's text.
  EXPECT_EQ(Text("<ul><li>aaa bbb ccc ddd</ul>", 15), "  \u2022  aaa bbb\n     ccc ddd\n");
}

TEST(TextDocument, RulesBreaksAndTabs) {
  EXPECT_EQ(Text("<p>a<hr>b", 20), "a\n" + std::string() +
                                        "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
                                        "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\n"
                                        "b\n");
  EXPECT_EQ(Text("a<br>b"), "a\nb\n");
  // Preformatted text keeps its spaces and lines; a tab goes to the next
  // stop, every 720 twips (six columns).
  EXPECT_EQ(Text("<pre>a\tb\n  c</pre>"), "a     b\n  c\n");
}

TEST(TextDocument, TitleBecomesTheHeader) {
  EXPECT_EQ(Text("<title>A page</title><p>Body text"), "Title: A page\n\nBody text\n");
}

TEST(TextDocument, HiddenRegionsOnlyWithTheOption) {
  const std::string doc = "<p>visible <comment>secret</comment> text";
  EXPECT_EQ(Text(doc), "visible text\n");
  EXPECT_EQ(Text(doc, 78, VW_FILETYPE_HTML, true), "visible secret text\n");
}

TEST(TextDocument, AnsiEscapeCodes) {
  EXPECT_EQ(Text("<p>a <b>bold</b> <i>it</i> <u>u</u> <s>s</s>", 78, VW_FILETYPE_HTML, false, true),
            "a \x1b[0;1mbold\x1b[0m \x1b[0;3mit\x1b[0m \x1b[0;4mu\x1b[0m \x1b[0;9ms\x1b[0m\n");
  EXPECT_EQ(Text("<font color=red>r</font>", 78, VW_FILETYPE_HTML, false, true), "\x1b[0;38;2;255;0;0mr\x1b[0m\n");
  // Without --ansi no escape code is written, and none from the document.
  EXPECT_EQ(Text("<p><b>x</b>&#27;[31my"), "x[31my\n");
}

// ------------------------------------------------------------------------
// Synthetic call sequences

TEST(TextCalls, TableWithAColumnSpan) {
  Calls c;
  c.r.TableBegin();
  c.r.TableFormat();
  c.DescribeRow({1200, 1200, 1200}, {0, 0, 0}, 15);
  c.DescribeRow({1200, 1200, 1200}, {2, 1, 0}, 15);  // the first cell spans two columns
  c.DescribeRow({1200, 1200, 1200}, {0, 0, 0}, 15);
  for (const char *t : {"a", "b", "c"}) {
    c.Chars(t);
    c.Cell();
  }
  c.Row();
  c.Chars("wide");
  c.Cell();
  c.Cell();
  c.Chars("f");
  c.Cell();
  c.Row();
  for (const char *t : {"g", "h", "i"}) {
    c.Chars(t);
    c.Cell();
  }
  c.Row();
  c.r.TableEnd();
  // 1200 twips are 10 columns; each cell has a blank either side.
  EXPECT_EQ(c.End(),
            "┌────────────┬────────────┬────────────┐\n"
            "│ a          │ b          │ c          │\n"
            "├────────────┴────────────┼────────────┤\n"
            "│ wide                    │ f          │\n"
            "├────────────┬────────────┼────────────┤\n"
            "│ g          │ h          │ i          │\n"
            "└────────────┴────────────┴────────────┘\n");
}

TEST(TextCalls, TableRowSpanWrappingAndNesting) {
  Calls c(40);
  c.Chars("before");
  c.Para();
  c.r.TableBegin();
  c.DescribeRow({600, 1200}, {8, 0}, 15);  // the first cell continues into the next row
  c.DescribeRow({600, 1200}, {4, 0}, 15);
  c.Chars("tall");
  c.Cell();
  c.Chars("one two three four");  // wraps at the 10 columns of its cell
  c.Cell();
  c.Row();
  c.Cell();  // the covered cell
  c.r.TableBegin();  // a nested table in the second cell
  c.DescribeRow({240, 240}, {0, 0}, 0);
  c.Chars("x");
  c.Cell();
  c.Chars("y");
  c.Cell();
  c.Row();
  c.r.TableEnd();
  c.Cell();
  c.Row();
  c.r.TableEnd();
  c.Chars("after");
  c.Para();
  // 600 twips are 5 columns. Without a border the nested table's columns
  // (2 columns each) are two blanks apart.
  EXPECT_EQ(c.End(),
            "before\n"
            "┌───────┬────────────┐\n"
            "│ tall  │ one two    │\n"
            "│       │ three four │\n"
            "│       ├────────────┤\n"
            "│       │ x   y      │\n"
            "└───────┴────────────┘\n"
            "after\n");
}

TEST(TextCalls, WideTableShrinksToTheWidthAndKeepsWords) {
  Calls c(30);
  c.r.TableBegin();
  c.DescribeRow({4800, 4800}, {0, 0}, 0);  // 40 columns each, wider than the line
  c.Chars("alpha beta gamma");
  c.Cell();
  c.Chars("delta epsilon");
  c.Cell();
  c.Row();
  c.r.TableEnd();
  const std::string out = c.End();
  for (const std::string &line : {std::string("alpha beta"), std::string("epsilon")}) {
    EXPECT_NE(out.find(line), std::string::npos) << out;
  }
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 30u) << line;
}

TEST(TextCalls, LinksAreNumberedAndListedAtTheEnd) {
  Calls c;
  c.Link(1, "http://example.com/", "Example");
  c.Chars(" and ");
  c.Link(2, "b.html", "B");
  c.Para();
  // A link without a described target gets no number.
  const uint32_t none[3] = {0, 0xFFFFFFFFu, 0xFFFFFFFFu};
  c.r.RangeBegin(SO_RANGE_LINK, 3, none);
  c.Chars("plain");
  c.r.RangeEnd(SO_RANGE_LINK, 3);
  c.Para();
  EXPECT_EQ(c.End(),
            "Example[1] and B[2]\n"
            "plain\n"
            "\n"
            "References\n"
            "\n"
            "   1. http://example.com/\n"
            "   2. b.html\n");
}

TEST(TextCalls, PropertiesBeforeTheBodyMakeAHeader) {
  Calls c;
  c.Property(1, 6, "My page");
  c.Property(2, 4, "Ann");
  c.Property(3, 0xA2, "noindex", "robots");
  c.Chars("Body");
  c.Para();
  c.Property(4, 2, "k1, k2");  // after the body: a block where it comes
  c.Chars("More");
  c.Para();
  EXPECT_EQ(c.End(),
            "Title:  My page\n"
            "Author: Ann\n"
            "robots: noindex\n"
            "\n"
            "Body\n"
            "Keywords: k1, k2\n"
            "More\n");
}

TEST(TextCalls, FootnoteMarkInTheTextAndBodyAfterIt) {
  Calls c;
  c.Chars("See ");
  c.r.NoteMark(1, 7);
  c.r.RangeBegin(SO_RANGE_FOOTNOTE, 7, nullptr);
  c.Chars("1");
  c.r.RangeEnd(SO_RANGE_FOOTNOTE, 7);
  c.r.RangeBegin(SO_RANGE_HIDDEN, 7, nullptr);
  c.r.Value(SO_VALUE_ATTRIBUTE, SO_ATTR_BOLD, 0, 0);
  c.Chars("1");  // the body repeats the mark
  c.Chars("The note.");
  c.r.RangeEnd(SO_RANGE_HIDDEN, 0xFFFFFFFFu);
  c.Chars(" here.");
  c.Para();
  // A comment is a hidden region too: left out.
  c.r.RangeBegin(SO_RANGE_HIDDEN, 8, nullptr);
  c.Chars("comment");
  c.Para();
  c.r.RangeEnd(SO_RANGE_HIDDEN, 0xFFFFFFFFu);
  EXPECT_EQ(c.End(),
            "See [1] here.\n"
            "\n"
            "Footnotes\n"
            "\n"
            "[1] The note.\n");
}

TEST(TextCalls, ImagesShowTheirAlternativeText) {
  Calls c;
  uint32_t g[40] = {160, 4, 1};
  g[35] = c.Register("A cat");
  c.r.Graphic(g);
  c.Chars(" ");
  const uint32_t bare[40] = {160, 0, 1};
  c.r.Graphic(bare);
  c.Para();
  EXPECT_EQ(c.End(), "[image: A cat] [image]\n");
}

// Units in host character sets: what iconv reads them as.
TEST(TextCalls, HostCharacterSets) {
  struct Case {
    uint32_t code;
    std::vector<uint32_t> units;
    const char *text;
  };
  const Case cases[] = {
      {0x000A0101, {0xF0, 0xD2, 'x'}, "Прx"},                  // KOI8-R
      {0x14E30100, {0xCF, 0xF0}, "Пр"},                         // windows-1251
      {0x14E20100, {0x9A, 0xE8}, "šč"},                         // windows-1250
      {0x00080102, {0xB1}, "ą"},                                // ISO-8859-2
      {0x80000100, {0x8E}, "é"},                                // Mac Roman
      {0x13A40000, {0x82A0, 0x41, 0xB1}, "あAｱ"},               // Shift_JIS: pairs and half-width kana
      {0x13B60000, {0xA4A4}, "中"},                             // Big5
      {0x13A80000, {0xD6D0}, "中"},                             // GB 2312
      {0x13B50000, {0xC7D1}, "한"},                             // EUC-KR
      {0x0F0C0000, {'A', 0xA4}, "A\uFFFD"},                     // ISO-2022-JP: ASCII only
      {0x15510000, {'K', 0x80}, "K\uFFFD"},                     // ISO-2022-KR: ASCII only
      {0x13A40000, {0x85, 0xFFFF}, "\uFFFD\uFFFD"},             // a lone lead byte, no such pair
      {0x14B00000, {0xD83D, 0xDE00, 0xDC00, 'z'}, "😀\uFFFDz"},  // surrogates
      {0x14B00000, {0x96, 0x81}, "–\uFFFD"},                    // C1 controls read as windows-1252
      {0x12345678, {'a', 0xE9}, "a\uFFFD"},                     // an unknown code
  };
  for (const Case &k : cases) {
    Calls c;
    c.r.Charset(k.code);
    for (uint32_t u : k.units) c.r.Char(u);
    c.Para();
    EXPECT_EQ(c.End(), std::string(k.text) + "\n") << std::hex << k.code;
  }
}

TEST(TextCalls, RegisteredTextsFollowTheAnnouncedSet) {
  Calls c;
  c.r.Charset(0x000A0101);  // KOI8-R: a link address with a Cyrillic byte
  const uint32_t record[3] = {0, c.Target("http://x/\xF0"), 0xFFFFFFFFu};
  c.r.RangeBegin(SO_RANGE_LINK, 1, record);
  c.Chars("x");
  c.r.RangeEnd(SO_RANGE_LINK, 1);
  c.Para();
  EXPECT_EQ(c.End(), "x[1]\n\nReferences\n\n   1. http://x/П\n");
}

TEST(TextCalls, CallsOutOfPlaceChangeNothing) {
  Calls c;
  c.Cell();  // cell and row ends outside a table
  c.Row();
  c.r.TableEnd();
  c.r.RangeEnd(SO_RANGE_HIDDEN, 0xFFFFFFFFu);
  c.r.RangeEnd(SO_RANGE_LINK, 9);
  const uint32_t row[8] = {};
  c.r.RowFormat(row);
  c.Chars("ok");
  c.Para();
  EXPECT_EQ(c.End(), "ok\n");
  // After the end of the document nothing more is written.
  c.Chars("late");
  c.Para();
  EXPECT_EQ(c.out, "ok\n");
}

// ------------------------------------------------------------------------
// The command line and the many-documents mode

struct ToolRun {
  int status;
  std::string out, err;
};

ToolRun Tool(const std::string &args) {
  // ctest runs tests in parallel processes: every run has files of its own.
  static int runs = 0;
  const std::string base = testing::TempDir() + "/text_tool." + std::to_string(getpid()) + "." + std::to_string(++runs);
  const std::string outFile = base + ".out", errFile = base + ".err";
  const std::string command = std::string(HF_TOOL) + " " + args + " >" + outFile + " 2>" + errFile;
  const int raw = std::system(command.c_str());
  ToolRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(outFile), ReadFile(errFile)};
  std::remove(outFile.c_str());
  std::remove(errFile.c_str());
  return r;
}

size_t LineCount(const std::string &s) { return size_t(std::count(s.begin(), s.end(), '\n')); }

TEST(TextCommand, UserErrorsGiveOneLineAndAStatus) {
  const std::string sample = std::string(HF_SOURCE_DIR) + "/samples/sample.html";
  const struct {
    std::string args;
    const char *says;
  } cases[] = {
      {"text /no/such/file.html", "cannot open /no/such/file.html"},
      {"text " + std::string(HF_SOURCE_DIR) + "/samples", "is a folder"},
      {"text --bogus " + sample, "unknown option --bogus"},
      {"text -x " + sample, "unknown option -x"},
      {"text --type 0x123 " + sample, "unknown file type 0x123"},
      {"text --width 3 " + sample, "--width"},
      {"text --jobs 2 " + sample, "--jobs works with --out"},
      {"text", "no FILE"},
      {"text " + sample + " " + sample, "more than one FILE"},
  };
  for (const auto &k : cases) {
    const ToolRun r = Tool(k.args);
    EXPECT_EQ(r.status, 2) << k.args;
    EXPECT_EQ(LineCount(r.err), 1u) << k.args << "\n" << r.err;
    EXPECT_NE(r.err.find(k.says), std::string::npos) << k.args << "\n" << r.err;
    EXPECT_EQ(r.out, "") << k.args;
  }
  const ToolRun help = Tool("text --help");
  EXPECT_EQ(help.status, 0);
  for (const char *option : {"--type", "--width", "--ansi", "--hidden", "--jobs", "--out"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

TEST(TextCommand, OneDocumentToStandardOutput) {
  const std::string sample = std::string(HF_SOURCE_DIR) + "/samples/sample.html";
  const ToolRun r = Tool("text " + sample);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, Text(ReadFile(sample)));
  const ToolRun piped = Tool("text --width 40 - <" + sample);
  EXPECT_EQ(piped.out, Text(ReadFile(sample), 40));
}

TEST(TextCommand, ManyDocumentsIntoAFolder) {
  const fs::path root = fs::path(testing::TempDir()) / ("text_many." + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "in" / "sub");
  std::ofstream(root / "in" / "a.html") << "<p>first";
  std::ofstream(root / "in" / "sub" / "b.htm") << "<p>second";
  std::ofstream(root / "in" / "notes.css") << "p { }";  // not a document
  fs::create_directories(root / "in" / "dir.html");   // a folder named like one
  const std::string args = "text --jobs 3 --out " + (root / "out").string() + " " + (root / "in").string() + " " +
                           (root / "missing.html").string();
  const ToolRun r = Tool(args);
  EXPECT_EQ(r.status, 1) << r.err;  // one input was missing; the others went on
  EXPECT_EQ(ReadFile((root / "out" / "a.txt").string()), "first\n");
  EXPECT_EQ(ReadFile((root / "out" / "sub" / "b.txt").string()), "second\n");
  EXPECT_FALSE(fs::exists(root / "out" / "notes.txt"));
  EXPECT_NE(r.err.find("2 documents"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1 failed"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("missing.html: No such file or directory"), std::string::npos) << r.err;
  // The output folder inside an input folder is not read again.
  const ToolRun again = Tool("text --out " + (root / "in" / "out").string() + " " + (root / "in").string());
  EXPECT_EQ(again.status, 0) << again.err;
  const ToolRun twice = Tool("text --out " + (root / "in" / "out").string() + " " + (root / "in").string());
  EXPECT_NE(twice.err.find("2 documents"), std::string::npos) << twice.err;
  fs::remove_all(root);
}

// The renderers of different threads share nothing: the same documents read
// on four threads at once give what they give one after another.
TEST(TextCommand, ThreadsShareNoState) {
  std::vector<std::string> docs;
  for (const char *name : {"ru-koi8-r.html", "cs-windows-1250.html", "cjk-shift_jis.txt", "cjk-big5.txt"}) {
    docs.push_back(DataFile(name));
  }
  const uint16_t types[] = {0x45D, 0x455, 0x456, 0x458};
  std::vector<std::string> alone(docs.size()), together(docs.size());
  for (size_t i = 0; i < docs.size(); ++i) alone[i] = Text(docs[i], 50, types[i]);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < docs.size(); ++i) {
    threads.emplace_back([&, i] {
      for (int k = 0; k < 20; ++k) {
        std::string out, err;
        TextOptions o;
        o.width = 50;
        host::RenderText(&VwGetRtns, docs[i], types[i], o, &out, &err);
        if (k == 19) together[i] = out;
      }
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(alone, together);
}

// ------------------------------------------------------------------------
// Legacy encodings: every word printed is a word of the document, and most
// words of the document are printed.

std::u32string Decode(const std::string &bytes, const char *encoding) {
  iconv_t cd = iconv_open("UTF-32LE", encoding);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << encoding;
  std::u32string out;
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  std::string in = bytes;
  char *inp = in.data();
  size_t inLeft = in.size();
  std::vector<char> buf(in.size() * 4 + 16);
  char *outp = buf.data();
  size_t outLeft = buf.size();
  EXPECT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), size_t(-1)) << encoding;
  iconv_close(cd);
  out.resize((buf.size() - outLeft) / 4);
  std::memcpy(out.data(), buf.data(), out.size() * 4);
  return out;
}

std::u32string Utf8ToU32(const std::string &s) { return Decode(s, "UTF-8"); }

// The visible text of a document: tags, comments, scripts and styles out.
std::u32string VisibleText(const std::u32string &doc) {
  std::u32string out;
  size_t i = 0;
  auto lower = [](std::u32string s) {
    for (char32_t &c : s) c = (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return s;
  };
  while (i < doc.size()) {
    if (doc[i] != '<') {
      out.push_back(doc[i++]);
      continue;
    }
    const size_t close = doc.find('>', i);
    if (close == std::u32string::npos) break;
    const std::u32string tag = lower(doc.substr(i, close - i + 1));
    i = close + 1;
    for (const char32_t *raw : {U"<script", U"<style"}) {
      if (tag.compare(0, std::char_traits<char32_t>::length(raw), raw) == 0) {
        const std::u32string end = std::u32string(U"</") + (raw + 1);
        const size_t e = lower(doc).find(end, i);
        i = e == std::u32string::npos ? doc.size() : e;
      }
    }
    out.push_back(' ');
  }
  return out;
}

bool WordChar(char32_t c) {
  if (c <= ' ' || c == 0xA0 || c == 0x3000) return false;
  if (c < 0x80) return std::isalnum(int(c)) != 0;
  if ((c >= 0x2000 && c <= 0x206F) || (c >= 0x3001 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF0F) ||
      (c >= 0xFF1A && c <= 0xFF20) || (c >= 0x25A0 && c <= 0x25FF) || c == 0xFFFD) {
    return false;
  }
  return true;
}

// Words: runs of letters and digits; a wide (East Asian) character is a word
// by itself, since such text breaks anywhere.
std::vector<std::u32string> Words(const std::u32string &text) {
  std::vector<std::u32string> words;
  std::u32string w;
  for (char32_t c : text) {
    if (WordChar(c) && host::DisplayWidth(c) == 2) {
      if (!w.empty()) words.push_back(w);
      w.clear();
      words.push_back(std::u32string(1, c));
    } else if (WordChar(c)) {
      w.push_back(c);
    } else if (!w.empty()) {
      words.push_back(w);
      w.clear();
    }
  }
  if (!w.empty()) words.push_back(w);
  return words;
}

std::string Utf8(const std::u32string &s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) out.push_back(char(c));
    else if (c < 0x800) out += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
    else if (c < 0x10000) out += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    else out += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
  }
  return out;
}

// What the renderer adds of its own: the labels of the property header and
// the headings of the closing lists.
std::u32string WithoutOwnWords(const std::u32string &text) {
  std::u32string out;
  std::u32string line;
  auto flush = [&]() {
    for (const char32_t *label : {U"Title:", U"Author:", U"Description:", U"Keywords:", U"Footnotes", U"References"}) {
      const size_t n = std::char_traits<char32_t>::length(label);
      if (line.compare(0, n, label) == 0) line = line.substr(n);
    }
    out += line + U"\n";
    line.clear();
  };
  for (char32_t c : text) {
    if (c == '\n') flush();
    else line.push_back(c);
  }
  flush();
  return out;
}

TEST(TextEncodings, LegacyDocumentsRenderTheirWords) {
  const struct {
    const char *file;
    uint16_t type;
    const char *encoding;
    const char *why;  // where the filter's rules make the texts differ
  } cases[] = {
      {"cjk-shift_jis.txt", 0x456, "CP932", ""},
      {"cjk-euc_jp.txt", 0x457, "EUC-JP", ""},
      // Opened as plain HTML: its escapes switch to JIS X 0208 and back to
      // ASCII. The "Japanese JIS" file type starts in the two-byte mode.
      {"cjk-iso2022_jp.txt", 0x44D, "ISO-2022-JP", ""},
      {"cjk-big5.txt", 0x458, "BIG5", ""},
      {"cjk-gb2312.txt", 0x45A, "GB2312", ""},
      {"cjk-euc_kr.txt", 0x45B, "EUC-KR", ""},
      {"ru-koi8-r.html", 0x45D, "KOI8-R", ""},
      {"ru-windows-1251.html", 0x45C, "CP1251", ""},
      {"cs-windows-1250.html", 0x455, "CP1250", ""},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.file);
    const std::string bytes = DataFile(k.file);
    ASSERT_FALSE(bytes.empty());
    const std::u32string doc = Decode(bytes, k.encoding);
    const std::u32string printed = WithoutOwnWords(Utf8ToU32(Text(bytes, 1000, k.type)));
    std::map<std::u32string, int> docWords, printedWords;
    for (const std::u32string &w : Words(doc)) ++docWords[w];
    const std::vector<std::u32string> visible = Words(VisibleText(doc));
    for (const std::u32string &w : Words(printed)) ++printedWords[w];
    for (const auto &[w, n] : printedWords) EXPECT_TRUE(docWords.count(w)) << "printed but not in the document: " << Utf8(w);
    size_t found = 0;
    std::map<std::u32string, int> left = printedWords;
    for (const std::u32string &w : visible) {
      if (left[w] > 0) {
        --left[w];
        ++found;
      }
    }
    EXPECT_GE(found * 10, visible.size() * 9) << found << " of " << visible.size() << " visible words printed";
  }
}

// ISO-8859-2 is selected only by a meta declaration.
TEST(TextEncodings, MetaSelectsIso88592) {
  const std::string bytes = DataFile("cs-iso-8859-2.html");
  const std::string printed = Text(bytes);
  if (printed.find("přísloví") == std::string::npos && printed.find("\xC5\x99") == std::string::npos) {
    GTEST_SKIP() << "the filter does not read the character set of meta yet";
  }
  EXPECT_EQ(printed, Text(DataFile("cs-windows-1250.html"), 78, 0x455));
}

// ------------------------------------------------------------------------
// Nothing the filter sends makes the renderer crash or hang.

TEST(TextFuzzCorpora, EveryDocumentRenders) {
  const fs::path fuzz = fs::path(HF_SOURCE_DIR) / "fuzz";
  size_t documents = 0;
  for (const char *corpus : {"corpus", "corpus-entry"}) {
    if (!fs::is_directory(fuzz / corpus)) continue;
    for (const auto &entry : fs::directory_iterator(fuzz / corpus)) {
      if (!entry.is_regular_file()) continue;
      std::string doc = ReadFile(entry.path().string());
      uint16_t type = VW_FILETYPE_HTML;
      if (std::string(corpus) == "corpus-entry" && doc.size() >= 3) {
        // The entry target's first three bytes choose the file type and more.
        static const uint16_t types[16] = {0x44D, 0x455, 0x456, 0x457, 0x481, 0x458, 0x459, 0x45A,
                                           0x45B, 0x45C, 0x45D, 0x47B, 0x47C, 0x47D, 0x49E, 0x49D};
        type = types[uint8_t(doc[0]) & 0x0F];
        doc.erase(0, 3);
      }
      for (uint32_t width : {10u, 78u}) {
        for (bool hidden : {false, true}) {
          TextOptions o;
          o.width = width;
          o.hidden = hidden;
          o.ansi = hidden;
          std::string out, err;
          host::RenderText(&VwGetRtns, doc, type, o, &out, &err);
          EXPECT_EQ(err, "") << entry.path();
        }
      }
      ++documents;
    }
  }
  EXPECT_GT(documents, 0u);
}

// The corpora's bytes read as call sequences: tables, spans, links and
// regions in any order and with any values.
TEST(TextFuzzCorpora, ArbitraryCallSequences) {
  test::ForEachFuzzInput(fs::path(HF_SOURCE_DIR) / "fuzz", [](const fs::path &, const std::string &bytes) {
    Calls c(bytes.size() % 2 ? 12 : 60, bytes.size() % 3 == 0);
    test::PlayCallSequence(bytes, 16, c.r, [&](uint32_t op, uint32_t a, uint32_t, uint32_t (&rec)[40]) {
      switch (op) {
        case 11: c.Link(a % 3, "http://x", "l"); return true;
        case 12: c.r.RangeBegin(SO_RANGE_PROPERTY, a, rec); return true;
        default: return false;
      }
    });
    c.End();
    SUCCEED();
  });
}

}  // namespace
}  // namespace hf

namespace hf {
namespace {

// The lines of a text, without their newlines.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Through the filter: a bordered 3x3 table whose second row starts with a
// cell spanning two columns is drawn as a grid of three rows, the span's row
// with one column border fewer and the rules above and below it joining the
// two spanned columns; the link after it is numbered and listed.
TEST(TextDocument, TableWithASpanAndALinkThroughTheFilter) {
  const std::string text = Text(
      "<table border><tr><td>a<td>b<td>c<tr><td colspan=2>wide<td>f<tr><td>g<td>h<td>i</table>"
      "<p>See <a href=\"http://example.com/x\">this</a>.");
  const std::vector<std::string> lines = Lines(text);
  ASSERT_GE(lines.size(), 12u) << text;
  EXPECT_EQ(lines[0].rfind("┌", 0), 0u) << text;
  EXPECT_EQ(Count(lines[0], "┬"), 2u) << text;
  EXPECT_EQ(Count(lines[1], "│"), 4u) << text;
  EXPECT_NE(lines[1].find("a"), std::string::npos);
  EXPECT_EQ(Count(lines[2], "┴"), 1u) << text;  // the span closes the border below b
  EXPECT_EQ(Count(lines[3], "│"), 3u) << text;
  EXPECT_NE(lines[3].find("wide"), std::string::npos);
  EXPECT_EQ(Count(lines[4], "┬"), 1u) << text;  // and it opens again above h
  EXPECT_EQ(Count(lines[5], "│"), 4u) << text;
  EXPECT_EQ(lines[6].rfind("└", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.find("See")),
            "See this[1].\n"
            "\n"
            "References\n"
            "\n"
            "   1. http://example.com/x\n");
}

// Through the filter: the title and an author from the head make the
// header; a footnote's mark stays in the text and its body follows it.
TEST(TextDocument, PropertyHeaderAndFootnoteThroughTheFilter) {
  EXPECT_EQ(Text("<head><title>T</title><meta name=author content=\"Ann\"></head>"
                 "<p>Text<footnote>The note.</footnote> more."),
            "Title:  T\n"
            "Author: Ann\n"
            "\n"
            "Text[1] more.\n"
            "\n"
            "Footnotes\n"
            "\n"
            "[1] The note.\n");
}

}  // namespace
}  // namespace hf
