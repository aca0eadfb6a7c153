// Character references: the values of names and numbers, the reader that
// leaves the input where it was when no reference is there, the limit of
// seven name characters inside attribute values, and the tokens they make.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "input/stream.h"
#include "lexer/reference.h"
#include "mem_stream.h"

namespace hf {
namespace {

using test::ProcFixture;

TEST(Reference, Values) {
  const std::pair<const char *, uint16_t> cases[] = {
      {"amp", 0x26},    {"AMP", 0},        {"lt", 0x3C},        {"nbsp", 0xA0},    {"euro", 0},
      {"cong", 0},      {"#65", 0x41},     {"#x41", 0x41},      {"#X41", 0x41},    {"#65601", 0x41},
      {"#x1F600", 0xF600}, {"#", 0},       {"#x", 0},           {"#0", 0},         {"#150", 0x96},
      {"#65abc", 0x41}, {"#xzz", 0},       {"amplifier", 0},    {"", 0},           {"vepsilon", 0x3AD},
  };
  for (const auto &[name, value] : cases) EXPECT_EQ(ReferenceValue(name), value) << name;
}

struct ReadCase {
  const char *after;  // what follows the "&"
  uint16_t limit;
  uint16_t value;
  const char *text;     // what the buffer holds
  uint32_t position;    // where the stream is left
};

TEST(Reference, ReadingAfterTheAmpersand) {
  const ReadCase cases[] = {
      {"lt;p", 2100, 0x3C, "&lt;", 3},
      {"amp x", 2100, 0x26, "&amp", 3},      // only ";" is taken with the name
      {"#65 x", 2100, 0x41, "&#65", 3},
      {"#x263a;", 2100, 0x263A, "&#x263a;", 7},
      {"copy2 ", 2100, '&', "&copy2", 0},    // the digit is part of the name
      {"AMP;", 2100, '&', "&AMP", 0},
      {"amp", 2100, '&', "&", 0},            // the end of the input fails it
      {" b", 2100, '&', "&", 0},
      {"", 2100, '&', "&", 0},
      {"#;", 2100, '&', "&#", 0},
      // Inside values: at most seven name characters.
      {"vepsilon;", 8, '&', "&vepsilo", 0},
      {"#x2014;", 8, 0x2014, "&#x2014;", 7},
      {"#x1F600;", 8, 0xF600, "&#x1F600", 8},  // no room for the ";", which is still taken
      {"frac12;", 8, 0xBD, "&frac12;", 7},
      {"lt;", 8, 0x3C, "&lt;", 3},
  };
  for (const ReadCase &c : cases) {
    ProcFixture f(c.after);
    f.SetCharset(0x9000);
    char buffer[2102] = {};
    EXPECT_EQ(ReadReference(buffer, c.limit, f.proc), c.value) << c.after;
    EXPECT_STREQ(buffer, c.text) << c.after;
    EXPECT_EQ(Tell(f.stream), c.position) << c.after;
    EXPECT_EQ(f.proc->inputFlags, 0) << c.after;
  }
}

}  // namespace
}  // namespace hf
