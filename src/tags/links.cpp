// Links and bookmarks. A link range wraps the text of an `a` with `href`, a
// bookmark range marks a named anchor or a tag's `id`; `area` (inside a
// `map`), `inc` and `frame` (in a frameset), whose content cannot be shown,
// become a one-line paragraph whose text is the target address and which is
// itself a link. Every target is described to the host, as a registered
// string, before the range that uses it opens.
#include "emit/emit.h"
#include "frame/arrays.h"
#include "frame/check.h"
#include "frame/so.h"
#include "lexer/values.h"
#include "lexer/vocab.h"
#include "tags/handlers.h"
#include "tags/tags.h"

namespace hf {
namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// Link text is coloured and underlined by calls of its own, not by a
// formatting level, so the element's level stays that of its container.
void BeginLinkText(Proc *proc) {
  SoTextColor(proc, 0, proc->save.linkColor & kColourRgbMask);
  SoValue(proc, SO_VALUE_ATTRIBUTE, SO_ATTR_UNDERLINE, 1, 0);
}

void EndLinkText(Proc *proc) {
  SoTextColor(proc, proc->save.textColorKind, proc->save.textColor & kColourRgbMask);
  SoValue(proc, SO_VALUE_ATTRIBUTE, SO_ATTR_UNDERLINE, 0, 0);
}

uint16_t OpenLinkRange(const VwLinkRecord &record, Proc *proc) {
  const uint16_t number = ++proc->save.linkId;
  SoRangeBegin(proc, SO_RANGE_LINK, number, &record);
  return number;
}

// Which of the attributes an anchor asks about the tag lists at all: one
// pass over the attribute entries, so that an attribute the tag does not
// have (most anchors have no title and no name) is not looked for again.
struct AnchorAttributes {
  bool href = false, title = false, name = false;
};

AnchorAttributes ListedAnchorAttributes(const Proc *proc) {
  AnchorAttributes listed;
  const uint16_t count = proc->attributeCount < kMaxAttributes ? proc->attributeCount : kMaxAttributes;
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t id = proc->attributes[i].id;
    listed.href |= id == kAttrHref;
    listed.title |= id == kAttrTitle;
    listed.name |= id == kAttrName;
  }
  return listed;
}

// The link of an `a` whose address is in `href` (read with every "&" as
// written, so the host gets the address as the document gives it); `title`
// is false when the tag has no title attribute.
void OpenLink(char *href, bool title, Proc *proc) {
  VwKnownTarget known;
  const bool isKnown = FindKnownTarget(href, proc, &known);
  const int32_t addressId = RegisterString(href, proc);
  int32_t titleId = -1;
  if (!title)
    href[0] = 0;  // the buffer as a look-up that finds nothing leaves it
  else if (ReadValue(kAttrTitle, href, kBufferLimit, proc))
    titleId = RegisterString(href, proc);

  VwLinkRecord record;
  if (isKnown) {
    // A part the caller holds: named by the address itself.
    record.StringId = uint32_t(addressId);
    record.Target = DescribeTarget(kTargetNamed, uint32_t(addressId), proc);
  } else if (addressId != -1) {
    record.StringId = uint32_t(titleId);
    record.Target = DescribeTarget(kTargetAddress, uint32_t(addressId), proc);
  } else {
    record.StringId = uint32_t(titleId);
    record.Target = kNone;
  }
  record.HasString = record.StringId != kNone ? 1 : 0;
  proc->save.modeFlags |= kModeLink;
  OpenLinkRange(record, proc);
  BeginLinkText(proc);
}

void OpenBookmark(const char *name, Proc *proc) {
  proc->save.modeFlags |= kModeBookmark;
  const uint32_t nameId = uint32_t(RegisterString(name, proc));
  DescribeTarget(kTargetNamed, nameId, proc);  // the host's target is not used
  const uint16_t number = ++proc->save.bookmarkId;
  const VwLinkRecord record = {0, nameId, 0};
  SoRangeBegin(proc, SO_RANGE_BOOKMARK, number, &record);
}

// How the paragraph of a link paragraph is opened.
enum class ParagraphOrder {
  kAfterRange,         // area, frame: the range opens, then the open paragraph ends
  kBeforeDescription,  // inc: the open paragraph ends before the target is described
};

// A paragraph of its own whose text is the address and which is itself a
// link: the stand-in for content that cannot be shown.
void LinkParagraph(const char *address, ParagraphOrder order, Proc *proc) {
  const int32_t id = RegisterString(address, proc);
  if (order == ParagraphOrder::kBeforeDescription) EndParagraphIfOpen(proc);
  const VwLinkRecord record = {0, id != -1 ? DescribeTarget(kTargetAddress, uint32_t(id), proc) : kNone, kNone};
  const uint16_t number = OpenLinkRange(record, proc);
  BeginLinkText(proc);
  if (order == ParagraphOrder::kAfterRange) EndParagraphIfOpen(proc);
  EmitString(address, proc);
  ParagraphBreak(proc);
  EndLinkText(proc);
  SoRangeEnd(proc, SO_RANGE_LINK, number);
}

bool LinkOpen(const Proc *proc) { return (proc->save.modeFlags & kModeLink) != 0; }

}  // namespace

// A tag with an id value marks its place with an empty bookmark range.
void MakeIdBookmark(Proc *proc) {
  // The read loop holds the buffer for the whole call. An empty id names
  // nothing: like every empty value, it counts as absent.
  char *value = AttributeBuffer(proc);
  if (HF_NEVER(!value) || !ReadValue(kAttrId, value, kBufferLimit, proc)) return;
  const uint16_t number = ++proc->save.bookmarkId;
  const uint32_t nameId = uint32_t(RegisterString(value, proc));
  DescribeTarget(kTargetNamed, nameId, proc);
  const VwLinkRecord record = {0, nameId, 0};
  SoRangeBegin(proc, SO_RANGE_BOOKMARK, number, &record);
  SoRangeEnd(proc, SO_RANGE_BOOKMARK, number);
}

// Anchors do not nest: the element stack ends an open `a` before a new one
// arrives. A range that is open all the same (its element was lost) keeps
// the new tag's href or name from opening another.
void StartAnchor(TokenRecord *, Proc *proc) {
  char *value = AttributeBuffer(proc);
  if (HF_NEVER(!value)) return;
  const AnchorAttributes listed = ListedAnchorAttributes(proc);
  // An attribute the tag does not list leaves the buffer as a look-up that
  // finds nothing does: empty.
  if (!LinkOpen(proc)) {
    if (!listed.href)
      value[0] = 0;
    else if (GetRawAttribute(kAttrHref, value, kBufferLimit, proc))
      OpenLink(value, listed.title, proc);
  }
  if (!(proc->save.modeFlags & kModeBookmark)) {
    if (!listed.name)
      value[0] = 0;
    else if (ReadValue(kAttrName, value, kBufferLimit, proc))
      OpenBookmark(value, proc);
  }
}

void EndAnchor(TokenRecord *, Proc *proc) {
  SaveData &s = proc->save;
  if (s.modeFlags & kModeLink) {
    EndLinkText(proc);
    SoRangeEnd(proc, SO_RANGE_LINK, s.linkId);
    s.modeFlags &= ~kModeLink;
  }
  if (s.modeFlags & kModeBookmark) {
    SoRangeEnd(proc, SO_RANGE_BOOKMARK, s.bookmarkId);
    s.modeFlags &= ~kModeBookmark;
  }
}

void StartMap(TokenRecord *, Proc *proc) { proc->save.modeFlags |= kModeMap; }

void EndMap(TokenRecord *, Proc *proc) { proc->save.modeFlags &= ~kModeMap; }

// One area of an image map: a link paragraph naming its address.
void StartArea(TokenRecord *, Proc *proc) {
  if (!(proc->save.modeFlags & kModeMap) || LinkOpen(proc)) return;
  char *href = AttributeBuffer(proc);
  if (HF_NEVER(!href) || !ReadValue(kAttrHref, href, kBufferLimit, proc)) return;
  LinkParagraph(href, ParagraphOrder::kAfterRange, proc);
}

// An included document: a link paragraph naming its source.
void StartInclude(TokenRecord *, Proc *proc) {
  if (LinkOpen(proc)) return;
  char *src = AttributeBuffer(proc);
  if (HF_NEVER(!src) || !ReadValue(kAttrSrc, src, kBufferLimit, proc)) return;
  LinkParagraph(src, ParagraphOrder::kBeforeDescription, proc);
}

// Each frame of a frameset becomes a link paragraph naming its source.
void StartFrame(TokenRecord *, Proc *proc) {
  if (!(proc->save.modeFlags & kModeFrameset) || LinkOpen(proc)) return;
  char *src = AttributeBuffer(proc);
  if (HF_NEVER(!src) || !ReadValue(kAttrSrc, src, kBufferLimit, proc)) return;
  LinkParagraph(src, ParagraphOrder::kAfterRange, proc);
}

}  // namespace hf
