// The table tags, where the dispatcher and the end-tag handler hand over to
// the table machinery: a table start measures the table, saves the state of
// the text around it and rewinds to the table's start; tr, td and th end
// and begin rows and cells; a caption is passed over in place and replayed
// above or below the table; a table end restores the state around it.
#include <cstring>
#include <initializer_list>

#include "emit/emit.h"
#include "frame/arrays.h"
#include "frame/so.h"
#include "input/stream.h"
#include "lexer/token.h"
#include "lexer/values.h"
#include "lexer/vocab.h"
#include "state/levels.h"
#include "state/stack.h"
#include "tables/tables.h"
#include "tags/handlers.h"
#include "tags/tags.h"

namespace hf {
namespace {

constexpr uint8_t kStyleCaption = 43;
// Modes of the enclosing table's cell that a table starts without.
constexpr uint32_t kCellModes = kModeCell | kModeTable10000 | kModeRow;

bool InTable(const Proc *proc) { return (proc->save.modeFlags & kModeTable) != 0; }

void ClearParagraph(Proc *proc) { proc->save.paraFlags &= uint16_t(~(kParaText | kParaOpen)); }

// True when a tr element is open.
bool RowElementOpen(const Proc *proc) {
  const int top = proc->save.elementTop;
  for (int i = top < kElementStackSize ? top : kElementStackSize - 1; i >= 0; --i)
    if (proc->save.elements[i].tag == kTagTr) return true;
  return false;
}

// Closes every element above index `keep` through the end-tag handler.
void CloseElementsAbove(int keep, Proc *proc) {
  while (proc->save.elementTop > keep && proc->save.elementTop < kElementStackSize) {
    const int16_t before = proc->save.elementTop;
    const uint8_t tag = proc->save.elements[before].tag;
    TokenRecord end = {tag, kTokEnd, -1, 0, 0};
    HandleEndTag(&end, proc);
    TokenRecord pop = {tag, kTokEnd, -1, 0, 0};
    PopElement(&pop, proc);
    if (proc->save.elementTop >= before) break;
  }
}

// The colour of the last tag's bgcolor, or else its rgb; `otherwise`
// without either.
uint32_t RowBackground(uint32_t otherwise, Proc *proc) {
  char value[15];
  if (ReadValue(kAttrBgcolor, value, sizeof value, proc) || ReadValue(kAttrRgb, value, sizeof value, proc))
    return ParseColor(value, proc);
  return otherwise;
}

void ReplayCharacter(uint16_t c, Proc *proc) {
  SaveData &s = proc->save;
  if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
    if (s.lastChar == ' ' || s.lastChar == 0) return;
    s.lastChar = ' ';
    SoEmitChar(proc, ' ');
    return;
  }
  if (c < 0x20) return;
  s.lastChar = c;
  EmitChar(c, proc);
}

// Where a caption's replay ends: at the next row, at the end of the caption
// or the start of another, at the table's end, and at a tag outside the
// vocabulary.
bool EndsReplay(const TokenRecord &t) {
  return t.tag == kTagNone || t.tag >= kTagCount || t.tag == kTagTr || t.tag == kTagCaption ||
         (t.tag == kTagTable && (t.flags & kTokEnd));
}

// The table tags that a caption's text passes over, as the pre-scan and the
// content pass do: in the replay they would begin a table it never ends, or
// end rows and cells of the table before the host has heard of them.
bool PassedOverInCaption(const TokenRecord &t) {
  return t.tag == kTagTable || t.tag == kTagTd || t.tag == kTagTh || t.tag == kTagCol || t.tag == kTagText;
}

bool OneOf(uint8_t tag, std::initializer_list<uint8_t> tags) {
  for (uint8_t t : tags)
    if (tag == t) return true;
  return false;
}

// The innermost open element that the implicit closes before this tag
// would close or remove, searched as they search; -1 when none.
int ImpliedCloseTarget(const TokenRecord &t, const Proc *proc) {
  const int top = proc->save.elementTop < kElementStackSize ? proc->save.elementTop : kElementStackSize - 1;
  auto find = [&](std::initializer_list<uint8_t> wanted, std::initializer_list<uint8_t> stops) {
    for (int i = top; i >= 0; --i) {
      const uint8_t tag = proc->save.elements[i].tag;
      if (OneOf(tag, wanted)) return i;
      if (OneOf(tag, stops)) return -1;
    }
    return -1;
  };
  const uint8_t cls = TagClass(t.tag);
  if (cls & kClassImplied) {
    if (t.tag == kTagA) return find({kTagA}, {});
    if (t.tag == kTagDd || t.tag == kTagDt) return find({kTagDd, kTagDt}, {kTagDl});
    if (t.tag == kTagLh || t.tag == kTagLi) return find({kTagLh, kTagLi}, {kTagOl, kTagUl, kTagDir, kTagMenu});
    return -1;
  }
  if ((t.flags & kTokEnd) && (cls & (kClassContainer | kClassFormatting))) return find({t.tag}, {});
  return -1;
}

// Emits the caption that starts at `position`, with the formatting of the
// caption style, aligned as the table is; the stream returns to where it was.
void ReplayCaption(uint32_t position, uint16_t flags, Proc *proc) {
  SaveData &s = proc->save;
  s.lastChar = 0;
  char text[kScratchSize] = {};
  if (!GrantScratch(proc)) return;
  const uint32_t here = Tell(proc->stream);
  const uint16_t endAtEntry = proc->inputFlags & kInputEnd;

  TokenRecord caption = {kTagCaption, 0, -1, kStyleCaption, 0};
  MakeTagLevel(&caption, proc);
  const int16_t outside = proc->save.elementTop;
  const int16_t captionAt = PushElement(&caption, proc);
  // The elements open around the caption, its own included, are not the
  // caption's to close.
  const int floor = captionAt >= 0 ? captionAt : outside;
  if (s.paraFlags & (kParaText | kParaOpen)) ParagraphBreak(proc);
  EmitAlignment((flags & kTableLeft) ? kAlignLeft : (flags & kTableRight) ? kAlignRight : kAlignCenter, proc);

  SeekPosition(proc, position);
  proc->inputFlags &= uint16_t(~kInputEnd);  // the caption lies before any end met so far
  // A stop the host asked for ends the read call, not the caption.
  while ((proc->inputFlags & ~kInputStop) == 0) {
    TokenRecord t = {0, 0, -1, 0, 0};
    const uint16_t stop = proc->inputFlags & kInputStop;
    proc->inputFlags &= uint16_t(~kInputStop);
    const uint16_t c = NextToken(&t, text, kBufferLimit, proc);
    proc->inputFlags |= stop;
    if (proc->inputFlags & ~kInputStop) break;
    if (t.flags & kTokChar) {
      ReplayCharacter(c, proc);
    } else if (t.flags == kTokRef) {
      if (c == 0) {
        EmitString(text, proc);
      } else {
        s.lastChar = c;
        EmitUnicodeChar(c, proc);
      }
    } else if (t.flags & (kTokStart | kTokEnd)) {
      if (EndsReplay(t)) break;
      if (PassedOverInCaption(t)) continue;
      // A tag that would close an element opened before the caption is
      // passed over, as the content pass passes over every tag of the caption.
      const int target = ImpliedCloseTarget(t, proc);
      if (target >= 0 && target <= floor) continue;
      uint32_t closed = 0;
      ApplyImpliedCloses(&t, proc, &closed);
      if (t.tag == kTagNone) continue;
      if (t.flags & kTokStart) {
        DispatchStartTag(&t, proc);
        if (t.tag != kTagNone) PushElement(&t, proc);
      } else if (!closed) {
        HandleEndTag(&t, proc);
        PopElement(&t, proc);
      }
    }
  }

  s.lastChar = 0;
  ParagraphBreak(proc);
  // What the caption left open ends with it.
  CloseElementsAbove(floor, proc);
  if (captionAt >= 0) {
    TokenRecord pop = {kTagCaption, kTokEnd, -1, 0, 0};
    PopElement(&pop, proc);
  }
  SeekPosition(proc, here);
  proc->inputFlags = uint16_t((proc->inputFlags & ~kInputEnd) | endAtEntry);
}

// Saves the state of the text around a table into its record and gives the
// table a fresh one: no row, no list, no block quote.
void EnterTable(TableRecord *rec, Proc *proc) {
  SaveData &s = proc->save;
  rec->opened = 1;
  ++rec->changes;  // measures of the tables around it see it changed
  rec->savedRow = s.currentRow;
  rec->savedColumn = s.currentColumn;
  rec->savedCellCounter = s.cellCounter;
  rec->savedModeFlags = s.modeFlags;
  rec->savedListLevel = s.listLevel;
  std::memcpy(rec->savedLists, s.lists, sizeof rec->savedLists);
  rec->savedBlockquoteDepth = s.blockquoteDepth;
  proc->inputFlags &= uint16_t(~kInputEnd);
  s.listLevel = -1;
  s.blockquoteDepth = 0;
  s.modeFlags &= ~uint32_t(kCellModes);
}

void LeaveTable(const TableRecord *rec, Proc *proc) {
  SaveData &s = proc->save;
  s.currentTable = int16_t(rec->enclosingTable);
  s.currentRow = rec->savedRow;
  s.currentColumn = rec->savedColumn;
  s.cellCounter = rec->savedCellCounter;
  s.modeFlags = rec->savedModeFlags;
  s.listLevel = rec->savedListLevel;
  std::memcpy(s.lists, rec->savedLists, sizeof s.lists);
  s.blockquoteDepth = rec->savedBlockquoteDepth;
  s.lastChar = 0;
}

}  // namespace

void StartTableTag(TokenRecord *token, Proc *proc) {
  SaveData &s = proc->save;
  const uint32_t available = InTable(proc) ? uint32_t(CurrentColumnWidth(proc)) : uint32_t(kPageWidth);
  if (s.paraFlags & kParaText)
    ParagraphBreak(proc);
  else
    ClearParagraph(proc);

  const int16_t enclosing = s.currentTable;
  const uint16_t number = BeginTable(uint16_t(enclosing), available, s.backColor, proc);
  TableRecord *rec = TableAt(number, proc);
  if (!rec) {
    // Without a record the table's content is read as text where it stands;
    // only a lack of memory is a failure the host hears of.
    if (!TablesFull(proc)) SoFail(proc, 0);
    token->tag = kTagNone;  // no table: nothing to stack
    return;
  }
  if (rec->columnCount == 0) {
    // A table without a cell shows nothing and leaves nothing behind: not
    // even its element, whose end tag the pre-scan has taken. Without an
    // end tag it would take the rest of the document: then only the tag is
    // passed over.
    if (proc->inputFlags & kInputEnd) {
      SeekPosition(proc, rec->startPos);
      proc->inputFlags &= uint16_t(~kInputEnd);
    }
    token->tag = kTagNone;
    return;
  }
  s.currentTable = int16_t(number);
  EnterTable(rec, proc);
  SeekPosition(proc, rec->startPos);
  s.currentRow = s.currentColumn = s.cellCounter = 0;
  if (rec->captionPos && (rec->tableFlags & kCaptionBefore)) ReplayCaption(rec->captionPos, rec->tableFlags, proc);

  s.modeFlags |= kModeTable;
  SoValue(proc, SO_VALUE_ALIGN, 1, 0, 0);
  s.tableResumePos = TellPosition(proc);
  rec = TableAt(number, proc);
  if (rec->enclosingTable == kNoTable) {
    // The next read call describes the table.
    SoEmitBreak(proc, SO_BREAK_TABLE, 0);
    proc->inputFlags |= kInputStop;
    return;
  }
  const VwTableFormat format = {};
  SoTableBegin(proc);
  SoTableFormat(proc, &format);
  DescribeTable(proc);
}

void EndTableTag(TokenRecord *, Proc *proc) {
  SaveData &s = proc->save;
  if (!InTable(proc) || s.currentTable == -1) {
    s.paraFlags |= kParaOpen;
    return;
  }
  const uint16_t number = uint16_t(s.currentTable);
  if (!CurrentTableRecord(proc)) {
    // Without its record the table cannot be closed properly: reading goes
    // on outside any table.
    s.modeFlags &= ~uint32_t(kModeTable | kCellModes | kModeCaption);
    s.currentTable = -1;
    s.paraFlags |= kParaOpen;
    return;
  }
  if (s.modeFlags & kModeRow) {
    EndRow(proc);
  } else if (s.currentRow == 0 && s.currentColumn == 0) {
    EndCell(proc);
    EndRow(proc);
  }
  s.listLevel = -1;
  SoTableEnd(proc);
  const TableRecord *rec = TableAt(number, proc);
  if (rec->captionPos && (rec->tableFlags & kCaptionBottom)) ReplayCaption(rec->captionPos, rec->tableFlags, proc);
  if (const FormatLevel *level = CurrentLevel(proc)) EmitAlignment(level->align, proc);
  LeaveTable(TableAt(number, proc), proc);
  s.paraFlags |= kParaOpen;
}

void StartTableRow(TokenRecord *, Proc *proc) {
  if (!InTable(proc) || !CurrentTableRecord(proc)) return;
  if (proc->save.modeFlags & kModeRow) EndRow(proc);
  TableRecord *rec = TableAt(uint16_t(proc->save.currentTable), proc);
  if (rec) rec->rowBackground = RowBackground(rec->defaultBackground, proc);
}

void EndTableRow(TokenRecord *, Proc *proc) {
  const uint32_t modes = proc->save.modeFlags;
  if ((modes & kModeTable) && (modes & kModeRow) && !(modes & kModeCell)) EndRow(proc);
}

void StartTableCell(TokenRecord *token, Proc *proc) {
  SaveData &s = proc->save;
  const bool header = token->tag == kTagTh;
  if (!InTable(proc)) {
    s.modeFlags &= ~uint32_t(kModeCell);
    if (header) ApplyGenericPath(token, proc);
    return;
  }
  const TableRecord *rec = CurrentTableRecord(proc);
  if (!rec) return;
  if (!RowElementOpen(proc)) {
    TokenRecord row = {kTagTr, 0, -1, 0, 0};
    MakeTagLevel(&row, proc);
    PushElement(&row, proc);
  }
  s.modeFlags |= kModeRow;
  ClearParagraph(proc);
  if (s.modeFlags & kModeCell)
    EndCell(proc);
  else if (TestCell(rec, s.currentRow, s.currentColumn, kCellFromPreviousRow))
    SkipCoveredCells(proc);
  s.modeFlags |= kModeCell;
  if (header) ApplyGenericPath(token, proc);
}

void EndTableCell(TokenRecord *, Proc *proc) {
  if (!InTable(proc)) return;
  ClearParagraph(proc);
  if (proc->save.modeFlags & kModeCell) EndCell(proc);
}

void StartCaption(TokenRecord *, Proc *proc) {
  // The pre-scan has recorded the caption, and it is replayed where it is
  // placed; outside a table there is nothing to replay it, so nothing is
  // passed over.
  if (InTable(proc)) proc->save.modeFlags |= kModeCaption;
}

void EndCaption(TokenRecord *, Proc *proc) { proc->save.modeFlags &= ~uint32_t(kModeCaption); }

void EndText(TokenRecord *, Proc *proc) {
  if (proc->save.modeFlags & (kModeTable | kModeRow)) EndRow(proc);
}

}  // namespace hf
