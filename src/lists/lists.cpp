// Lists: the start of ordered, unordered, menu and directory lists with
// their default bullets, numbering and start values; list items with their
// own numbers, bullets and images; the emission of an item's label; and the
// list ends.
#include "emit/emit.h"
#include "frame/arrays.h"
#include "frame/so.h"
#include "lexer/reference.h"
#include "lexer/token.h"
#include "lexer/values.h"
#include "lexer/vocab.h"
#include "lists/lists.h"
#include "state/levels.h"
#include "state/stack.h"

namespace hf {
namespace {

constexpr uint8_t kLabelFont = kFontSerif;
// How far a dingbat value beginning with "&" is searched for the ';' that
// ends its reference (the value itself is shorter).
constexpr uint32_t kDingbatCutScan = 1023;

uint16_t WithKind(uint16_t kind, uint16_t listKind) { return uint16_t((kind & ~kListKindMask) | listKind); }

// The numbering bits a type word names: the one-letter forms compared
// exactly, the long words without regard to case; `unknown` otherwise.
uint16_t NumberingOfType(const char *type, uint16_t unknown) {
  if (CompareExact(type, "A") == 0) return kListUpperAlpha;
  if (CompareExact(type, "a") == 0) return kListLowerAlpha;
  if (CompareExact(type, "I") == 0) return kListUpperRoman;
  if (CompareExact(type, "i") == 0) return kListLowerRoman;
  if (CompareExact(type, "1") == 0) return kListDecimal;
  if (CompareNoCase(type, "upperalpha") == 0) return kListUpperAlpha;
  if (CompareNoCase(type, "loweralpha") == 0) return kListLowerAlpha;
  if (CompareNoCase(type, "upperroman") == 0) return kListUpperRoman;
  if (CompareNoCase(type, "lowerroman") == 0) return kListLowerRoman;
  return unknown;
}

uint16_t BulletOfType(const char *type) {
  if (CompareNoCase(type, "circle") == 0) return kBulletCircle;
  if (CompareNoCase(type, "square") == 0) return kBulletSquare;
  return kBulletDisc;
}

// A bullet image id that names an image: 0 is none, and -1 is what a source
// that could not be registered gives.
bool IsImage(uint32_t id) { return id != 0 && id != 0xFFFFFFFF; }

// The default bullets of the levels a list start is about to open.
void SetDefaultBullets(Proc *proc) {
  SaveData &s = proc->save;
  if (s.listLevel < 0) {
    for (int i = 0; i < kListLevels; ++i)
      s.lists[i].bullet = i == 0 ? kBulletDisc : i == 1 ? kBulletCircle : kBulletSquare;
    return;
  }
  const ListLevelRecord *current = CurrentListRecord(proc);
  if (!current || (current->kind & kListKindMask) != kListDefinition) return;
  // Lists inside a definition list start over with the first bullet.
  for (int i = s.listLevel + 1; i < kListLevels; ++i) {
    const int depth = i - s.listLevel;
    s.lists[i].bullet = depth == 1 ? kBulletDisc : depth == 2 ? kBulletCircle : kBulletSquare;
  }
}

void StartOrdered(ListLevelRecord *record, Proc *proc) {
  record->kind = WithKind(record->kind, kListOrdered);
  record->skip = 0;
  record->kind &= ~kListHeader;
  SetKindBit(&record->kind, kListHierarchical, HasAttribute(kAttrInherit, proc) != 0);
  SetKindBit(&record->kind, kListCompact, HasAttribute(kAttrCompact, proc) != 0);

  char value[32];
  if (ReadValue(kAttrStart, value, sizeof value, proc) || ReadValue(kAttrSeqnum, value, sizeof value, proc)) {
    const int64_t count = int64_t(ParseLength(value, kUnitNone, proc)) - 1;
    record->itemCount = uint16_t(count < 0 ? 0 : count > UINT16_MAX ? UINT16_MAX : count);
  } else if (HasAttribute(kAttrContinue, proc)) {
    record->itemCount = record->lastCount;
  } else {
    record->itemCount = 0;
  }

  record->kind &= uint16_t(~kListNumberingMask);
  char type[12];
  const bool typed = ReadValue(kAttrType, type, sizeof type, proc) != 0;
  record->kind |= typed ? NumberingOfType(type, kListDecimal) : uint16_t(kListDecimal);
}

void StartUnordered(ListLevelRecord *record, Proc *proc) {
  record->kind = WithKind(record->kind, kListUnordered);
  record->itemCount = 0;
  SetKindBit(&record->kind, kListCompact, HasAttribute(kAttrCompact, proc) != 0);
  record->bulletImage = 0;
  record->kind &= ~kListHeader;

  if (HasAttribute(kAttrPlain, proc)) {
    record->bullet = 0;
    return;
  }
  char *src = AttributeBuffer(proc);
  if (src && ReadValue(kAttrSrc, src, kBufferLimit, proc)) {
    record->bulletImage = uint32_t(RegisterString(src, proc));
    record->bullet = 0;
    return;
  }
  char type[16];
  if (ReadValue(kAttrType, type, sizeof type, proc)) {
    record->bullet = BulletOfType(type);
    return;
  }
  char dingbat[32];
  if (GetRawAttribute(kAttrDingbat, dingbat, sizeof dingbat, proc)) {
    if (dingbat[0] != '&') {
      // A reference name without its "&" ("bull", "#9679"), else the character.
      const uint16_t c = ReferenceValue(dingbat);
      record->bullet = c ? c : uint16_t(static_cast<unsigned char>(dingbat[0]));
    } else {
      const uint16_t c = DingbatReference(dingbat, kDingbatCutScan);
      record->bullet = c ? c : kBulletDisc;
    }
  }
  // Otherwise the level keeps its default bullet.
}

// The label of an unordered item, or 0 with *image set to the image to show
// in its place (0 for none).
uint16_t UnorderedLabel(const ListLevelRecord *record, uint32_t *image, Proc *proc) {
  uint16_t label = record->bullet;
  *image = 0;
  if (record->bulletImage != 0) {
    *image = record->bulletImage;
    label = 0;
  }
  char *value = AttributeBuffer(proc);
  if (value && ReadValue(kAttrSrc, value, kBufferLimit, proc)) {
    *image = uint32_t(RegisterString(value, proc));
    return 0;
  }
  char type[15];
  if (ReadValue(kAttrType, type, sizeof type, proc)) {
    *image = 0;
    return BulletOfType(type);
  }
  if (value && GetRawAttribute(kAttrDingbat, value, kBufferLimit, proc)) {
    *image = 0;
    const uint16_t c = value[0] == '&' ? DingbatReference(value, kBufferLimit) : ReferenceValue(value);
    return c ? c : record->bullet;
  }
  return label;
}

// The label of an ordered item: its number (taken from the record when the
// label is shown); sets the item's count, skip and numbering style.
uint16_t OrderedLabel(ListLevelRecord *record, Proc *proc) {
  uint16_t label = kListUnknownType;
  record->itemStyle = record->kind;
  char value[31];
  if (ReadValue(kAttrValue, value, sizeof value, proc)) {
    if (const int32_t number = ParseLength(value, kUnitNone, proc)) record->itemCount = uint16_t(number);
  } else if (ReadValue(kAttrSkip, value, sizeof value, proc)) {
    record->skip = uint16_t(ParseLength(value, kUnitNone, proc));  // applied at the next item
  }
  char type[12];
  if (ReadValue(kAttrType, type, sizeof type, proc)) {
    label = NumberingOfType(type, kListUnknownType);
    record->itemStyle = uint16_t((record->itemStyle & ~kListNumberingMask) | label);
  }
  return label;
}

void ShowLabel(uint16_t label, uint32_t image, Proc *proc) {
  if (IsImage(image)) {
    AnnounceGraphicById(int32_t(image), -1, 0, 0, 0, proc);
    EmitTab(proc);
  } else if (label) {
    EmitItemLabel(label, proc);
  }
}

}  // namespace

void StartList(TokenRecord *token, Proc *proc) {
  SaveData &s = proc->save;
  if (s.paraFlags & (kParaText | kParaOpen)) {
    // A list after text starts a new paragraph; an outermost list is set off
    // by an empty one.
    if (s.paraFlags & kParaText) ParagraphBreak(proc);
    if (s.listLevel < 0) ParagraphBreak(proc);
  }
  SetDefaultBullets(proc);
  EnterListLevel(proc);

  if (ListLevelRecord *record = CurrentListRecord(proc)) {
    switch (token->tag) {
      case kTagOl:
        StartOrdered(record, proc);
        break;
      case kTagUl:
        StartUnordered(record, proc);
        break;
      case kTagMenu:
        record->kind = WithKind(record->kind, kListMenu);
        record->itemCount = 0;
        break;
      case kTagDir:
        record->kind = WithKind(record->kind, kListDir);
        record->itemCount = 0;
        break;
      default:
        break;
    }
  }
  s.paraFlags |= kParaHanging;
}

void StartListItem(Proc *proc) {
  SaveData &s = proc->save;
  if (s.listLevel < 0) {
    // An item outside any list only ends the open paragraph.
    if (s.paraFlags & (kParaText | kParaOpen)) ParagraphBreak(proc);
    return;
  }
  if (s.paraFlags & kParaText) ParagraphBreak(proc);

  ListLevelRecord *record = CurrentListRecord(proc);
  if (!record) {
    // Deeper than the records reach: a plain bullet.
    EmitUnicodeChar(kBulletDisc, proc);
  } else {
    const uint16_t kind = record->kind & kListKindMask;
    if (kind == kListDefinition) return;

    uint16_t label = 0;
    uint32_t image = 0;
    ++record->itemCount;
    if (kind == kListOrdered) {
      record->itemCount = uint16_t(record->itemCount + record->skip);
      record->skip = 0;
      label = OrderedLabel(record, proc);
    } else if (kind == kListUnordered) {
      label = UnorderedLabel(record, &image, proc);
    } else if (kind == kListMenu || kind == kListDir) {
      label = kBulletDisc;
    } else {
      label = record->bullet;
    }
    record->kind &= ~kListHeader;

    // The label of an item inside a link is not underlined.
    const bool inLink = (s.modeFlags & kModeLink) != 0;
    if (inLink) SoValue(proc, SO_VALUE_ATTRIBUTE, SO_ATTR_UNDERLINE, 0, 0);
    ShowLabel(label, image, proc);
    if (inLink) SoValue(proc, SO_VALUE_ATTRIBUTE, SO_ATTR_UNDERLINE, 1, 0);
  }
  s.paraFlags = uint16_t((s.paraFlags & ~(kParaText | kParaOpen)) | kParaHanging);
}

void CloseList(Proc *proc) {
  SaveData &s = proc->save;
  EndParagraphIfText(proc);
  if (s.listLevel == 0 && !(s.lists[0].kind & kListCompact)) ParagraphBreak(proc);
  LeaveListLevel(proc);
}

void EndOrderedList(TokenRecord *, Proc *proc) {
  // A later ol with `continue` at this level goes on from here.
  if (ListLevelRecord *record = CurrentListRecord(proc)) record->lastCount = record->itemCount;
  CloseList(proc);
}

void EndUnorderedList(TokenRecord *, Proc *proc) { CloseList(proc); }

void EndMenuOrDir(TokenRecord *, Proc *proc) {
  CloseParagraphWithGap(proc);
  LeaveListLevel(proc);
}

void EmitItemLabel(uint16_t label, Proc *proc) {
  SaveData &s = proc->save;
  if (label == 0 || s.listLevel < 0) return;
  const FormatLevel *level = CurrentLevel(proc);
  if (!level) return;
  s.paraFlags |= kParaText;

  // Labels are sent as Unicode in the label font.
  const uint32_t announced = s.announcedCharset;
  const bool switchSet = announced != VW_HOST_CHARSET_UNICODE;
  if (switchSet) {
    s.announcedCharset = VW_HOST_CHARSET_UNICODE;
    SoCharset(proc, VW_HOST_CHARSET_UNICODE);
  }
  const uint8_t font = level->font;
  const bool switchFont = font != kLabelFont;
  if (switchFont) EmitFont(kLabelFont, proc);

  const ListLevelRecord *record = CurrentListRecord(proc);
  bool shown = true;
  if (!record) {
    EmitUnicodeChar(kBulletDisc, proc);
  } else if ((record->kind & kListKindMask) == kListOrdered) {
    // Without a buffer the number, its "." and the tab are left out.
    char number[kScratchSize] = {};
    shown = GrantScratch(proc);
    if (shown) {
      NumberText(s.listLevel, number, kBufferLimit, proc);
      EmitString(number, proc);
      EmitUnicodeChar('.', proc);
    }
  } else {
    EmitUnicodeChar(label, proc);
  }
  if (shown) EmitTab(proc);

  if (switchFont) EmitFont(font, proc);
  if (switchSet) {
    s.announcedCharset = announced;
    SoCharset(proc, announced);
  }
}

}  // namespace hf
