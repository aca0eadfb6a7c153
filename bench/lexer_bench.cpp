// Throughput of the token reader over documents held in memory: real pages
// (ASCII, UTF-8, and Shift_JIS made from the ASCII pages by turning their
// text into double-byte characters), the markup of the ASCII pages alone,
// and unterminated markup repeated to 0.25, 0.5 and 1 MB, which must cost
// about what ordinary pages cost.
//
// The pages come from the shared corpus (HF_CORPUS overrides its path); when
// it is missing, from bench/data.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "frame/arrays.h"
#include "input/decode.h"
#include "input/stream.h"
#include "lexer/token.h"
#include "lexer/vocab.h"
#include "mem_stream.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using namespace hf;

constexpr size_t kDocumentBytes = 4u << 20;

bool IsAscii(const std::string &s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return uint8_t(c) < 0x80; });
}

struct Pages {
  std::string ascii, utf8;
};

// Pages taken in turn from each folder, so that every generator is in.
Pages LoadPages() {
  const char *env = std::getenv("HF_CORPUS");
  fs::path root = env ? env : HF_BENCH_CORPUS;
  std::map<std::string, std::vector<fs::path>> byFolder;
  std::error_code ec;
  if (fs::is_directory(root, ec)) {
    for (const auto &e : fs::recursive_directory_iterator(root, ec))
      if (e.is_regular_file() && e.path().extension() == ".html")
        byFolder[fs::relative(e.path(), root).begin()->string()].push_back(e.path());
  }
  if (byFolder.empty()) {
    std::fprintf(stderr, "corpus not found at %s: using the pages of bench/data\n", root.c_str());
    for (const char *sub : {"ascii", "utf8"})
      for (const auto &e : fs::directory_iterator(fs::path(HF_BENCH_DATA) / sub, ec))
        byFolder[sub].push_back(e.path());
  }
  for (auto &[folder, files] : byFolder) std::sort(files.begin(), files.end());
  Pages pages;
  for (size_t i = 0;; ++i) {
    bool more = false;
    for (auto &[folder, files] : byFolder) {
      if (i >= files.size()) continue;
      more = true;
      const std::string page = test::ReadFile(files[i]).value_or("");
      std::string &into = IsAscii(page) ? pages.ascii : pages.utf8;
      if (into.size() < kDocumentBytes) into += page;
    }
    if (!more || (pages.ascii.size() >= kDocumentBytes && pages.utf8.size() >= kDocumentBytes)) break;
  }
  // A fallback set may be small: repeat it up to the size.
  for (std::string *s : {&pages.ascii, &pages.utf8}) {
    const std::string once = *s;
    while (!once.empty() && s->size() < kDocumentBytes) *s += once;
  }
  return pages;
}

const Pages &PagesOnce() {
  static const Pages pages = LoadPages();
  return pages;
}

// The ASCII pages with every letter of their text turned into a hiragana
// character of Shift_JIS (two bytes); markup and references stay as they are.
std::string ShiftJisFrom(const std::string &ascii) {
  std::string out;
  out.reserve(ascii.size() * 2);
  bool inTag = false, inRef = false;
  for (char c : ascii) {
    if (c == '<') inTag = true;
    if (!inTag && c == '&') inRef = true;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!inTag && !inRef && letter) {
      out += char(0x82);
      out += char(0x9F + (c - 'A') % 83);
    } else {
      out += c;
    }
    if (c == '>') inTag = false;
    if (inRef && (c == ';' || c == ' ' || c == '<')) inRef = false;
  }
  return out;
}

// Tokens of the whole document; the instance is set up once, and every
// iteration starts afresh at position 0 with nothing remembered.
void Tokenize(benchmark::State &state, const std::string &doc, uint16_t charset) {
  test::ProcFixture f(doc);
  static char text[kScratchSize];
  uint64_t tokens = 0;
  for (auto _ : state) {
    Seek(f.stream, 0, VW_SEEK_SET);
    f.proc->inputFlags = 0;
    f.proc->scanMemo = ScanMemo{};
    f.SetCharset(charset);
    TokenRecord token{};
    while (!f.proc->inputFlags) {
      benchmark::DoNotOptimize(NextToken(&token, text, kBufferLimit, f.proc));
      ++tokens;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
  state.counters["tokens"] = benchmark::Counter(double(tokens), benchmark::Counter::kAvgIterations);
}

void BM_Ascii(benchmark::State &state) { Tokenize(state, PagesOnce().ascii, kCharsetUsAscii); }
void BM_Utf8(benchmark::State &state) { Tokenize(state, PagesOnce().utf8, kCharsetUtf8); }
void BM_ShiftJis(benchmark::State &state) {
  static const std::string doc = ShiftJisFrom(PagesOnce().ascii);
  Tokenize(state, doc, kCharsetShiftJis);
}
BENCHMARK(BM_Ascii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftJis)->Unit(benchmark::kMillisecond);

// The markup of the ASCII pages without their text: every byte from a "<" to
// the next ">", so that tags, attributes and their lookups are all there is.
std::string MarkupOf(const std::string &page) {
  std::string out;
  bool inTag = false;
  for (char c : page) {
    if (c == '<') inTag = true;
    if (inTag) out += c;
    if (c == '>') inTag = false;
  }
  return out;
}
void BM_AsciiMarkupOnly(benchmark::State &state) {
  static const std::string doc = MarkupOf(PagesOnce().ascii);
  Tokenize(state, doc, kCharsetUsAscii);
}
BENCHMARK(BM_AsciiMarkupOnly)->Unit(benchmark::kMillisecond);

// Unterminated markup: a unit repeated to the size in KB.
std::string Repeat(const std::string &unit, int64_t kb) {
  std::string doc;
  const size_t size = size_t(kb) * 1024;
  while (doc.size() + unit.size() <= size) doc += unit;
  return doc;
}

void Unterminated(benchmark::State &state, const std::string &unit) {
  Tokenize(state, Repeat(unit, state.range(0)), kCharsetUsAscii);
}

void BM_LtA(benchmark::State &state) { Unterminated(state, "<a"); }
void BM_LtBangDashDash(benchmark::State &state) { Unterminated(state, "<!--"); }
void BM_OpenQuote(benchmark::State &state) { Unterminated(state, "<a x=\""); }
void BM_EndTagStart(benchmark::State &state) { Unterminated(state, "</"); }
void BM_Bracket(benchmark::State &state) { Unterminated(state, "<![>"); }
void BM_QuotedGt(benchmark::State &state) { Unterminated(state, "<a x='>' "); }

#define HF_SIZES ->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_LtA) HF_SIZES;
BENCHMARK(BM_LtBangDashDash) HF_SIZES;
BENCHMARK(BM_OpenQuote) HF_SIZES;
BENCHMARK(BM_EndTagStart) HF_SIZES;
BENCHMARK(BM_Bracket) HF_SIZES;
BENCHMARK(BM_QuotedGt) HF_SIZES;
// Quotes that alternate: the scans from every other "<" are out of step.
void BM_AlternatingQuotes(benchmark::State &state) { Unterminated(state, "<a x='=\"x>\""); }
BENCHMARK(BM_AlternatingQuotes) HF_SIZES;

// An unterminated declaration holding unterminated tags, closed only by a
// ">" in quotes at the very end: the declaration fails first, and every tag
// after it runs to the end as well. `head`, then `unit` repeated, then
// `tail`, to the size in KB.
void DeclaredTags(benchmark::State &state, const char *head, const char *unit, const char *tail,
                  uint16_t charset) {
  const size_t size = size_t(state.range(0)) * 1024;
  std::string doc = head;
  const size_t unitLen = std::strlen(unit), tailLen = std::strlen(tail);
  while (doc.size() + unitLen + tailLen <= size) doc += unit;
  doc += tail;
  Tokenize(state, doc, charset);
}
BENCHMARK_CAPTURE(DeclaredTags, a, "<!", "<a", "='>'", kCharsetUsAscii) HF_SIZES;
BENCHMARK_CAPTURE(DeclaredTags, b, "<!", "<b", "='>'", kCharsetUsAscii) HF_SIZES;
BENCHMARK_CAPTURE(DeclaredTags, p_x, "<!", "<p x", "='>'", kCharsetUsAscii) HF_SIZES;
BENCHMARK_CAPTURE(DeclaredTags, doctype_a, "<!DOCTYPE html><!", "<a", "='>'", kCharsetUsAscii) HF_SIZES;
BENCHMARK_CAPTURE(DeclaredTags, a_dq, "<!", "<a", "=\"x>\"", kCharsetUsAscii) HF_SIZES;
BENCHMARK_CAPTURE(DeclaredTags, bracket_a, "<![", "<a", "='>'", kCharsetUsAscii) HF_SIZES;
BENCHMARK_CAPTURE(DeclaredTags, end_a, "<!", "</a", "='>'", kCharsetUsAscii) HF_SIZES;
BENCHMARK_CAPTURE(DeclaredTags, p_x_blank, "<!", "<p x ", "='>'", kCharsetUsAscii) HF_SIZES;
BENCHMARK_CAPTURE(DeclaredTags, comment_a, "<!--", "<a", "='>'", kCharsetUsAscii) HF_SIZES;
BENCHMARK_CAPTURE(DeclaredTags, a_utf8, "<!", "<a", "='>'", kCharsetUtf8) HF_SIZES;
BENCHMARK_CAPTURE(DeclaredTags, a_sjis, "<!", "<a", "='>'", kCharsetShiftJis) HF_SIZES;

// A table cell of empty paragraphs: every paragraph end asks whether text
// follows before the next table tag, as the end-tag handling does.
void ParagraphEndsInCell(benchmark::State &state, const std::string &unit) {
  std::string doc = "<table><tr><td>";
  while (doc.size() < size_t(state.range(0)) * 1024) doc += unit;
  doc += "x</td></tr></table>";
  test::ProcFixture f(doc);
  static char text[kScratchSize];
  static uint8_t attr[kScratchSize];
  f.proc->attrBuffer = attr;
  for (auto _ : state) {
    Seek(f.stream, 0, VW_SEEK_SET);
    f.proc->inputFlags = 0;
    f.proc->scanMemo = ScanMemo{};
    f.SetCharset(kCharsetUsAscii);
    TokenRecord token{};
    while (!f.proc->inputFlags) {
      NextToken(&token, text, kBufferLimit, f.proc);
      if (token.flags == kTokEnd && token.tag == kTagP) benchmark::DoNotOptimize(HasTextBeforeTableTag(f.proc));
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
void BM_EmptyParagraphsInCell(benchmark::State &state) { ParagraphEndsInCell(state, "<p></p>"); }
BENCHMARK(BM_EmptyParagraphsInCell) HF_SIZES;
// Between the paragraph ends, tags that may change the character set or the
// literal modes.
void BM_ParagraphEndsAndMetas(benchmark::State &state) {
  ParagraphEndsInCell(state, "<p></p><meta http-equiv=content-type content=\"text/html; charset=utf-8\">");
}
void BM_ParagraphEndsAndTitles(benchmark::State &state) { ParagraphEndsInCell(state, "<p></p><title>"); }
BENCHMARK(BM_ParagraphEndsAndMetas) HF_SIZES;
BENCHMARK(BM_ParagraphEndsAndTitles) HF_SIZES;

}  // namespace

BENCHMARK_MAIN();
