// Block, paragraph and heading tags in whole traces derived by hand:
// paragraphs and their gaps, line breaks, headings, divisions, block quotes,
// rules, admonitions, definition lists and form fields; one paragraph per
// read call under a paragraph stop; and messy pages read again from every
// stop point.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "trace_util.h"

namespace hf {
namespace {

#define ALIGN_LEFT "SoValue 0xc 0x1 0x0 0x0\nSoValue 0x14 0x0 0x0 0x2\n"
#define ALIGN_RIGHT "SoValue 0xc 0x2 0x0 0x0\nSoValue 0x14 0x0 0x0 0x2\n"
#define ALIGN_CENTRE "SoValue 0xc 0x3 0x0 0x0\nSoValue 0x14 0x0 0x0 0x2\n"
#define BREAK "SoEmitBreak 0x1 0x0\n"

TEST(Blocks, TheOverviewDocument) {
  EXPECT_EQ(Content("<p>Hello <b>world</b>"), ALIGN_LEFT
            "SoEmitChar \"Hello \"\n"
            "SoValue 0x8 0x2 0x1 0x0\n"
            "SoEmitChar \"world\"\n"
            "SoValue 0x8 0x2 0x0 0x0\n"
            "SoEmitBreak 0x2 0x0\n< 0x0\n");
}

TEST(Blocks, ParagraphsAndLineBreaks) {
  const Case cases[] = {
      // After text: the paragraph ends and an empty one follows.
      {"a<p>b", "SoEmitChar \"a\"\n" BREAK BREAK ALIGN_LEFT "SoEmitChar \"b\"\n"},
      // After a line break the paragraph holds no text: one break.
      {"a<br><p>b", "SoEmitChar \"a\"\nSoEmitControl 0x5\n" BREAK ALIGN_LEFT "SoEmitChar \"b\"\n"},
      // The second p finds no paragraph open but re-sends the alignment.
      {"a<p><p>b", "SoEmitChar \"a\"\n" BREAK BREAK ALIGN_LEFT ALIGN_LEFT "SoEmitChar \"b\"\n"},
      // Spaces at the start of the new line are dropped.
      {"a<br>  b", "SoEmitChar \"a\"\nSoEmitControl 0x5\nSoEmitChar \"b\"\n"},
      // An aligned paragraph is not stacked; its level stays until the next
      // paragraph returns to the container's alignment.
      {"<p align=right>a<p>b", ALIGN_RIGHT "SoEmitChar \"a\"\n" BREAK BREAK ALIGN_LEFT "SoEmitChar \"b\"\n"},
      {"<p align=JUSTIFY>a", "SoEmitChar \"a\"\n"},  // an unknown word is left alignment
      {"<p align=just>a", "SoValue 0xc 0x4 0x0 0x0\nSoValue 0x14 0x0 0x0 0x2\nSoEmitChar \"a\"\n"},
  };
  ExpectCases(cases, std::size(cases));
}

TEST(Blocks, Headings) {
  const Case cases[] = {
      // The heading style: bold, 36 half-points, font 2; "middle" centres it.
      {"<h2 align=middle>T</h2>x",
       "SoValue 0x8 0x2 0x1 0x0\nSoEmitSize 0x24\n" ALIGN_CENTRE "SoFontNumber 0x2\n"
       "SoEmitChar \"T\"\n" BREAK BREAK
       "SoValue 0x8 0x2 0x0 0x0\nSoEmitSize 0x18\n" ALIGN_LEFT "SoFontNumber 0x1\n"
       "SoEmitChar \"x\"\n"},
      // Without align the heading has alignment 0: no alignment call, and
      // its end returns to left.
      {"a<h1>T</h1>",
       "SoEmitChar \"a\"\n" BREAK BREAK "SoValue 0x8 0x2 0x1 0x0\nSoEmitSize 0x30\nSoFontNumber 0x2\n"
       "SoEmitChar \"T\"\n" BREAK BREAK
       "SoValue 0x8 0x2 0x0 0x0\nSoEmitSize 0x18\n" ALIGN_LEFT "SoFontNumber 0x1\n"},
      // A dingbat's reference is resolved by the handler; an unknown one
      // gives a bullet; a plain value gives its first character.
      // (At the end of the input the pop comes before the end-tag handling.)
      {"<h6 dingbat=\"&#9679;\">", "SoEmitChar \"\\x{25cf}\"\n"
                                  "SoValue 0x8 0x2 0x1 0x0\nSoEmitSize 0xf\nSoFontNumber 0x2\n"
                                  "SoValue 0x8 0x2 0x0 0x0\nSoEmitSize 0x18\n" ALIGN_LEFT
                                  "SoFontNumber 0x1\n" BREAK BREAK},
      {"<h4 dingbat=\"&nosuch;\">", "SoEmitChar \"\\x{2022}\"\nSoValue 0x8 0x2 0x1 0x0\nSoFontNumber 0x2\n"
                                   "SoValue 0x8 0x2 0x0 0x0\n" ALIGN_LEFT "SoFontNumber 0x1\n" BREAK BREAK},
      {"<h4 dingbat=\"*x\">", "SoEmitChar \"*\"\nSoValue 0x8 0x2 0x1 0x0\nSoFontNumber 0x2\n"
                             "SoValue 0x8 0x2 0x0 0x0\n" ALIGN_LEFT "SoFontNumber 0x1\n" BREAK BREAK},
  };
  ExpectCases(cases, std::size(cases));
}

TEST(Blocks, DivisionsCentresAddressesAndQuotes) {
  const Case cases[] = {
      // A division without align carries no formatting; its end after text
      // leaves the paragraph open, so a p adds only one break.
      {"a<div>b</div><p>c", "SoEmitChar \"a\"\n" BREAK "SoEmitChar \"b\"\n" BREAK BREAK ALIGN_LEFT
                            "SoEmitChar \"c\"\n"},
      {"<div align=right>a</div>b", ALIGN_RIGHT "SoEmitChar \"a\"\n" BREAK ALIGN_LEFT "SoEmitChar \"b\"\n"},
      // center sends its alignment at once and again with its level.
      {"a<center>b</center>c", "SoEmitChar \"a\"\n" BREAK ALIGN_CENTRE ALIGN_CENTRE "SoEmitChar \"b\"\n" BREAK
                               ALIGN_LEFT "SoEmitChar \"c\"\n"},
      {"a<address>b</address>c", "SoEmitChar \"a\"\n" BREAK "SoValue 0x8 0x3 0x1 0x0\nSoEmitChar \"b\"\n" BREAK
                                 "SoValue 0x8 0x3 0x0 0x0\nSoEmitChar \"c\"\n"},
      // Each open block quote indents by 720 twips on both sides.
      {"a<blockquote>b<blockquote>c</blockquote></blockquote>d",
       "SoEmitChar \"a\"\n" BREAK BREAK "SoValue 0xd 0x2d0 0x2d0 0x2d0\nSoEmitChar \"b\"\n" BREAK BREAK
       "SoValue 0xd 0x5a0 0x5a0 0x5a0\nSoEmitChar \"c\"\n" BREAK BREAK "SoValue 0xd 0x2d0 0x2d0 0x2d0\n"
       "SoValue 0xd 0x0 0x0 0x0\nSoEmitChar \"d\"\n"},
      {"a<l>b</l>c", "SoEmitChar \"a\"\n" BREAK "SoEmitChar \"b\"\n" BREAK "SoEmitChar \"c\"\n"},
  };
  ExpectCases(cases, std::size(cases));
}

TEST(Blocks, HorizontalRules) {
  const Case cases[] = {
      // 150% is the full 9360 twips; size 0 is one twip; centred by default.
      {"a<hr width=\"150%\" size=0>b",
       "SoEmitChar \"a\"\n" BREAK "SoRuleFrame 0x3 0x1 0x48 0x90\n"
       "SoRule {0x2 0x80 0xffffedb8 0x0 0x0 0x0 0x0 0x0} 0xff000000 0x1ff 0x2490 0x1\n" BREAK
       "SoRuleFrame 0x1 0x0 0x0 0x0\nSoEmitChar \"b\"\n"},
      // Pixels by default; right placement is offset by the width.
      {"<hr width=300 size=3 align=RIGHT noshade>",
       "SoRuleFrame 0x3 0x2d 0x48 0x90\n"
       "SoRule {0x2 0x24 0x1194 0x0 0x0 0x0 0x0 0x0} 0xff000000 0xff 0x1194 0x2d\n" BREAK
       "SoRuleFrame 0x1 0x0 0x0 0x0\n"},
      {"<br><hr align=bleedleft width=\"50%\">",
       "SoEmitControl 0x5\n" BREAK "SoRuleFrame 0x3 0x1 0x48 0x90\n"
       "SoRule {0x2 0x21 0x0 0x0 0x0 0x0 0x0 0x0} 0xff000000 0x1ff 0x1248 0x1\n" BREAK
       "SoRuleFrame 0x1 0x0 0x0 0x0\n"},
  };
  ExpectCases(cases, std::size(cases));
}

#define RULE(T, NEG) \
  "SoRuleFrame 0x3 " T " 0x48 0x90\nSoRule {0x2 0x221 0x0 " NEG " 0x0 0x0 0x0 0x0} 0xff000000 0xff 0x2490 " T "\n" \
  BREAK "SoRuleFrame 0x1 0x0 0x0 0x0\n"

TEST(Blocks, Admonitions) {
  const Case cases[] = {
      {"<note role=caution>Careful</note>x",
       RULE("0x24", "0xffffffdc") "SoValue 0x8 0x3 0x1 0x0\nSoEmitSize 0x28\nSoEmitChar \"Careful\"\n" BREAK
       RULE("0x24", "0xffffffdc") "SoValue 0x8 0x3 0x0 0x0\nSoEmitSize 0x18\nSoEmitChar \"x\"\n"},
      {"a<note role=WARNING>b</note>",
       "SoEmitChar \"a\"\n" BREAK RULE("0x48", "0xffffffb8")
       "SoValue 0x8 0x2 0x1 0x0\nSoValue 0x8 0x3 0x1 0x0\nSoEmitSize 0x28\nSoEmitChar \"b\"\n" BREAK
       RULE("0x48", "0xffffffb8") "SoValue 0x8 0x2 0x0 0x0\nSoValue 0x8 0x3 0x0 0x0\nSoEmitSize 0x18\n"},
      // role note: style 27, plain text of 40 half-points and a 1-twip rule.
      {"<note role=note>b</note>", RULE("0x1", "0xffffffff") "SoEmitSize 0x28\nSoEmitChar \"b\"\n" BREAK
                                   RULE("0x1", "0xffffffff") "SoEmitSize 0x18\n"},
  };
  ExpectCases(cases, std::size(cases));
}

TEST(Blocks, DefinitionLists) {
  const Case cases[] = {
      // At the top level the term takes no tab; the definition is indented
      // one step in its own paragraph; the list end adds an empty paragraph.
      {"<dl><dt>A<dd>B</dl>", "SoEmitChar \"A\"\n" BREAK "SoValue 0xd 0x21c 0x0 0x21c\nSoEmitChar \"B\"\n" BREAK
                              "SoValue 0xd 0x0 0x0 0x0\n" BREAK},
      // Nested: the term, a tab, then the definition in its own paragraph.
      {"<dl><dt>A<dd><dl><dt>B<dd>C</dl></dl>",
       "SoEmitChar \"A\"\n" BREAK "SoValue 0xd 0x21c 0x0 0x21c\nSoEmitChar \"B\"\nSoEmitControl 0x1\n" BREAK
       "SoValue 0xd 0x438 0x0 0x438\nSoEmitChar \"C\"\n" BREAK "SoValue 0xd 0x21c 0x0 0x21c\n"
       "SoValue 0xd 0x0 0x0 0x0\n" BREAK},
      // A compact definition sends no break of its own, but its deeper
      // indent still ends the term's paragraph when its level is pushed.
      {"<dl><dt>A<dd><dl compact><dt>B<dd compact>C</dl></dl>",
       "SoEmitChar \"A\"\n" BREAK "SoValue 0xd 0x21c 0x0 0x21c\nSoEmitChar \"B\"\nSoEmitControl 0x1\n" BREAK
       "SoValue 0xd 0x438 0x0 0x438\nSoEmitChar \"C\"\n" BREAK "SoValue 0xd 0x21c 0x0 0x21c\n"
       "SoValue 0xd 0x0 0x0 0x0\n" BREAK},
      // A compact outermost list after text is not set off by an empty
      // paragraph (the term's missing compact clears the bit again).
      {"a<dl compact><dt>b</dl>", "SoEmitChar \"a\"\n" BREAK "SoEmitChar \"b\"\n" BREAK BREAK},
      {"a<dl><dt>b</dl>", "SoEmitChar \"a\"\n" BREAK BREAK "SoEmitChar \"b\"\n" BREAK BREAK},
      // A list header ends the hanging indent.
      {"<dl><lh>H</dl>", "SoEmitChar \"H\"\n" BREAK BREAK},
  };
  ExpectCases(cases, std::size(cases));
}

TEST(Blocks, FormFields) {
  const Case cases[] = {
      {"a<form>b</form>c", "SoEmitChar \"a\"\n" BREAK "SoEmitChar \"b\"\n" BREAK "SoEmitChar \"c\"\n"},
      // Each option of a selection list is a paragraph; elsewhere nothing.
      {"<select><option>one<option>two</select> x<option>y",
       "SoEmitChar \"one\"\n" BREAK "SoEmitChar \"two xy\"\n"},
      {"<input type=TEXT value=\"hi there\">", "SoEmitChar \"hi there\"\n"},
      {"<input type=checkbox value=x><input value=y>", ""},
  };
  ExpectCases(cases, std::size(cases));
}

// Under a paragraph stop every read call ends at the first paragraph break
// and the next one goes on after that token with the state re-sent.
TEST(Blocks, OneParagraphPerReadCall) {
  host::TraceOptions stop;
  stop.stopPara = true;
  const std::string resent =
      "SoEmitSize 0x18\n" ALIGN_LEFT "SoValue 0x58 0x21c 0x0 0x0\nSoFontNumber 0x1\nSoTextColor 0x0 0x0\n"
      "SoValue 0xd 0x0 0x0 0x0\nSoCharset 0x14b00000\nSoTextColor 0x1 0x0\n";
  const std::string stopped = "SoEmitBreak 0x1 0x0 -> 0x1\n";
  EXPECT_EQ(TraceBody("<p>one<p>two<p>three", stop),
            resent + ALIGN_LEFT "SoEmitChar \"one\"\n" + stopped + stopped + ALIGN_LEFT "< 0x0\n> VwStreamRead\n" +
                resent + "SoEmitChar \"two\"\n" + stopped + stopped + ALIGN_LEFT "< 0x0\n> VwStreamRead\n" +
                resent + "SoEmitChar \"three\"\n" + kEnd);
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Mis-nested inline tags, unclosed lists and tag soup read again from every
// paragraph stop give the same output as the first reading.
TEST(Blocks, MessyPagesResumeAtEveryParagraph) {
  host::TraceOptions stop;
  stop.stopPara = true;
  for (const char *name : {"misnested.html", "unclosed_lists.html", "soup.html", "docbook_excerpt.html",
                           "news_excerpt.html"}) {
    SCOPED_TRACE(name);
    const std::string doc = ReadFile(std::string(HF_SOURCE_DIR) + "/tests/data/tags/" + name);
    ASSERT_FALSE(doc.empty());
    std::string out;
    EXPECT_EQ(host::CheckResume(&VwGetRtns, doc, stop, &out), host::kExitOk) << out;
    int status = -1;
    Trace(doc, stop, &status);
    EXPECT_EQ(status, host::kExitOk);
  }
}

}  // namespace
}  // namespace hf
