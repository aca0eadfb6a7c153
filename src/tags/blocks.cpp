// Block, paragraph and heading tags: where paragraphs end and where empty
// paragraphs add space, aligned paragraphs and divisions, headings, block
// quotes, horizontal rules, admonitions, definition lists and form fields.
#include "emit/emit.h"
#include "frame/arrays.h"
#include "frame/so.h"
#include "lexer/token.h"
#include "lexer/values.h"
#include "lexer/vocab.h"
#include "lists/lists.h"
#include "state/levels.h"
#include "state/stack.h"
#include "tables/tables.h"
#include "tags/handlers.h"

namespace hf {
namespace {

constexpr uint8_t kStyleEmpty = 1;  // changes nothing by itself: the base of aligned levels
constexpr uint8_t kStyleNotePlain = 26;
constexpr uint8_t kStyleNote = 27;
constexpr uint8_t kStyleCaution = 28;
constexpr uint8_t kStyleWarning = 29;

constexpr uint32_t kShadeSolid = 0x1FF;
constexpr uint32_t kShadeNoShade = 0xFF;
constexpr uint32_t kPlaceLeft = 0x21;
constexpr uint32_t kPlaceRight = 0x24;
constexpr uint32_t kPlaceCentred = 0x80;
constexpr uint32_t kPlaceInTable = 0x101;
constexpr uint32_t kPlaceAdmonition = 0x221;

constexpr uint16_t kSmallValue = 31;  // limit of the short attribute values

bool InTable(const Proc *proc) { return (proc->save.modeFlags & kModeTable) != 0; }

// A length attribute (limit 31) in twips with pixels as the default unit;
// 0 when absent.
int32_t LengthAttribute(uint16_t id, Proc *proc) {
  char value[kSmallValue];
  if (!ReadValue(id, value, sizeof value, proc)) return 0;
  return ParseLength(value, kUnitPixel, proc);
}

// Frame, rule, paragraph break, frame end.
void EmitRule(uint32_t placement, int32_t offset, int32_t fourth, uint32_t shade, int32_t width,
              int32_t thickness, Proc *proc) {
  SoRuleFrame(proc, 3, uint32_t(thickness), 0x48, 0x90);
  const VwRuleRecord rule = {2, placement, offset, fourth, {0, 0, 0, 0}};
  SoRule(proc, &rule, proc->save.textColor, shade, uint32_t(width), uint32_t(thickness));
  ParagraphBreak(proc);
  SoRuleFrame(proc, 1, 0, 0, 0);
}

int32_t NoteThickness(uint8_t noteStyle) {
  if (noteStyle == kStyleCaution) return 36;
  if (noteStyle == kStyleWarning) return 72;
  return 1;
}

// The full-width rule drawn above and below an admonition of the given
// style: frame, rule, paragraph break, frame end.
void EmitNoteRule(uint8_t noteStyle, Proc *proc) {
  const int32_t thickness = NoteThickness(noteStyle);
  EmitRule(kPlaceAdmonition, 0, -thickness, kShadeNoShade, kPageWidth, thickness, proc);
}

}  // namespace

void StartParagraph(TokenRecord *token, Proc *proc) {
  CloseParagraphWithGap(proc);
  if (const uint16_t align = ParseAlign(proc)) {
    MakeAlignedLevel(token, kStyleEmpty, uint8_t(align), proc);
    return;
  }
  // Back to the container's alignment after an aligned paragraph.
  if (const FormatLevel *level = CurrentLevel(proc)) EmitAlignment(level->align, proc);
}

void EndParagraph(TokenRecord *, Proc *proc) {
  // The last paragraph of a table cell ends without a break of its own.
  if ((proc->save.modeFlags & kModeTable) && !HasTextBeforeTableTag(proc))
    proc->save.paraFlags &= ~(kParaText | kParaOpen);
  CloseParagraphWithGap(proc);
  // Ends the alignment that a p with align gave.
  if (const FormatLevel *level = CurrentLevel(proc)) EmitAlignment(level->align, proc);
}

void StartLineBreak(TokenRecord *, Proc *proc) {
  SoEmitControl(proc, SO_CONTROL_LINEBREAK);
  proc->save.paraFlags = uint16_t((proc->save.paraFlags & ~kParaText) | kParaOpen);
  proc->save.lastChar = 0;  // spaces at the start of the new line are dropped
}

void StartHeading(TokenRecord *token, Proc *proc) {
  CloseParagraphWithGap(proc);
  if (!ShowSourceImage(proc)) {
    char *dingbat = AttributeBuffer(proc);
    if (dingbat && GetRawAttribute(kAttrDingbat, dingbat, kBufferLimit, proc)) {
      uint16_t c = dingbat[0] == '&' ? DingbatReference(dingbat, kBufferLimit)
                                     : uint16_t(static_cast<unsigned char>(dingbat[0]));
      EmitUnicodeChar(c ? c : kBulletDisc, proc);
    }
  }
  if (const uint16_t align = ParseAlign(proc)) {
    token->style = TagStyle(token->tag);
    MakeAlignedLevel(token, token->style, uint8_t(align), proc);
    return;
  }
  ApplyGenericPath(token, proc);
}

void EndHeading(TokenRecord *, Proc *proc) { CloseParagraphWithGap(proc); }

void StartDivision(TokenRecord *token, Proc *proc) {
  EndParagraphIfText(proc);
  if (const uint16_t align = ParseAlign(proc)) MakeAlignedLevel(token, kStyleEmpty, uint8_t(align), proc);
}

void StartCenter(TokenRecord *token, Proc *proc) {
  if (InTable(proc)) return;
  EndParagraphIfText(proc);
  MakeAlignedLevel(token, kStyleEmpty, kAlignCenter, proc);
  EmitAlignment(kAlignCenter, proc);
}

void EndCenter(TokenRecord *token, Proc *proc) {
  if (proc->save.modeFlags & kModeTable) return;  // center is ignored in tables
  EndBlock(token, proc);
}

void StartAddress(TokenRecord *token, Proc *proc) {
  EndParagraphIfText(proc);
  ApplyGenericPath(token, proc);
}

void EndBlock(TokenRecord *, Proc *proc) {
  if (!(proc->save.paraFlags & kParaText)) return;
  ParagraphBreak(proc);
  proc->save.paraFlags |= kParaOpen;
}

void StartBlockquote(TokenRecord *, Proc *proc) {
  // The indents of every open block quote are added by UpdateIndents.
  if (proc->save.blockquoteDepth < UINT16_MAX) ++proc->save.blockquoteDepth;
  CloseParagraphWithGap(proc);
}

void EndBlockquote(TokenRecord *, Proc *proc) {
  if (proc->save.blockquoteDepth == 0) return;
  --proc->save.blockquoteDepth;
  CloseParagraphWithGap(proc);
}

void StartLine(TokenRecord *, Proc *proc) { EndParagraphIfText(proc); }

void EndLine(TokenRecord *, Proc *proc) { EndParagraphIfText(proc); }

void StartRule(TokenRecord *, Proc *proc) {
  const bool inTable = InTable(proc);
  int32_t width = inTable ? CurrentColumnWidth(proc) : kPageWidth;
  const uint32_t shade = HasAttribute(kAttrNoshade, proc) ? kShadeNoShade : kShadeSolid;
  int32_t thickness = LengthAttribute(kAttrSize, proc);
  if (thickness < 1) thickness = 1;

  const int32_t given = LengthAttribute(kAttrWidth, proc);
  if (given > 0) {
    width = given;
  } else if (given < 0) {
    // A percentage (negated by the parser) is a share of the page width.
    const int64_t percent = -int64_t(given);
    width = int32_t((percent < 100 ? percent : 100) * kPageWidth / 100);
  }

  uint32_t placement = kPlaceInTable;
  int32_t offset = 0;
  if (!inTable) {
    char align[kSmallValue];
    ReadValue(kAttrAlign, align, sizeof align, proc);
    if (CompareNoCase(align, "left") == 0 || CompareNoCase(align, "bleedleft") == 0) {
      placement = kPlaceLeft;
    } else if (CompareNoCase(align, "right") == 0 || CompareNoCase(align, "bleedright") == 0) {
      placement = kPlaceRight;
      offset = width;
    } else {
      placement = kPlaceCentred;
      offset = -(width / 2);
    }
  }
  EndParagraphIfOpen(proc);
  EmitRule(placement, offset, 0, shade, width, thickness, proc);
}

void StartNote(TokenRecord *token, Proc *proc) {
  uint8_t style = kStyleNotePlain;
  char role[8];
  if (ReadValue(kAttrRole, role, sizeof role, proc)) {
    if (CompareNoCase(role, "note") == 0)
      style = kStyleNote;
    else if (CompareNoCase(role, "caution") == 0)
      style = kStyleCaution;
    else if (CompareNoCase(role, "warning") == 0)
      style = kStyleWarning;
  }
  token->style = style;
  proc->save.noteKind = style;
  EndParagraphIfOpen(proc);
  EmitNoteRule(style, proc);
  ShowSourceImage(proc);
  ApplyGenericPath(token, proc);
}

void EndNote(TokenRecord *, Proc *proc) {
  EndParagraphIfText(proc);
  EmitNoteRule(proc->save.noteKind, proc);  // matches the rule above the note
}

void StartDefinitionList(TokenRecord *token, Proc *proc) {
  EnterListLevel(proc);
  if (ListLevelRecord *record = CurrentListRecord(proc)) {
    record->kind = uint16_t((record->kind & ~kListKindMask) | kListDefinition);
    SetKindBit(&record->kind, kListCompact, HasAttribute(kAttrCompact, proc) != 0);
  }
  SaveData &s = proc->save;
  if (s.paraFlags & (kParaText | kParaOpen)) {
    ParagraphBreak(proc);
    // An outermost list that is not compact is set off by an empty paragraph.
    if (s.listLevel == 0 && !(s.lists[0].kind & kListCompact)) ParagraphBreak(proc);
  }
  ApplyGenericPath(token, proc);
}

void EndDefinitionList(TokenRecord *, Proc *proc) { CloseList(proc); }

void StartDefinitionTerm(TokenRecord *, Proc *proc) {
  EndParagraphIfText(proc);
  SaveData &s = proc->save;
  if (s.listLevel >= kListLevels) {
    EmitUnicodeChar(kBulletDisc, proc);
  } else if (ListLevelRecord *record = CurrentListRecord(proc)) {
    SetKindBit(&record->kind, kListCompact, HasAttribute(kAttrCompact, proc) != 0);
    ++record->itemCount;
  }
  if (s.listLevel == 0)
    s.dtAtTopLevel = 1;
  else
    s.dtTabPending = 1;
}

void StartDefinition(TokenRecord *token, Proc *proc) {
  SaveData &s = proc->save;
  if (s.dtTabPending) {
    EmitTab(proc);  // the definition follows its term on the same line
    s.dtTabPending = 0;
  }
  if (s.listLevel >= kListLevels) {
    EndParagraphIfOpen(proc);
    EmitTab(proc);  // the definition follows its term on the same line
  } else if (ListLevelRecord *record = CurrentListRecord(proc)) {
    SetKindBit(&record->kind, kListCompact, HasAttribute(kAttrCompact, proc) != 0);
    ++record->itemCount;
    if (record->itemCount > 1 && !(record->kind & kListCompact)) ParagraphBreak(proc);
  }
  ApplyGenericPath(token, proc);
}

void StartListHeader(TokenRecord *token, Proc *proc) {
  if (ListLevelRecord *record = CurrentListRecord(proc)) record->kind |= kListHeader;
  proc->save.paraFlags &= ~kParaHanging;
  ApplyGenericPath(token, proc);
}

void StartSelect(TokenRecord *, Proc *proc) { proc->save.modeFlags |= kModeSelect; }

void EndSelect(TokenRecord *, Proc *proc) { proc->save.modeFlags &= ~kModeSelect; }

void StartForm(TokenRecord *, Proc *proc) { EndParagraphIfOpen(proc); }

void StartOption(TokenRecord *, Proc *proc) {
  // Each option of a selection list starts its own paragraph.
  if (proc->save.modeFlags & kModeSelect) EndParagraphIfOpen(proc);
}

void EndFormOrOption(TokenRecord *, Proc *proc) { EndParagraphIfOpen(proc); }

void StartInput(TokenRecord *, Proc *proc) {
  char *value = AttributeBuffer(proc);
  if (!value || !ReadValue(kAttrType, value, kBufferLimit, proc)) return;
  if (CompareNoCase(value, "text") != 0) return;
  if (ReadValue(kAttrValue, value, kBufferLimit, proc)) EmitString(value, proc);
}

}  // namespace hf
