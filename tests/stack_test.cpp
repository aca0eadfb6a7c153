// The element stack driven directly on an open instance: push and pop with
// their transitions, entries that are never stacked, the 40-entry limit, a
// corrupt top index from a host's save record, the implicit closes of every
// rule, and the closing of everything at the end of the input.
#include <gtest/gtest.h>

#include <string>

#include "frame/proc.h"
#include "instance_fixture.h"
#include "lexer/vocab.h"
#include "state/levels.h"
#include "state/stack.h"
#include "tags/tags.h"

namespace hf {
namespace {

// An opened instance after its section start (base entry pushed), with the
// output calls printed in the trace format.
class StackTest : public InstanceTest {
 protected:
  void SetUp() override { InstanceTest::Open(); }
  // A start tag with the level its style gives (or none), pushed.
  int16_t Open(uint8_t tag, uint8_t style = 0) {
    TokenRecord t = {tag, kTokStart, -1, style, 0};
    if (style) MakeTagLevel(&t, proc_);
    return PushElement(&t, proc_);
  }
  uint32_t Implied(uint8_t tag, uint8_t flags) {
    TokenRecord t = {tag, flags, -1, 0, 0};
    uint32_t closed = 7;
    ApplyImpliedCloses(&t, proc_, &closed);
    return closed;
  }
  std::string Tags() {
    std::string s;
    for (int i = 0; i <= proc_->save.elementTop; ++i) {
      if (i) s += ' ';
      s += proc_->save.elements[i].tag ? TagName(proc_->save.elements[i].tag) : "base";
    }
    return s;
  }
};

TEST_F(StackTest, PushAndPopSendTheDifferencesAndTheBaseStays) {
  EXPECT_EQ(Open(kTagB, 13), 1);
  EXPECT_EQ(Open(kTagB, 13), 2);  // b inside b: same level, nothing sent
  EXPECT_EQ(Take(), "SoValue 0x8 0x2 0x1 0x0\n");

  TokenRecord wrong = {kTagI, kTokEnd, -1, 0, 0};
  EXPECT_EQ(PopElement(&wrong, proc_), -1);
  EXPECT_EQ(PopElement(nullptr, proc_), -1);
  EXPECT_EQ(Tags(), "base b b");

  TokenRecord b = {kTagB, kTokEnd, -1, 0, 0};
  EXPECT_EQ(PopElement(&b, proc_), 1);
  EXPECT_EQ(Take(), "");
  EXPECT_EQ(PopElement(&b, proc_), 0);
  EXPECT_EQ(Take(), "SoValue 0x8 0x2 0x0 0x0\n");
  // The popped entry comes back in the caller's token.
  EXPECT_EQ(b.flags, kTokStart);
  EXPECT_EQ(b.style, 13);

  TokenRecord base = {0, 0, -1, 0, 0};
  EXPECT_EQ(PopElement(&base, proc_), 0);
  EXPECT_EQ(Tags(), "base");
  EXPECT_EQ(Take(), "");
}

TEST_F(StackTest, EntriesThatAreNotStackedStillApplyTheirLevel) {
  FormatLevel centred = *CurrentLevel(proc_);
  centred.align = 4;
  TokenRecord p = {kTagP, kTokStart, InternLevel(&centred, proc_), 0, 0};
  EXPECT_EQ(PushElement(&p, proc_), 0);
  EXPECT_EQ(Take(), "SoValue 0xc 0x3 0x0 0x0\nSoValue 0x14 0x0 0x0 0x2\n");
  TokenRecord br = {kTagBr, kTokStart, -1, 0, 0};
  EXPECT_EQ(PushElement(&br, proc_), 0);
  EXPECT_EQ(Tags(), "base");
  EXPECT_EQ(Take(), "");
  for (unsigned tag : {unsigned(kTagBang), unsigned(kTagImg), unsigned(kTagP), 125u, 255u})
    EXPECT_FALSE(IsStacked(tag)) << tag;
  for (unsigned tag : {0u, unsigned(kTagB), unsigned(kTagTable), unsigned(kTagXmp)}) EXPECT_TRUE(IsStacked(tag));
}

TEST_F(StackTest, AFullStackRefusesEveryFurtherElement) {
  for (int i = 1; i < kElementStackSize; ++i) ASSERT_EQ(Open(kTagU), i);
  Take();
  EXPECT_EQ(Open(kTagB, 13), -1);
  EXPECT_EQ(Open(kTagI, 14), -1);
  EXPECT_EQ(proc_->save.elementTop, kElementStackSize - 1);
  EXPECT_EQ(Take(), "");  // no formatting for a refused element
  TokenRecord u = {kTagU, kTokEnd, -1, 0, 0};
  EXPECT_EQ(PopElement(&u, proc_), kElementStackSize - 2);
  EXPECT_EQ(Open(kTagB, 13), kElementStackSize - 1);
  EXPECT_EQ(Take(), "SoValue 0x8 0x2 0x1 0x0\n");
}

TEST_F(StackTest, ACorruptTopIndexCountsAsAnEmptyStack) {
  for (int16_t top : {int16_t(40), int16_t(300), int16_t(-2), int16_t(-32768)}) {
    proc_->save.elementTop = top;
    int16_t level = 5;
    uint8_t tag = 9;
    EXPECT_EQ(PeekElement(&tag, nullptr, &level, nullptr, proc_), -1);
    EXPECT_EQ(tag, 0);
    EXPECT_EQ(level, -1);
    EXPECT_EQ(CurrentLevel(proc_), nullptr);
    RemoveElementAt(0, proc_);
    CloseAllElements(proc_);
    EXPECT_EQ(Implied(kTagB, kTokEnd), 0u);
    UpdateIndents(proc_);
    EXPECT_EQ(Take(), "");
  }
  // A level number the pool does not hold gives no record.
  proc_->save.elementTop = 0;
  proc_->save.elements[0].level = 12345;
  EXPECT_EQ(CurrentLevel(proc_), nullptr);
}

TEST_F(StackTest, RemovingAnEntrySendsNothing) {
  Open(kTagB, 13);
  Open(kTagI, 14);
  Open(kTagU, 19);
  Take();
  RemoveElementAt(2, proc_);
  EXPECT_EQ(Tags(), "base b u");
  RemoveElementAt(3, proc_);  // beyond the top
  RemoveElementAt(-1, proc_);
  EXPECT_EQ(Tags(), "base b u");
  EXPECT_EQ(Take(), "");
}

TEST_F(StackTest, EndTagsOfContainersCloseEverythingAbove) {
  Open(kTagB, 13);
  Open(kTagI, 14);
  Take();
  EXPECT_EQ(Implied(kTagB, kTokEnd), 1u);
  // i is popped first, then b: the formatting goes back step by step.
  EXPECT_EQ(Take(), "SoValue 0x8 0x3 0x0 0x0\nSoValue 0x8 0x2 0x0 0x0\n");
  EXPECT_EQ(Tags(), "base");
  EXPECT_EQ(Implied(kTagI, kTokEnd), 0u);  // no i open
  EXPECT_EQ(Implied(kTagEm, kTokEnd), 0u);
  EXPECT_EQ(Implied(kTagB, kTokStart), 0u);  // start tags of plain classes: nothing
  Open(kTagDl);
  Open(kTagDd);
  EXPECT_EQ(Implied(kTagDl, kTokEnd), 1u);  // class 0x01
  EXPECT_EQ(Tags(), "base");
  Open(kTagP);
  EXPECT_EQ(Implied(kTagBr, kTokEnd), 0u);  // class 0x04: nothing
  EXPECT_EQ(Take(), "");
}

TEST_F(StackTest, ItemsAndTermsRemoveTheOpenOneWithinTheirList) {
  Open(kTagDl);
  Open(kTagDt);
  Open(kTagB, 13);
  Take();
  EXPECT_EQ(Implied(kTagDd, kTokStart), 0u);
  EXPECT_EQ(Tags(), "base dl b");
  EXPECT_EQ(Take(), "");

  // An inner list stops the search: the outer item stays open.
  Open(kTagUl);
  Open(kTagLi);
  Open(kTagOl);
  EXPECT_EQ(Implied(kTagLi, kTokStart), 0u);
  EXPECT_EQ(Tags(), "base dl b ul li ol");
  Open(kTagLh);
  Open(kTagI);
  EXPECT_EQ(Implied(kTagLi, kTokEnd), 0u);
  EXPECT_EQ(Tags(), "base dl b ul li ol i");
  // A dl stops the search for dt and dd.
  Open(kTagDl);
  Open(kTagDd);
  Open(kTagDl);
  EXPECT_EQ(Implied(kTagDt, kTokStart), 0u);
  EXPECT_EQ(Tags(), "base dl b ul li ol i dl dd dl");
}

TEST_F(StackTest, AnAnchorEndsTheOpenAnchor) {
  Open(kTagA);
  Open(kTagB, 13);
  Take();
  EXPECT_EQ(Implied(kTagA, kTokStart), 0u);
  EXPECT_EQ(Tags(), "base b");
  EXPECT_EQ(Implied(kTagA, kTokEnd), 0u);  // none open: nothing
  EXPECT_EQ(Take(), "");
}

// The end tag that ends the open anchor needs no end handling of its own:
// it reports closing, unless another anchor is still on the stack (only a
// host's save record can hold two).
TEST_F(StackTest, AnAnchorEndTagThatEndsTheOpenAnchorReportsClosing) {
  Open(kTagA);
  Open(kTagB, 13);
  Take();
  EXPECT_EQ(Implied(kTagA, kTokEnd), 1u);
  EXPECT_EQ(Tags(), "base b");
  EXPECT_EQ(Take(), "");

  Open(kTagA);
  Open(kTagA);  // pushed as is: the implicit closes are not asked here
  EXPECT_EQ(Implied(kTagA, kTokEnd), 0u);
  EXPECT_EQ(Tags(), "base b a");
  EXPECT_EQ(Implied(kTagA, kTokEnd), 1u);
  EXPECT_EQ(Tags(), "base b");
  EXPECT_EQ(Take(), "");
}

TEST_F(StackTest, TablePartsCloseWithinTheirTableOnly) {
  Open(kTagTable);
  Open(kTagTr);
  Open(kTagTd);
  Open(kTagB, 13);
  Take();
  // Outside a table: nothing happens, not even to the paragraph bits.
  proc_->save.paraFlags = kParaText | kParaOpen;
  EXPECT_EQ(Implied(kTagTd, kTokStart), 0u);
  EXPECT_EQ(Implied(kTagTable, kTokEnd), 0u);
  EXPECT_EQ(proc_->save.paraFlags, kParaText | kParaOpen);

  // Table mode without a table record: the cell's end-tag handler reports
  // the missing record and ends the cell.
  proc_->save.modeFlags = kModeTable | kModeCell;
  EXPECT_EQ(Implied(kTagTh, kTokStart), 1u);  // closes b and td, keeps tr
  EXPECT_EQ(Take(), "SoValue 0x8 0x2 0x0 0x0\nSoFail 0x1\n");
  EXPECT_EQ(Tags(), "base table tr");
  EXPECT_EQ(proc_->save.paraFlags, 0);
  EXPECT_EQ(Implied(kTagTd, kTokEnd), 0u);  // nothing above tr: nothing closed
  Open(kTagTd);
  proc_->save.modeFlags |= kModeCell;
  EXPECT_EQ(Implied(kTagTr, kTokEnd), 0u);  // a tr end tag while a cell is open
  EXPECT_EQ(Tags(), "base table tr td");
  EXPECT_EQ(Implied(kTagTr, kTokStart), 1u);
  EXPECT_EQ(Tags(), "base table");
  Open(kTagTr);
  Open(kTagTd);
  proc_->save.paraFlags = kParaText;
  EXPECT_EQ(Implied(kTagTable, kTokEnd), 1u);
  EXPECT_EQ(Tags(), "base");
  EXPECT_EQ(proc_->save.paraFlags, kParaOpen);  // cleared, then the table's end marks it open
  EXPECT_EQ(Implied(kTagTable, kTokStart), 0u);
}

TEST_F(StackTest, TagIdsBeyondTheVocabularyBecomeNone) {
  TokenRecord t = {200, kTokEnd, -1, 0, 0};
  uint32_t closed = 3;
  ApplyImpliedCloses(&t, proc_, &closed);
  EXPECT_EQ(t.tag, 0);
  EXPECT_EQ(closed, 0u);
}

TEST_F(StackTest, TheEndOfInputClosesEverythingButTheBase) {
  Open(kTagB, 13);
  Open(kTagPre, 38);
  Open(kTagI, 14);
  Take();
  CloseAllElements(proc_);
  EXPECT_EQ(Take(),
            "SoValue 0x8 0x3 0x0 0x0\n"  // i
            "SoValue 0x8 0x2 0x1 0x0\n"  // pre (all attributes off) back to b
            "SoEmitSize 0x18\n"
            "SoValue 0x58 0x21c 0x0 0x0\n"
            "SoFontNumber 0x1\n"
            "SoValue 0x8 0x2 0x0 0x0\n");  // b
  EXPECT_EQ(Tags(), "base");
  EXPECT_EQ(proc_->save.modeFlags, 0u);
}

}  // namespace
}  // namespace hf
