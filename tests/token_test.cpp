// The token reader: tokens of small inputs (tags, text, skipped markup, the
// literal modes, recovery of unterminated markup), attribute entries and
// values, the tag text buffer, characters that end names in multi-byte sets,
// and the look-ahead for text before a table tag.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/arrays.h"
#include "input/decode.h"
#include "input/stream.h"
#include "lexer/chars.h"
#include "lexer/token.h"
#include "lexer/vocab.h"
#include "mem_stream.h"

namespace hf {
namespace {

using test::ProcFixture;

// One token as text: a character as itself ("\xNN" below 0x20 or above
// 0x7E), a resolved reference as "&{hex}", an unresolved "&" as "&", tags as
// "<name>" and "</name>" ("?" for id 0), skipped markup as "{}", the literal
// "<!--" as "{!--}".
std::string Describe(uint16_t c, const TokenRecord &t) {
  char buf[32];
  if (t.flags == kTokChar || t.flags == (kTokChar | kTokRef)) {
    if (t.flags != kTokChar) return "&";
    if (c >= 0x20 && c < 0x7F) return std::string(1, char(c));
    std::snprintf(buf, sizeof buf, "\\x%X", c);
    return buf;
  }
  if (t.flags == kTokRef) {
    std::snprintf(buf, sizeof buf, "&{%X}", c);
    return buf;
  }
  const std::string name = t.tag ? TagName(t.tag) : "?";
  if (t.flags == kTokStart) return "<" + name + ">";
  if (t.flags == kTokEnd) return "</" + name + ">";
  if (t.flags == 0) return t.tag == kTagBang ? "{!--}" : "{}";
  return "[bad flags]";
}

std::string Tokens(Proc *proc, uint16_t size = kBufferLimit) {
  std::string out;
  char text[kScratchSize] = {};
  TokenRecord t{};
  for (int i = 0; i < 100000; ++i) {
    const uint16_t c = NextToken(&t, text, size, proc);
    if (proc->inputFlags) break;
    if (!out.empty()) out += "|";
    out += Describe(c, t);
  }
  return out;
}

std::string Tokens(const std::string &doc, uint32_t modes = 0, uint16_t charset = 0x9000) {
  ProcFixture f(doc);
  f.SetCharset(charset);
  f.proc->save.modeFlags = modes;
  return Tokens(f.proc);
}

TEST(Token, TextTagsAndSkippedMarkup) {
  struct Case {
    const char *doc;
    const char *tokens;
  };
  const Case cases[] = {
      {"a < b", "a| |<| |b"},
      {"a <1", "a| |<|1"},
      {"<<p>>", "<|<p>|>"},
      {"<P ALIGN=center>x</P>", "<p>|x|</p>"},
      {"</>", "</?>"},
      {"<br/>", "<br>"},
      {"<br />", "<br>"},
      {"<blink>", "<?>"},
      {"</p junk='>'>x", "</p>|x"},
      {"<!-- x -- y -->z", "{}|z"},
      {"<!-->-->z", "{}|z"},  // not closed by its own ">"
      {"<!---->z", "{}|z"},
      {"<!DOCTYPE html PUBLIC \"-//W3C//x>\" 'y>'>z", "{}|z"},
      {"<!DOCTYPE x [ <!ENTITY a \"b\"> ]>z", "{}|z"},
      {"<![CDATA[ a ] > b ]]>z", "{}|z"},
      {"<!x\">\">z", "{}|\"|>|z"},  // a quote after no blank or "=" protects nothing
      {"<?xml version='1.0'?>z", "{}|z"},
      {"&lt;p&gt;", "&{3C}|p|&{3E}"},
      {"&amp; &x", "&| |&|x"},
      // Unterminated at the end of the input: the "<" is a character and the
      // rest is read again as text.
      {"<p clas", "<|p| |c|l|a|s"},
      {"x</b", "x|<|/|b"},
      {"<!-- a", "<|!|-|-| |a"},
      {"<!DOCTYPE [ >", "<|!|D|O|C|T|Y|P|E| |[| |>"},
      {"<?pi", "<|?|p|i"},
      {"<", "<"},
      {"<a x=\"<b>", "<|a| |x|=|\"|<b>"},
      {"<a<a<a", "<|a|<|a|<|a"},
      {"<!--<!--", "<|!|-|-|<|!|-|-"},
      {"<a x='>'", "<|a| |x|=|'|>|'"},
  };
  for (const Case &c : cases) EXPECT_EQ(Tokens(c.doc), c.tokens) << c.doc;
}

TEST(Token, RecoveryMakesAPureCharacterToken) {
  ProcFixture f("<p align=x");
  f.SetCharset(0x9000);
  char text[kScratchSize] = {};
  TokenRecord t{};
  EXPECT_EQ(NextToken(&t, text, kBufferLimit, f.proc), '<');
  EXPECT_EQ(t.flags, kTokChar);
  EXPECT_EQ(t.tag, 0);
  EXPECT_EQ(t.level, -1);
  EXPECT_EQ(f.proc->inputFlags, 0);
  EXPECT_EQ(f.proc->attributeCount, 0);
  EXPECT_STREQ(text, "<");
  EXPECT_EQ(Tell(f.stream), 1u);
}

TEST(Token, EndOfInputLeavesTheTokenAlone) {
  ProcFixture f("");
  f.SetCharset(0x9000);
  char text[kScratchSize] = "<b>";
  TokenRecord t{kTagB, kTokStart, 3, 4, 0};
  EXPECT_EQ(NextToken(&t, text, kBufferLimit, f.proc), 0xFFFF);
  EXPECT_EQ(f.proc->inputFlags, kInputEnd);
  EXPECT_EQ(t.tag, kTagB);
  EXPECT_EQ(t.level, 3);
  EXPECT_STREQ(text, "");  // cleared all the same
}

TEST(Token, LiteralModesKeepTheCommentBodyAsText) {
  for (uint32_t mode : {kModeXmp, kModeListing, kModePlaintext, kModeTitle})
    EXPECT_EQ(Tokens("<!-- x -->", mode), "{!--}| |x| |-|-|>") << mode;
  EXPECT_EQ(Tokens("<!-- x -->", kModePre), "{}");
  ProcFixture f("<!--");
  f.SetCharset(0x9000);
  f.proc->save.modeFlags = kModeXmp;
  char text[kScratchSize] = {};
  TokenRecord t{};
  NextToken(&t, text, kBufferLimit, f.proc);
  EXPECT_EQ(t.tag, kTagBang);
  EXPECT_STREQ(text, "<!--");
  EXPECT_EQ(f.proc->inputFlags, 0);
}

TEST(Token, TagTextBuffer) {
  ProcFixture f("<a href = 'x\r\ny' b>&amp;<p title=\"a&lt;b\">");
  f.SetCharset(0x9000);
  char text[kScratchSize] = {};
  TokenRecord t{};
  NextToken(&t, text, kBufferLimit, f.proc);
  EXPECT_STREQ(text, "<a href = 'xy' b>");  // line breaks in quotes are left out
  NextToken(&t, text, kBufferLimit, f.proc);
  EXPECT_STREQ(text, "&amp;");
  NextToken(&t, text, kBufferLimit, f.proc);
  EXPECT_STREQ(text, "<p title=\"a&lt;b\">");  // references kept as written
}

TEST(Token, TagTextBeyondTheSizeIsDropped) {
  ProcFixture f("<p align=right title=abcdef>x");
  f.SetCharset(0x9000);
  char text[16];
  std::memset(text, 0x55, sizeof text);
  text[0] = 0;
  TokenRecord t{};
  NextToken(&t, text, 10, f.proc);
  EXPECT_EQ(t.flags, kTokStart);
  EXPECT_EQ(std::string(text, 11), std::string("<p align=r\0", 11));  // NUL just after the size
  EXPECT_EQ(f.proc->attributeCount, 2);  // the construct is still read to its end
  char value[16];
  EXPECT_EQ(GetAttribute(kAttrTitle, value, sizeof value, f.proc), 1);
  EXPECT_STREQ(value, "abcdef");
  EXPECT_EQ(NextToken(&t, text, 10, f.proc), 'x');
  EXPECT_STREQ(text, "");  // cleared before the next token
}

// A tag that just fits keeps all its text; one character less and its ">"
// is dropped, while the tag is read to its end all the same.
TEST(Token, TagTextAtTheSize) {
  struct Case {
    uint16_t size;
    const char *text;
  };
  const Case cases[] = {{12, "<p align=x>"}, {11, "<p align=x>"}, {10, "<p align=x"}, {2, "<p"}};
  for (const Case &c : cases) {
    ProcFixture f("<p align=x>y");
    f.SetCharset(0x9000);
    char text[kScratchSize] = {};
    TokenRecord t{};
    NextToken(&t, text, c.size, f.proc);
    EXPECT_EQ(t.flags, kTokStart) << c.size;
    EXPECT_STREQ(text, c.text) << c.size;
    EXPECT_EQ(f.proc->attributeCount, 1) << c.size;
    EXPECT_EQ(Tell(f.stream), 11u) << c.size;
  }
}

// The tag text is the tag as written, and a value read again the value,
// whatever their lengths.
TEST(Token, TagTextAndValuesOfEveryLength) {
  for (size_t length = 4; length <= 100; ++length) {
    const std::string tag = length < 12 ? "<b" + std::string(length - 3, 'b') + ">"
                                         : "<p title=\"" + std::string(length - 12, 't') + "\">";
    ASSERT_EQ(tag.size(), length);
    ProcFixture f(tag + "x");
    f.SetCharset(0x9000);
    char text[kScratchSize] = {};
    TokenRecord t{};
    EXPECT_EQ(NextToken(&t, text, kBufferLimit, f.proc), '<');
    EXPECT_EQ(std::string(text), tag);
    if (length >= 12) {
      char value[kScratchSize];
      EXPECT_EQ(GetAttribute(kAttrTitle, value, sizeof value, f.proc), 1);
      EXPECT_EQ(std::string(value), std::string(length - 12, 't'));
    }
    EXPECT_EQ(NextToken(&t, text, kBufferLimit, f.proc), 'x') << length;
    EXPECT_STREQ(text, "") << length;
  }
}

TEST(Token, LongTagsKeepTheirStructurePastTheBuffer) {
  // Past the buffer the reader still knows quoted values and attribute names.
  const std::string doc = "<img src=\"" + std::string(3000, 'q') + "\" alt=\"a > b\" width=12>z";
  ProcFixture f(doc);
  f.SetCharset(0x9000);
  EXPECT_EQ(Tokens(f.proc), "<img>|z");
  ProcFixture g(doc);
  g.SetCharset(0x9000);
  char text[kScratchSize];
  TokenRecord t{};
  NextToken(&t, text, kBufferLimit, g.proc);
  char value[32];
  EXPECT_EQ(GetAttribute(kAttrAlt, value, sizeof value, g.proc), 1);
  EXPECT_STREQ(value, "a > b");
  EXPECT_EQ(GetAttribute(kAttrWidth, value, sizeof value, g.proc), 1);
  EXPECT_STREQ(value, "12");
}

struct Attr {
  uint16_t id;
  const char *value;  // nullptr: present without a value
};

// Reads the first token of `doc` and checks each attribute.
void ExpectAttributes(const std::string &doc, std::initializer_list<Attr> attrs, uint16_t count,
                      uint16_t raw = 0, uint16_t size = kBufferLimit) {
  ProcFixture f(doc);
  f.SetCharset(0x9000);
  char text[kScratchSize];
  TokenRecord t{};
  NextToken(&t, text, kBufferLimit, f.proc);
  EXPECT_EQ(f.proc->attributeCount, count) << doc;
  const uint32_t pos = Tell(f.stream);
  for (const Attr &a : attrs) {
    char value[kScratchSize];
    f.proc->rawAttributeId = raw;
    const uint16_t found = GetAttribute(a.id, value, size, f.proc);
    f.proc->rawAttributeId = 0;
    EXPECT_EQ(HasAttribute(a.id, f.proc), 1) << doc << " " << a.id;
    EXPECT_EQ(found, a.value ? 1 : 0) << doc << " " << a.id;
    EXPECT_STREQ(value, a.value ? a.value : "") << doc;
    EXPECT_EQ(Tell(f.stream), pos);
  }
}

TEST(Token, AttributeValues) {
  ExpectAttributes("<P ALIGN=center>", {{kAttrAlign, "center"}}, 1);
  ExpectAttributes("<a href='x?a=1&amp;b=2'>", {{kAttrHref, "x?a=1&amp;b=2"}}, 1, kAttrHref);
  ExpectAttributes("<a href='x?a=1&amp;b=2'>", {{kAttrHref, "x?a=1&b=2"}}, 1);
  ExpectAttributes("<a href=x?a=1&amp;b=2>", {{kAttrHref, "x?a=1&b=2"}}, 1, kAttrHref);
  ExpectAttributes("<ul dingbat=\"&bull;\">", {{kAttrDingbat, "&bull;"}}, 1, kAttrDingbat);
  ExpectAttributes("<td nowrap>", {{kAttrNowrap, nullptr}}, 1);
  ExpectAttributes("<td width=12345>", {{kAttrWidth, "123"}}, 1, 0, 4);
  ExpectAttributes("<img alt=\"&vepsilon; &#x2014; &lt;\">", {{kAttrAlt, "&vepsilon; \x14 <"}}, 1);
  ExpectAttributes("<img alt=\"one\r\ntwo\nthree\">", {{kAttrAlt, "onetwothree"}}, 1);
  ExpectAttributes("<img alt=a\"b\" title = 'c d' src=\"\">",
                   {{kAttrAlt, "a\"b\""}, {kAttrTitle, "c d"}, {kAttrSrc, ""}}, 3);
  ExpectAttributes("<p unknown=1 align=left align=right>", {{kAttrAlign, "left"}}, 2);  // both recorded
  ExpectAttributes("<p \"align\"=x id>", {{kAttrAlign, nullptr}, {kAttrId, nullptr}}, 2);
}

// Values read again while the stream still holds what follows the tag, in
// one buffer with it: the same values, the stream and flags left alone.
TEST(Token, AttributeValuesReadAgainBesideTheTag) {
  struct Case {
    const char *tag;
    uint16_t id;
    uint16_t raw;  // RawAttributeId while reading
    uint16_t size;
    const char *value;
  };
  const Case cases[] = {
      {"<p align=\"center\">", kAttrAlign, 0, 16, "center"},
      {"<p align='left' >", kAttrAlign, 0, 16, "left"},
      {"<p title=right align=x>", kAttrTitle, 0, 16, "right"},
      {"<p align=right>", kAttrAlign, 0, 16, "right"},
      {"<a href=\"a?b=1&amp;c=2\">", kAttrHref, kAttrHref, 32, "a?b=1&amp;c=2"},
      {"<a href=\"a?b=1&amp;c=2\">", kAttrHref, 0, 32, "a?b=1&c=2"},
      {"<a href=a?b=1&amp;c=2>", kAttrHref, kAttrHref, 32, "a?b=1&c=2"},  // unquoted: always resolved
      {"<td width=\"12345\">", kAttrWidth, 0, 4, "123"},
      {"<td width=12345>", kAttrWidth, 0, 4, "123"},
      {"<td width=12345>", kAttrWidth, 0, 1, ""},
      {"<img alt=\"\">", kAttrAlt, 0, 16, ""},
      {"<img alt=>", kAttrAlt, 0, 16, ""},
      {"<img alt=\"a\r\nb\">", kAttrAlt, 0, 16, "ab"},
      {"<img alt='caf\xE9'>", kAttrAlt, 0, 16, "caf\xE9"},
      {"<img alt=caf\xE9>", kAttrAlt, 0, 16, "caf\xE9"},
  };
  for (const Case &c : cases) {
    for (const uint16_t flags : {uint16_t(0), uint16_t(kInputStop)}) {
      ProcFixture f(std::string(c.tag) + "text");
      f.SetCharset(0x9000);
      char text[kScratchSize];
      TokenRecord t{};
      NextToken(&t, text, kBufferLimit, f.proc);
      const uint32_t pos = Tell(f.stream);
      EXPECT_EQ(pos, std::strlen(c.tag)) << c.tag;
      f.proc->inputFlags = flags;
      f.proc->rawAttributeId = c.raw;
      char value[64];
      std::memset(value, 'z', sizeof value);
      EXPECT_EQ(GetAttribute(c.id, value, c.size, f.proc), 1) << c.tag;
      EXPECT_STREQ(value, c.value) << c.tag << " size " << c.size;
      EXPECT_EQ(Tell(f.stream), pos) << c.tag;
      EXPECT_EQ(f.proc->inputFlags, flags) << c.tag;
      f.proc->inputFlags = 0;
      f.proc->rawAttributeId = 0;
      EXPECT_EQ(NextToken(&t, text, kBufferLimit, f.proc), 't') << c.tag;
    }
  }
}

TEST(Token, SeventeenthAttributeIsNotRecorded) {
  std::string doc = "<p";
  for (int i = 0; i < 16; ++i) doc += " id=" + std::to_string(i);
  doc += " align=right>x";
  ProcFixture f(doc);
  f.SetCharset(0x9000);
  EXPECT_EQ(Tokens(f.proc, kBufferLimit).substr(0, 3), "<p>");
  EXPECT_EQ(f.proc->attributeCount, 16);
  ExpectAttributes(doc, {{kAttrId, "0"}}, 16);
  ProcFixture g(doc);
  g.SetCharset(0x9000);
  char text[kScratchSize], value[16];
  TokenRecord t{};
  NextToken(&t, text, kBufferLimit, g.proc);
  EXPECT_EQ(GetAttribute(kAttrAlign, value, sizeof value, g.proc), 0);
  EXPECT_EQ(HasAttribute(kAttrAlign, g.proc), 0);
}

// The tag reader takes runs of ASCII straight from the stream buffer and
// everything else character by character: wherever the buffer ends (the
// host handing over 1, 2, ... bytes a read), the tokens, the tag text and
// the values are the same.
TEST(Token, TagsReadTheSameWhereverTheBufferEnds) {
  struct Case {
    std::string doc;
    uint16_t charset;
    std::string tokens;
    std::string text;  // of the first token
    std::initializer_list<Attr> attrs;
  };
  const Case cases[] = {
      // Empty names, quotes and "=" where a name would start, a value with
      // "=" in it, a name that starts with a quote, a "/" after a name.
      {"<P \"align\"=x ID zz=b=c title= 'it''s' nowrap/ WIDTH =40%><br />", 0x9000, "<p>|<br>",
       "<P \"align\"=x ID zz=b=c title= 'it''s' nowrap/ WIDTH =40%>",
       {{kAttrAlign, nullptr}, {kAttrId, nullptr}, {kAttrTitle, "it"}, {kAttrWidth, "40%"}}},
      {"</TD Class=x>y", 0x9000, "</td>|y", "</TD Class=x>", {{kAttrClass, "x"}}},
      {"<TD Class = \"a&amp;b\r\nc\" VALIGN='top'  nowrap\tWIDTH=40%>x</td >", 0x9000, "<td>|x|</td>",
       "<TD Class = \"a&amp;bc\" VALIGN='top'  nowrap\tWIDTH=40%>",
       {{kAttrClass, "a&bc"}, {kAttrValign, "top"}, {kAttrNowrap, nullptr}, {kAttrWidth, "40%"}}},
      // References in quoted and unquoted values stay in the tag text as
      // written, but for the ";" after a name of seven characters, which is
      // taken and not written; a name that is no reference's leaves its "&"
      // and its ";" as they stand.
      {"<p class='&#65;&#000065;x' title=a&lt;b&gt id=\"q&zz;&abcdefg;&amp\">", 0x9000, "<p>",
       "<p class='&#65;&#000065x' title=a&lt;b&gt id=\"q&zz;&abcdefg;&amp\">",
       {{kAttrClass, "AAx"}, {kAttrTitle, "a<b>"}, {kAttrId, "q&zz;&abcdefg;&"}}},
      // Characters of two and three bytes in values and after a name go in
      // as their low eight bits.
      {"<img alt=\"\xC3\xA9\xE2\x80\x94x\" title=\xC3\xA9 src=a\xC3\xA9" "b>", 0x3027, "<img>",
       "<img alt=\"\xE9\x14x\" title=\xE9 src=a\xE9" "b>",
       {{kAttrAlt, "\xE9\x14x"}, {kAttrTitle, "\xE9"}, {kAttrSrc, "a\xE9" "b"}}},
      {"<Blockquote\xC3\xA9 CellPadding=3>", 0x3027, "<blockquote>", "<Blockquote\xE9 CellPadding=3>",
       {{kAttrCellpadding, "3"}}},
      // Long values: their stops lie past the first sixteen bytes.
      {"<a href=\"http://example.com/a/b/c?x=1&amp;y=2\r\nz/\xC3\xA9long-tail-of-the-path\" "
       "title='a rather long title with \"quotes\" &lt; in it'>",
       0x3027, "<a>",
       "<a href=\"http://example.com/a/b/c?x=1&amp;y=2z/\xE9long-tail-of-the-path\" "
       "title='a rather long title with \"quotes\" &lt; in it'>",
       {{kAttrHref, "http://example.com/a/b/c?x=1&y=2z/\xE9long-tail-of-the-path"},
        {kAttrTitle, "a rather long title with \"quotes\" < in it"}}},
  };
  for (const Case &c : cases) {
    for (uint32_t chunk = 1; chunk <= c.doc.size() + 1; ++chunk) {
      {
        ProcFixture f(c.doc, VW_FILETYPE_HTML, chunk);
        f.SetCharset(c.charset);
        EXPECT_EQ(Tokens(f.proc), c.tokens) << c.doc << " chunk " << chunk;
      }
      ProcFixture f(c.doc, VW_FILETYPE_HTML, chunk);
      f.SetCharset(c.charset);
      char text[kScratchSize] = {};
      TokenRecord t{};
      NextToken(&t, text, kBufferLimit, f.proc);
      EXPECT_EQ(std::string(text), c.text) << c.doc << " chunk " << chunk;
      EXPECT_EQ(f.proc->attributeCount, c.attrs.size()) << c.doc << " chunk " << chunk;
      for (const Attr &a : c.attrs) {
        char value[kScratchSize];
        EXPECT_EQ(GetAttribute(a.id, value, sizeof value, f.proc), a.value ? 1 : 0)
            << c.doc << " " << a.id;
        EXPECT_EQ(std::string(value), a.value ? a.value : "") << c.doc << " chunk " << chunk;
      }
    }
  }
}

// Tags that end just before the end of the stream buffer, or run past it,
// with names that lie within 16 bytes of it: read as anywhere else.
TEST(Token, TagsAtTheEndOfTheStreamBuffer) {
  const std::string tag = "<P Align=x TITLE='y z'>";
  for (size_t before = kStreamBufferSize - tag.size() - 8; before < kStreamBufferSize; ++before) {
    const std::string doc = std::string(before, 'a') + tag + "b";
    ProcFixture f(doc);
    f.SetCharset(0x9000);
    char text[kScratchSize] = {};
    TokenRecord t{};
    for (size_t i = 0; i < before; ++i) ASSERT_EQ(NextToken(&t, text, kBufferLimit, f.proc), 'a');
    EXPECT_EQ(NextToken(&t, text, kBufferLimit, f.proc), '<') << before;
    EXPECT_EQ(t.flags, kTokStart) << before;
    EXPECT_EQ(t.tag, kTagP) << before;
    EXPECT_EQ(std::string(text), tag) << before;
    EXPECT_EQ(f.proc->attributeCount, 2) << before;
    char value[16];
    EXPECT_EQ(GetAttribute(kAttrAlign, value, sizeof value, f.proc), 1);
    EXPECT_STREQ(value, "x") << before;
    EXPECT_EQ(GetAttribute(kAttrTitle, value, sizeof value, f.proc), 1);
    EXPECT_STREQ(value, "y z") << before;
    EXPECT_EQ(NextToken(&t, text, kBufferLimit, f.proc), 'b') << before;
  }
}

// The run of a quoted value ends where the class table says, whatever byte
// ends it and wherever it stands from the start of the run.
TEST(Token, QuotedValueRunsEndAtTheirStops) {
  for (const uint8_t quote : {uint8_t('"'), uint8_t('\'')}) {
    const uint16_t stops = quote == '"' ? kClsDoubleRunStop : kClsSingleRunStop;
    for (int byte = 0; byte < 256; ++byte) {
      for (size_t at = 0; at < 40; ++at) {
        uint8_t run[40];
        std::memset(run, 'a', sizeof run);
        run[at] = uint8_t(byte);
        for (size_t len : {at, at + 1, sizeof run}) {
          if (len > sizeof run) continue;
          EXPECT_EQ(ScanQuotedRun(run, run + len, quote), ScanRun(run, run + len, stops))
              << "quote " << quote << " byte " << byte << " at " << at << " len " << len;
        }
      }
    }
  }
}

TEST(Token, AttributeValuesReadWhileAStopIsRequested) {
  ProcFixture f("<p align=center>");
  f.SetCharset(0x9000);
  char text[kScratchSize], value[16];
  TokenRecord t{};
  NextToken(&t, text, kBufferLimit, f.proc);
  f.proc->inputFlags = kInputStop;  // a handler's paragraph break asked for a stop
  EXPECT_EQ(GetAttribute(kAttrAlign, value, sizeof value, f.proc), 1);
  EXPECT_STREQ(value, "center");
  EXPECT_EQ(f.proc->inputFlags, kInputStop);
  EXPECT_EQ(GetAttribute(kAttrAlign, value, 0, f.proc), 0);  // no room at all: nothing written
}

TEST(Token, MultiByteCharacterEndingANameIsKept) {
  // The character after a tag name or a reference is read again whole.
  EXPECT_EQ(Tokens("&copy\xC3\xA9<b\xE2\x80\x94>", 0, 0x3027), "&{A9}|\\xE9|<b>");
  EXPECT_EQ(Tokens("&amp\x82\xA0x", 0, 0x2005), "&|\\x82A0|x");
  EXPECT_EQ(Tokens("<br\x82\xA0>", 0, 0x2005), "<br>");
}

TEST(Token, Utf16Input) {
  ProcFixture f(std::string("<\0b\0>\0&\0l\0t\0;\0", 14));
  f.SetCharset(0x1000, 0xFE);
  EXPECT_EQ(Tokens(f.proc), "<b>|&{3C}");
  ProcFixture g(std::string("\0<\0p\0 \0c", 9));  // unterminated, and half a unit at the end
  g.SetCharset(0x1000, 0xFF);
  EXPECT_EQ(Tokens(g.proc), "<|p| |c");
}

TEST(Token, PathologicalInputsKeepTheirTokens) {
  // The same tokens as a reading without any remembered failure gives: each
  // case built so that later scans start inside a failed one.
  struct Case {
    std::string doc;
    std::string tokens;
  };
  const Case cases[] = {
      {"<a x=\"<b y='>' \" z=\"<i>", "<|a| |x|=|\"|<b>"},  // the b tag ends at the last ">"
      {"<!-- <b> -- <i", "<|!|-|-| |<b>| |-|-| |<|i"},
      {"<!x [<!y [>", "<|!|x| |[|<|!|y| |[|>"},
      {"<a b='<c d=\"<e>", "<|a| |b|=|'|<|c| |d|=|\"|<?>"},
      {"<x \"<y \"<z>", "<?>"},
      {"<x '<y '<z>", "<?>"},
  };
  for (const Case &c : cases) EXPECT_EQ(Tokens(c.doc), c.tokens) << c.doc;
}

TEST(Token, LongPathologicalRunsAreReadToTheirEnd) {
  for (const std::string unit : {"<a", "<!--", "</", "<!x[", "<a x=\"", "<?"}) {
    std::string doc;
    while (doc.size() < 20000) doc += unit;
    ProcFixture f(doc);
    f.SetCharset(0x9000);
    std::string expected;
    for (char c : doc) expected += std::string(expected.empty() ? "" : "|") + c;
    EXPECT_EQ(Tokens(f.proc), expected) << unit;
  }
}

TEST(Token, TextBeforeTableTag) {
  struct Case {
    const char *ahead;
    uint16_t answer;
  };
  const Case cases[] = {
      {"  <b> x", 1},      {" <!-- c --> </td>", 0}, {"<p></p><tr>", 0},
      {"\r\n\t", 0},       {"&nbsp;", 1},             {"<img src=x></table>", 0},
      {"&#32;<td>", 0},    {"\x1B$B", 1},
  };
  for (const Case &c : cases) {
    ProcFixture f(std::string("<p align=left>") + c.ahead);
    f.SetCharset(0x9000);
    char text[kScratchSize];
    TokenRecord t{};
    NextToken(&t, text, kBufferLimit, f.proc);
    const uint32_t pos = Tell(f.stream);
    EXPECT_EQ(HasTextBeforeTableTag(f.proc), c.answer) << c.ahead;
    EXPECT_EQ(Tell(f.stream), pos);
    EXPECT_EQ(f.proc->inputFlags, 0);  // an end met ahead is not the reader's end
    char value[16];
    EXPECT_EQ(GetAttribute(kAttrAlign, value, sizeof value, f.proc), 1);  // the tag's entries stay
    EXPECT_STREQ(value, "left");
  }
}

// A section start forgets all the reader learnt of the document: failed
// scans, the look-ahead's answer and the token starts it marked.
TEST(Token, SectionStartEmptiesTheScanMemory) {
  ProcFixture f("<p align=left> <b>x</b> <td> <a x=\"y");
  f.SetCharset(0x9000);
  char text[kScratchSize];
  TokenRecord t{};
  NextToken(&t, text, kBufferLimit, f.proc);
  EXPECT_EQ(HasTextBeforeTableTag(f.proc), 1);
  while (!f.proc->inputFlags) NextToken(&t, text, kBufferLimit, f.proc);  // the last tag fails its scan
  const ScanMemo &m = f.proc->scanMemo;
  EXPECT_NE(m.count, 0);
  EXPECT_NE(m.lookValid, 0);
  EXPECT_NE(m.lookStartWords, 0u);
  f.proc->inputFlags = 0;
  VwStreamSection(f.stream, f.proc);
  static const ScanMemo kEmpty{};
  EXPECT_EQ(std::memcmp(&m.lookStarts, &kEmpty.lookStarts, sizeof m.lookStarts), 0);
  EXPECT_EQ(m.count, 0);
  EXPECT_EQ(m.lookValid, 0);
  EXPECT_EQ(m.lookStartWords, 0u);
  EXPECT_EQ(m.stream, nullptr);
}

TEST(Token, TextBeforeTableTagAcrossAStretchOfTags) {
  // Asked at every end tag of a long run, the answer stays that of the run.
  std::string doc = "<td>";
  for (int i = 0; i < 200; ++i) doc += "<p></p>";
  doc += "x</td>";
  ProcFixture f(doc);
  f.SetCharset(0x9000);
  char text[kScratchSize];
  TokenRecord t{};
  int asked = 0;
  while (true) {
    const uint16_t c = NextToken(&t, text, kBufferLimit, f.proc);
    if (f.proc->inputFlags) break;
    if (t.flags == kTokEnd && t.tag == kTagP) {
      EXPECT_EQ(HasTextBeforeTableTag(f.proc), 1);
      ++asked;
    }
    if (c == 'x') {
      EXPECT_EQ(asked, 200);
    }
  }
  EXPECT_EQ(asked, 200);
}

}  // namespace
}  // namespace hf
