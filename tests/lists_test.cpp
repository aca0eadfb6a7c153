// Lists: the item labels in the texts of the character lines (numbers in
// every style, start values, value and skip, hierarchical and continued
// numbering, bullets by level and by attribute), lists nested deeper than the
// ten list records, and the list operations driven directly. (Whole traces of
// lists are cases in tests/cases/lists/.)
#include <gtest/gtest.h>

#include <string>

#include "frame/alloc.h"
#include "frame/proc.h"
#include "instance_fixture.h"
#include "lists/lists.h"
#include "trace_util.h"

namespace hf {
namespace {

// The texts of the character lines, joined with "|": the labels and the
// item texts in order.
std::string Texts(const std::string &doc) {
  std::string texts;
  const std::string prefix = "SoEmitChar \"";
  for (const std::string &line : Lines(Content(doc))) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    if (!texts.empty()) texts += '|';
    texts += line.substr(prefix.size(), line.size() - prefix.size() - 1);
  }
  return texts;
}

#define BREAK "SoEmitBreak 0x1 0x0\n"
#define TAB "SoEmitControl 0x1\n"

TEST(Lists, Numbering) {
  const struct {
    const char *doc;
    const char *texts;
  } cases[] = {
      {"<ol type=i><li><li><li><li></ol>", "i.|ii.|iii.|iv."},
      {"<ol type=I start=1999><li></ol>", "MCMXCIX."},
      {"<ol type=UpperRoman><li><li></ol>", "I.|II."},
      {"<ol type=lowerALPHA start=26><li><li></ol>", "z.|aa."},
      {"<ol type=A start=26><li><li><li></ol>", "Z.|AA.|AB."},
      {"<ol type=a><li></ol><ol type=A><li></ol>", "a.|A."},
      {"<ol type=x><li></ol>", "1."},
      // start: 5, 0 and a negative number (both 1), "a" read as hexadecimal.
      {"<ol start=5><li><li></ol>", "5.|6."},
      {"<ol start=0><li></ol>", "1."},
      {"<ol start=-3><li></ol>", "1."},
      {"<ol start=a><li></ol>", "10."},
      {"<ol seqnum=3><li></ol>", "3."},
      // value sets this item's number; skip raises the next one.
      {"<ol><li value=10><li></ol>", "10.|11."},
      {"<ol><li skip=2><li><li></ol>", "1.|4.|5."},
      // An item's type changes its own label only.
      {"<ol><li type=I><li><li type=a></ol>", "I.|2.|c."},
      // Hierarchical numbers, and a list that goes on from the previous one.
      {"<ol><li>a<li>b<ol inherit><li>c<li>d</ol></ol>", "1.|a|2.|b|2.1.|c|2.2.|d"},
      {"<ol><li><li><li></ol><ol continue><li></ol>", "1.|2.|3.|4."},
      {"<ol><li><li></ol><ol><li></ol>", "1.|2.|1."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.doc);
    EXPECT_EQ(Texts(c.doc), c.texts);
  }
}

TEST(Lists, Bullets) {
  const struct {
    const char *doc;
    const char *texts;
  } cases[] = {
      // Defaults by level: bullet, white circle, small square.
      {"<ul><li><ul><li><ul><li></ul></ul></ul>", "\\x{2022}|\\x{25cb}|\\x{25aa}"},
      {"<ul type=square><li></ul>", "\\x{25aa}"},
      {"<ul type=CIRCLE><li><li type=square><li type=disc></ul>", "\\x{25cb}|\\x{25aa}|\\x{2022}"},
      // A dingbat reference is resolved by the list (level 1 would be a circle).
      {"<ul><li><ul dingbat=\"&bull;\"><li></ul></ul>", "\\x{2022}|\\x{2022}"},
      {"<ul dingbat=\"#9679\"><li><li dingbat=\"&#9632;\"></ul>", "\\x{25cf}|\\x{25a0}"},
      {"<ul dingbat=\"*\"><li></ul>", "*"},
      // menu and dir items always take the bullet.
      {"<ul><li><menu><li></menu><dir><li></dir></ul>", "\\x{2022}|\\x{2022}|\\x{2022}"},
      // A list inside a definition list starts over with the bullet.
      {"<ul><li><dl><dd><ul><li><ul><li></ul></ul></dl></ul>", "\\x{2022}|\\x{2022}|\\x{25cb}"},
      // li inside a dl does nothing.
      {"<dl><li>a</dl>", "a"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.doc);
    EXPECT_EQ(Texts(c.doc), c.texts);
  }
}

// Deeper than the ten records the level still counts (indents go on
// growing) and every item gets a bullet without a tab.
TEST(Lists, ElevenNestedLists) {
  std::string doc;
  for (int i = 0; i < 11; ++i) doc += "<ul>";
  doc += "<li>x";
  for (int i = 0; i < 11; ++i) doc += "</ul>";
  const std::string trace = Content(doc);
  // Level 10: 540 x 11 = 5940 left, 5660 first line.
  EXPECT_NE(trace.find("SoValue 0xd 0x1734 0x0 0x161c\nSoEmitChar \"\\x{2022}x\"\n" BREAK
                       "SoValue 0xd 0x1518 0x0 0x1518\n"),
            std::string::npos)
      << trace;
  EXPECT_EQ(Texts(doc), "\\x{2022}x");
  const std::string tail = BREAK "SoValue 0xd 0x0 0x0 0x0\n" + std::string(kEnd);
  EXPECT_EQ(trace.substr(trace.size() - tail.size()), tail);
}

// An instance after its section start, for driving the list operations
// directly; its output calls are printed in the trace format.
class ListState : public InstanceTest {
 protected:
  void SetUp() override {
    Open();
    proc_->save.announcedCharset = VW_HOST_CHARSET_UNICODE;
  }
};

// The label of an item inside a link is not underlined.
TEST_F(ListState, LabelsInsideLinksAreNotUnderlined) {
  proc_->save.listLevel = 0;
  proc_->save.lists[0].kind = kListOrdered | kListDecimal;
  proc_->save.modeFlags |= kModeLink;
  StartListItem(proc_);
  EXPECT_EQ(Take(), "SoValue 0x8 0x4 0x0 0x0\nSoEmitChar \"1.\"\n" TAB "SoValue 0x8 0x4 0x1 0x0\n");
  EXPECT_EQ(proc_->save.paraFlags & (kParaText | kParaOpen | kParaHanging), kParaHanging);
}

// Out of range list levels from a restored save record touch no record.
TEST_F(ListState, LevelsOutsideTheRecordsAreSafe) {
  proc_->save.listLevel = 0x7FFF;
  StartListItem(proc_);
  EXPECT_EQ(Take(), "SoEmitChar \"\\x{2022}\"\n");
  EmitItemLabel(0x41, proc_);
  EXPECT_EQ(Take(), "SoEmitChar \"\\x{2022}\"\n" TAB);
  proc_->save.listLevel = -5;
  proc_->save.paraFlags = 0;
  EmitItemLabel(0x41, proc_);
  StartListItem(proc_);
  EXPECT_EQ(Take(), "");
}

// Without a buffer for the number the label is left out; the font comes
// back all the same.
TEST_F(ListState, NoBufferForTheNumber) {
  proc_->save.listLevel = 0;
  proc_->save.lists[0].kind = kListOrdered | kListDecimal;
  proc_->save.lists[0].itemCount = 1;
  proc_->save.announcedCharset = 0x14E20100;
  FailAllocationAt(1);
  EmitItemLabel(kListUnknownType, proc_);
  FailAllocationAt(0);
  EXPECT_EQ(Take(), "SoCharset 0x14b00000\nSoCharset 0x14e20100\n");
}

}  // namespace
}  // namespace hf
