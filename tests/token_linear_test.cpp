// The token reader over long stretches of unterminated markup: the tokens
// stay those of reading every construct to its end (each "<" that never
// closes is a text character), across buffer refills and decodings, and
// when a construct at the end of such a stretch does close. The remembered
// answer of the look-ahead for text before a table tag, across tags that
// change the reader's state. Also the ids of attribute names that repeat
// within one tag.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/arrays.h"
#include "input/decode.h"
#include "lexer/token.h"
#include "lexer/vocab.h"
#include "mem_stream.h"

namespace hf {
namespace {

using test::ProcFixture;

// Tokens as text: characters as themselves ("\xNN" outside printable
// ASCII), a start tag as "<name>", skipped markup as "{}", anything else as
// "[n]" with its flags.
std::string Tokens(const std::string &doc, uint16_t charset, uint16_t utf16Order = 0) {
  ProcFixture f(doc);
  f.SetCharset(charset, utf16Order);
  std::string out;
  char text[kScratchSize] = {};
  TokenRecord t{};
  for (int i = 0; i < 1000000; ++i) {
    const uint16_t c = NextToken(&t, text, kBufferLimit, f.proc);
    if (f.proc->inputFlags) break;
    if (!out.empty()) out += "|";
    char buf[32];
    if (t.flags == kTokChar && c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else if (t.flags == kTokChar) {
      std::snprintf(buf, sizeof buf, "\\x%X", c);
      out += buf;
    } else if (t.flags == kTokStart) {
      out += std::string("<") + (t.tag ? TagName(t.tag) : "?") + ">";
    } else if (t.flags == 0) {
      out += "{}";
    } else {
      std::snprintf(buf, sizeof buf, "[%X]", t.flags);
      out += buf;
    }
  }
  return out;
}

std::string Repeat(const std::string &unit, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += unit;
  return s;
}

// The tokens of `n` units that are all text: `unitTokens` n times over.
std::string RepeatTokens(const std::string &unitTokens, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += "|";
    s += unitTokens;
  }
  return s;
}

struct Family {
  const char *unit;
  const char *unitTokens;  // the unit read as text
  uint16_t charset;
};

const Family kFamilies[] = {
    {"<![>", "<|!|[|>", 0x9000},
    {"<a x='>' ", "<|a| |x|=|'|>|'| ", 0x9000},
    {"<a x=\">\" ", "<|a| |x|=|\"|>|\"| ", 0x9000},
    {"<![>", "<|!|[|>", kCharsetUtf8},
    {"<a x='>' ", "<|a| |x|=|'|>|'| ", kCharsetUtf8},
    {"<a \xC3\xA9='>' ", "<|a| |\\xE9|=|'|>|'| ", kCharsetUtf8},
    {"<!\xC3\xA9[>", "<|!|\\xE9|[|>", kCharsetUtf8},
    // A double-byte set: here a ">" byte need not be a ">" character.
    {"<![>", "<|!|[|>", 0x2005},
    {"<a x='>' ", "<|a| |x|=|'|>|'| ", 0x2005},
};

// Every "<" of the stretch is a text character, at lengths that stay inside
// one stream buffer and that run over several.
TEST(TokenLinear, UnterminatedStretchIsText) {
  for (const Family &fam : kFamilies) {
    for (int n : {1, 3, 50, 1000}) {
      SCOPED_TRACE(std::string(fam.unit) + " x" + std::to_string(n) + " in " + std::to_string(fam.charset));
      EXPECT_EQ(Tokens(Repeat(fam.unit, n), fam.charset), RepeatTokens(fam.unitTokens, n));
    }
  }
}

// What closes the stretch decides which "<" starts a construct: the last
// bracket opened is the only one that "]" closes, while a ">" outside quotes
// ends the first tag, whose attributes take in everything before it.
TEST(TokenLinear, StretchClosedAtTheEnd) {
  struct Case {
    const char *unit;
    const char *tail;
    const char *unitTokens;  // tokens of each unit but the last ones
    int textUnits;           // units read as text before the construct
    const char *rest;        // tokens from there on
  };
  const Case cases[] = {
      {"<![>", "]>", "<|!|[|>", 999, "{}"},
      {"<a x='>' ", ">", "", 0, "<a>"},
      {"<a x='>' ", "<b>", "", 0, "<a>"},
      {"<a x=\">\" ", "z>", "", 0, "<a>"},
  };
  for (uint16_t charset : {uint16_t(0x9000), uint16_t(kCharsetUtf8), uint16_t(0x2005)}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.unit) + c.tail + " in " + std::to_string(charset));
      std::string want = RepeatTokens(c.unitTokens, c.textUnits);
      if (!want.empty()) want += "|";
      want += c.rest;
      EXPECT_EQ(Tokens(Repeat(c.unit, 1000) + c.tail, charset), want);
    }
  }
}

// Ordinary markup after an unterminated stretch is still read as markup
// where the stretch leaves it alone, and text before it is untouched.
TEST(TokenLinear, MarkupAroundStretch) {
  EXPECT_EQ(Tokens("<p>x" + Repeat("<![>", 600) + "<b>", 0x9000),
            "<p>|x|" + RepeatTokens("<|!|[|>", 600) + "|<b>");
  EXPECT_EQ(Tokens("<b>" + Repeat("<a x='>' ", 600), 0x9000),
            "<b>|" + RepeatTokens("<|a| |x|=|'|>|'| ", 600));
}

// An unterminated declaration whose text holds unterminated tags and a ">"
// only inside quotes: the declaration fails first, then every tag in it. All
// of it is text; closed by a ">" at the end, the first "<" that can take it
// in is one construct. Under every kind of decoding (in UTF-16 each ASCII
// character is a little-endian unit).
TEST(TokenLinear, DeclarationHoldingUnterminatedTags) {
  struct Case {
    const char *head, *unit, *tail;
    const char *closed;  // tokens with ">" after the tail, after the head's text
    const char *headText;  // tokens of the head when the declaration fails
  };
  const Case cases[] = {
      {"<!", "<a", "='>'", "{}", ""},
      {"<!", "<b", "='>'", "{}", ""},
      {"<!", "<p x", "='>'", "{}", ""},
      {"<!", "<p x ", "='>'", "{}", ""},
      {"<!", "<a", "=\"x>\"", "{}", ""},
      {"<!", "</a", "='>'", "{}", ""},
      {"<!DOCTYPE html><!", "<a", "='>'", "{}|{}", "{}|"},
      // Inside a bracket the last ">" does not end the declaration; the first
      // tag takes everything up to it.
      {"<![", "<a", "='>'", "<|!|[|<a>", ""},
      // A comment without "--" never ends; again the first tag does.
      {"<!--", "<a", "='>'", "<|!|-|-|<a>", ""},
  };
  struct Decoding {
    uint16_t charset, utf16Order;
  };
  const Decoding decodings[] = {{0x9000, 0}, {kCharsetUtf8, 0}, {kCharsetShiftJis, 0}, {kCharsetUnicode, 0xFE}};
  for (const Case &c : cases) {
    for (int n : {1, 40, 3000}) {
      const std::string doc = c.head + Repeat(c.unit, n) + c.tail;
      const std::string head = c.headText[0] ? std::string(c.head, std::strchr(c.head, '>') + 1) : "";
      std::string text;
      for (size_t i = head.size(); i < doc.size(); ++i) text += std::string(text.empty() ? "" : "|") + doc[i];
      for (const Decoding &d : decodings) {
        SCOPED_TRACE(doc.substr(0, 40) + " x" + std::to_string(n) + " in " + std::to_string(d.charset));
        auto encode = [&](const std::string &ascii) {
          if (!d.utf16Order) return ascii;
          std::string u;
          for (char ch : ascii) u += std::string{ch, '\0'};
          return u;
        };
        EXPECT_EQ(Tokens(encode(doc), d.charset, d.utf16Order), c.headText + text);
        EXPECT_EQ(Tokens(encode(doc + ">"), d.charset, d.utf16Order), c.closed);
      }
    }
  }
}

// Tags whose quoted values alternate between single and double quotes, each
// holding the other's quote and a ">": the scans from every other "<" are in
// step, those from the ones between are not, and none of them ever closes.
// All of it is text; with a ">" after an even number of units, the second
// tag takes it.
TEST(TokenLinear, AlternatingQuotesOutOfStep) {
  const std::string unit = "<a x='=\"x>\"";
  std::string unitText;
  for (char c : unit) unitText += std::string(unitText.empty() ? "" : "|") + c;
  for (uint16_t charset : {uint16_t(0x9000), uint16_t(kCharsetUtf8), uint16_t(kCharsetShiftJis)}) {
    for (int n : {2, 40, 2000}) {
      SCOPED_TRACE(std::to_string(n) + " in " + std::to_string(charset));
      const std::string doc = Repeat(unit, n) + "<a x='";
      EXPECT_EQ(Tokens(doc, charset), RepeatTokens(unitText, n) + "|<|a| |x|=|'");
      EXPECT_EQ(Tokens(doc + ">", charset), unitText + "|<a>");
    }
  }
}

// The answers of the look-ahead for text before a table tag at every "</p>"
// of `doc`, with the reader's state changed as a tag handler would: at each
// start or end tag of `changer`, the next of `states` (character set, modes).
struct ReaderState {
  uint16_t charset;
  uint32_t modes;
};

std::string AnswersAtParagraphEnds(const std::string &doc, uint8_t changer, const std::vector<ReaderState> &states,
                                   uint16_t utf16Order = 0) {
  ProcFixture f(doc);
  f.SetCharset(0x9000, utf16Order);
  char text[kScratchSize] = {};
  TokenRecord t{};
  std::string answers;
  size_t next = 0;
  for (int i = 0; i < 1000000; ++i) {
    NextToken(&t, text, kBufferLimit, f.proc);
    if (f.proc->inputFlags) break;
    if ((t.flags & (kTokStart | kTokEnd)) && t.tag == changer && next < states.size()) {
      f.proc->save.charset = states[next].charset;
      f.proc->save.modeFlags = states[next++].modes;
    }
    if (t.flags == kTokEnd && t.tag == kTagP) answers += char('0' + HasTextBeforeTableTag(f.proc));
  }
  return answers;
}

// A tag that changes the state between two questions: the second answer is
// read under the new state wherever the stretch reads differently in it; in a
// stretch that every state reads alike, the first answer serves every later
// question.
TEST(TokenLinear, LookAheadAcrossTagsThatChangeTheState) {
  // After <xmp>, "<!--" is a token of its own and " x -->" visible text.
  EXPECT_EQ(AnswersAtParagraphEnds("<td></p><xmp></p><!-- x --></td>", kTagXmp, {{0x9000, kModeXmp}}), "01");
  EXPECT_EQ(AnswersAtParagraphEnds("<td></p><xmp></p><!-- x --></td>", kTagXmp, {{0x9000, 0}}), "00");
  std::string utf16;
  for (char c : std::string("<td></p><xmp></p><!-- x --></td>")) utf16 += std::string{c, '\0'};
  EXPECT_EQ(AnswersAtParagraphEnds(utf16, kTagXmp, {{0x9000, kModeXmp}}, 0xFE), "01");
  // Changed and changed back: the second question comes from within what the
  // first look-ahead read as one comment.
  EXPECT_EQ(AnswersAtParagraphEnds("<td></p><xmp><!-- </xmp></p><td> --> x", kTagXmp, {{0x9000, kModeXmp}, {0x9000, 0}}),
            "10");
  // After the switch to Shift_JIS, 0x82 takes the quote after it: the tag runs
  // to the end of the input, and its "<" is text.
  EXPECT_EQ(AnswersAtParagraphEnds("<td></p><meta></p><a x=\"\x82\"></td>", kTagMeta, {{kCharsetShiftJis, 0}}),
            "01");
  EXPECT_EQ(AnswersAtParagraphEnds("<td></p><meta></p><a x=\"\x82\"></td>", kTagMeta, {{0x9000, 0}}), "00");
  // Plain ASCII reads alike in every state, whatever the tags switch to.
  std::vector<ReaderState> flips;
  for (int i = 0; i < 3000; ++i)
    flips.push_back(i % 2 ? ReaderState{0x9000, 0} : ReaderState{kCharsetShiftJis, kModeTitle});
  EXPECT_EQ(AnswersAtParagraphEnds("<td>" + Repeat("</p><meta>", 3000) + "</td>", kTagMeta, flips),
            std::string(3000, '0'));
  EXPECT_EQ(AnswersAtParagraphEnds("<td>" + Repeat("</p><meta>", 3000) + "x</td>", kTagMeta, flips),
            std::string(3000, '1'));
}

// The answers at every "</p>" with the reader's state changed as the tag
// handlers would (xmp and its end switch the literal modes, each meta
// switches between ASCII and Shift_JIS), and, with `fresh`, every question
// answered by a look-ahead of its own: the remembered answers must be
// those.
std::string AnswersWithStateTags(const std::string &doc, bool fresh) {
  ProcFixture f(doc);
  f.SetCharset(0x9000);
  char text[kScratchSize] = {};
  TokenRecord t{};
  std::string answers;
  for (int i = 0; i < 1000000; ++i) {
    NextToken(&t, text, kBufferLimit, f.proc);
    if (f.proc->inputFlags) break;
    if ((t.flags & (kTokStart | kTokEnd)) && t.tag == kTagXmp)
      f.proc->save.modeFlags = (t.flags & kTokEnd) ? 0u : uint32_t(kModeXmp);
    if ((t.flags & kTokStart) && t.tag == kTagMeta)
      f.proc->save.charset = f.proc->save.charset == 0x9000 ? kCharsetShiftJis : 0x9000;
    if (t.flags == kTokEnd && t.tag == kTagP) {
      if (fresh) f.proc->scanMemo.lookValid = 0;
      answers += char('0' + HasTextBeforeTableTag(f.proc));
    }
  }
  return answers;
}

// Past where a stretch may read differently (a "<!--" after a tag that may
// change the literal modes, a non-ASCII byte after a meta), the answer is
// kept for the positions at which the look-ahead started a token: a reader
// in the same state there reads the same tokens on, and elsewhere it asks
// afresh. Every document of the form
//   <td></p> BEFORE <!-- INSIDE --> AFTER
// with INSIDE up to three pieces: the reader may read the comment as the
// look-ahead did or, switched to xmp or Shift_JIS, otherwise, switch back
// within it and ask there.
TEST(TokenLinear, RememberedAnswersAreThoseOfAFreshLookAhead) {
  const char *before[] = {"", "<xmp>", "<meta>", "</p><xmp>"};
  const char *inside[] = {"</xmp>", "</p>", " x", "<td>", "\x82\">", "<meta>", "<a b=\""};
  const char *after[] = {"", "x", "<td>", "</p>x"};
  std::vector<std::string> insides = {""};
  for (size_t from = 0, n = 0; n < 3; ++n) {
    const size_t to = insides.size();
    for (size_t i = from; i < to; ++i)
      for (const char *piece : inside) insides.push_back(insides[i] + piece);
    from = to;
  }
  int differing = 0;
  for (const char *b : before) {
    for (const std::string &in : insides) {
      for (const char *a : after) {
        const std::string doc = std::string("<td></p>") + b + "<!--" + in + "-->" + a;
        const std::string answers = AnswersWithStateTags(doc, false);
        EXPECT_EQ(answers, AnswersWithStateTags(doc, true)) << doc;
        differing += answers.find('0') != std::string::npos && answers.find('1') != std::string::npos;
      }
    }
  }
  EXPECT_GT(differing, 100);  // documents whose questions do not all have one answer
}

// The shapes that once took a look-ahead to the end of the input at every
// paragraph end: the remembered answer serves them all, as a fresh one
// would answer.
TEST(TokenLinear, LookAheadPastCommentsAfterModeTagsAndBytesAfterMetas) {
  for (const char *unit : {"</p><xmp><!---->", "</p><title><!-- x -->", "</p><meta><a b=\"\xE9\">",
                           "</p><meta><!--\xE9-->"}) {
    for (const char *end : {"</td>", "x</td>"}) {
      // No tag changes the state here: the mode tags only make the stretches
      // that may read differently.
      const std::string doc = "<td>" + Repeat(unit, 2000) + end;
      EXPECT_EQ(AnswersAtParagraphEnds(doc, kTagXmp, {}), std::string(2000, end[0] == 'x' ? '1' : '0'))
          << unit << end;
    }
  }
}

// Names that repeat within one tag, more distinct ones than are remembered
// and in other letter cases, keep their own ids in the entries.
TEST(TokenLinear, RepeatedAttributeNames) {
  ProcFixture f("<p align=l width=1 ALIGN=r height=2 x=1 y=2 z=3 width=3 Align=c x=4 height=5>");
  f.SetCharset(0x9000);
  char text[kScratchSize] = {};
  TokenRecord t{};
  NextToken(&t, text, kBufferLimit, f.proc);
  ASSERT_EQ(t.flags, kTokStart);
  const std::vector<uint16_t> want = {kAttrAlign, kAttrWidth,  kAttrAlign, kAttrHeight,
                                      kAttrWidth, kAttrAlign, kAttrHeight};
  ASSERT_EQ(f.proc->attributeCount, want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(f.proc->attributes[i].id, want[i]) << i;
  char value[16];
  ASSERT_EQ(GetAttribute(kAttrHeight, value, sizeof value, f.proc), 1);
  EXPECT_STREQ(value, "2");
}

}  // namespace
}  // namespace hf
