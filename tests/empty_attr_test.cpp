// A missing or an empty attribute makes a handler skip the step that needs
// it: a tag whose attribute is written with an empty value reads exactly as
// the same tag without that attribute.
#include <gtest/gtest.h>

#include "trace_util.h"

namespace hf {
namespace {

struct Pair {
  const char *withEmpty;
  const char *without;
};

TEST(EmptyAttributes, ReadAsIfAbsent) {
  const Pair cases[] = {
      {"<font size=\"\">a</font>", "<font>a</font>"},
      {"<font face=\"\">a</font>", "<font>a</font>"},
      {"<font color=\"\">a</font>", "<font>a</font>"},
      {"<basefont size=\"\"><font size=+1>a</font>", "<font size=+1>a</font>"},
      {"<ul><li>a<ul type=\"\"><li>b</ul></ul>", "<ul><li>a<ul><li>b</ul></ul>"},
      {"<ul dingbat=\"\"><li>a</ul>", "<ul><li>a</ul>"},
      {"<ul><li dingbat=\"\">a</ul>", "<ul><li>a</ul>"},
      {"<ol type=i><li>a<li type=\"\">b</ol>", "<ol type=i><li>a<li>b</ol>"},
      {"<ol start=\"\"><li>a</ol>", "<ol><li>a</ol>"},
      {"<ol><li value=\"\">a<li>b</ol>", "<ol><li>a<li>b</ol>"},
      {"<h1 dingbat=\"\">x</h1>", "<h1>x</h1>"},
      {"<note role=\"\">x</note>", "<note>x</note>"},
      {"<p>a<input type=text value=\"\">b", "<p>a<input type=text>b"},
      {"<p align=\"\">a", "<p>a"},
      {"<b id=\"\">a</b>", "<b>a</b>"},
      {"<foo id=\"\">a", "<foo>a"},
      // bgcolor present without a value: rgb is not consulted.
      {"<body bgcolor rgb=#ff0000>a", "<body bgcolor>a"},
  };
  for (const Pair &c : cases) EXPECT_EQ(TraceBody(c.withEmpty), TraceBody(c.without)) << c.withEmpty;
}

}  // namespace
}  // namespace hf
