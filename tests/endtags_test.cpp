// End tags and the modes and ranges that start tags open, in whole traces
// derived by hand: script and style text dropped, the title property range
// (markup inside shown as text, ended by its end tag or by body), comment
// regions and their numbers, end tags without a matching start, and the
// elements still open at the end of the input.
#include <gtest/gtest.h>

#include <string>

#include "trace_util.h"

namespace hf {
namespace {

#define BREAK "SoEmitBreak 0x1 0x0\n"
#define TITLE_BEGIN(N) "SoRangeBegin 0xa0010004 " N " {0x6}\nSoCharset 0x14b00000\n"

TEST(EndTags, ScriptAndStyleTextIsDropped) {
  const Case cases[] = {
      // Tags inside are still handled.
      {"a<script>x<b>y</b>z</script>b", "SoEmitChar \"a\"\nSoValue 0x8 0x2 0x1 0x0\nSoValue 0x8 0x2 0x0 0x0\n"
                                        "SoEmitChar \"b\"\n"},
      {"a<style>p { color: red }</style>b", "SoEmitChar \"ab\"\n"},
  };
  ExpectCases(cases, std::size(cases));
}

TEST(EndTags, TitlesAndComments) {
  const Case cases[] = {
      // Markup inside a title is text; body ends the title.
      {"<title>a<b>c<body>x", TITLE_BEGIN("0x1") "SoEmitChar \"a<b>c\"\nSoRangeEnd 0xa0010004 0x1\n"
                              "SoEmitChar \"x\"\n"},
      {"<title>T</title>x", TITLE_BEGIN("0x1") "SoEmitChar \"T\"\nSoRangeEnd 0xa0010004 0x1\nSoEmitChar \"x\"\n"},
      // A comment is a hidden region with the next annotation number, closed
      // with the number 0xFFFFFFFF.
      {"<title>T</title>a<comment>b</comment>c",
       TITLE_BEGIN("0x1") "SoEmitChar \"T\"\nSoRangeEnd 0xa0010004 0x1\nSoEmitChar \"a\"\n"
       "SoRangeBegin 0xa00a0000 0x2 null\nSoEmitChar \"b\"\nSoRangeEnd 0xa00a0000 0xffffffff\nSoEmitChar \"c\"\n"},
      {"<span>a</comment></title>b", "SoEmitChar \"ab\"\n"},
  };
  ExpectCases(cases, std::size(cases));
}

TEST(EndTags, EndTagsWithoutTheirStartTags) {
  const Case cases[] = {
      // Before the first start tag every end tag is ignored.
      {"a</p></h1>b", "SoEmitChar \"ab\"\n"},
      {"<span>a</h1>b", "SoEmitChar \"a\"\n" BREAK BREAK "SoEmitChar \"b\"\n"},
      {"<span>a<br></h1>b", "SoEmitChar \"a\"\nSoEmitControl 0x5\n" BREAK "SoEmitChar \"b\"\n"},
      {"<i>a</i></p>b", "SoValue 0x8 0x3 0x1 0x0\nSoEmitChar \"a\"\nSoValue 0x8 0x3 0x0 0x0\n" BREAK BREAK
                        "SoValue 0xc 0x1 0x0 0x0\nSoValue 0x14 0x0 0x0 0x2\nSoEmitChar \"b\"\n"},
      {"<div></div>x", "SoEmitChar \"x\"\n"},
      {"<span>a</blockquote></span>b", "SoEmitChar \"ab\"\n"},
      {"<span>a</q>", "SoEmitChar \"a\\x{201d}\"\n"},
      {"<span>a</ul>b", "SoEmitChar \"a\"\n" BREAK "SoEmitChar \"b\"\n"},
      {"<span>a</dir>b", "SoEmitChar \"a\"\n" BREAK BREAK "SoEmitChar \"b\"\n"},
      {"<span>a</option>b", "SoEmitChar \"a\"\n" BREAK "SoEmitChar \"b\"\n"},
  };
  ExpectCases(cases, std::size(cases));
}

TEST(EndTags, MenuAndDirectoryEnds) {
  const Case cases[] = {
      {"<menu><li>a</menu>b", "SoValue 0xd 0x21c 0x0 0x104\nSoEmitChar \"\\x{2022}\"\nSoEmitControl 0x1\n"
                              "SoEmitChar \"a\"\n" BREAK BREAK "SoValue 0xd 0x0 0x0 0x0\nSoEmitChar \"b\"\n"},
  };
  ExpectCases(cases, std::size(cases));
}

// At the end of the input each open element is popped and then ended.
TEST(EndTags, ElementsOpenAtTheEnd) {
  const Case cases[] = {
      {"<blockquote>a", "SoValue 0xd 0x2d0 0x2d0 0x2d0\nSoEmitChar \"a\"\n" BREAK BREAK},
      {"<ul><li>a", "SoValue 0xd 0x21c 0x0 0x104\nSoEmitChar \"\\x{2022}\"\nSoEmitControl 0x1\nSoEmitChar \"a\"\n"
                    BREAK BREAK},
      {"<title>T", TITLE_BEGIN("0x1") "SoEmitChar \"T\"\nSoRangeEnd 0xa0010004 0x1\n"},
      {"<comment>x", "SoRangeBegin 0xa00a0000 0x1 null\nSoEmitChar \"x\"\nSoRangeEnd 0xa00a0000 0xffffffff\n"},
      {"<q>x", "SoEmitChar \"\\x{201c}x\\x{201d}\"\n"},
      {"<span style=\"color:red\">x", "SoTextColor 0x0 0xff\nSoEmitChar \"x\"\nSoTextColor 0x0 0x0\n"},
  };
  ExpectCases(cases, std::size(cases));
}

}  // namespace
}  // namespace hf
