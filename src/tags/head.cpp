// The document's head and what it says about the document: the HTML version
// and direction of `html`, the character set that `meta` declares (looked
// for ahead by `head`, so that the switch comes before the title is read),
// document properties from `meta`, `base` and `link`, and the title. Also
// the modes and ranges opened by start tags without visible content of their
// own: script and style (their text dropped, their tags still handled) and
// comment regions kept apart as hidden text.
#include <cstring>

#include "emit/emit.h"
#include "frame/arrays.h"
#include "frame/so.h"
#include "input/decode.h"
#include "input/stream.h"
#include "lexer/token.h"
#include "lexer/values.h"
#include "lexer/vocab.h"
#include "tags/handlers.h"

namespace hf {
namespace {

// Property ids of the document property ranges.
constexpr uint32_t kPropertyDescription = 1;
constexpr uint32_t kPropertyKeywords = 2;
constexpr uint32_t kPropertyAuthor = 4;
constexpr uint32_t kPropertySubject = 5;
constexpr uint32_t kPropertyTitle = 6;
constexpr uint32_t kPropertyGenerator = 0x1D;
constexpr uint32_t kPropertyVersion = 0x39;
constexpr uint32_t kPropertyBase = 0x3B;
constexpr uint32_t kPropertyOther = 0xA2;  // a named value; its name follows in a label range

constexpr uint32_t kHiddenRangeEnd = 0xFFFFFFFF;  // the number that closes a hidden region

constexpr uint16_t kShortValue = 63;      // limit of `version` and `dir`
constexpr size_t kMaxPropertyBytes = 511;  // byte-by-byte property texts are cut here

// The paragraph state after the title's range: nothing emitted, no text.
void ClearParagraph(Proc *proc) {
  proc->save.paraFlags &= ~(kParaText | kParaOpen);
  proc->save.lastChar = 0;
}

// A document property's text through EmitString. It is not part of the
// document's body: after it the paragraph is as it was before, so that a
// property read in the head does not leave an empty paragraph at the start
// of the body, nor one inside a paragraph its blank.
void EmitPropertyString(const char *text, Proc *proc) {
  const uint16_t flags = proc->save.paraFlags & (kParaText | kParaOpen);
  const uint16_t lastChar = proc->save.lastChar;
  EmitString(text, proc);
  proc->save.paraFlags = (proc->save.paraFlags & ~(kParaText | kParaOpen)) | flags;
  proc->save.lastChar = lastChar;
}

// How a property's text goes out.
enum class PropertyText {
  kString,  // through EmitString: a line feed ends a paragraph
  kBytes,   // each byte as one character call, at most 511 bytes
};

// One document property: its range around its text.
void PropertyRange(uint32_t id, const char *text, PropertyText form, Proc *proc) {
  SaveData &s = proc->save;
  ++s.annotationId;
  SoRangeBegin(proc, SO_RANGE_PROPERTY, s.annotationId, &id);
  if (form == PropertyText::kString) {
    EmitPropertyString(text, proc);
  } else {
    const size_t n = strnlen(text, kMaxPropertyBytes);
    for (size_t i = 0; i < n; ++i) SoEmitChar(proc, uint8_t(text[i]));
  }
  SoRangeEnd(proc, SO_RANGE_PROPERTY, s.annotationId);
}

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 0x20) : c; }

// The first occurrence of `word` (lower case) in `text`, ASCII letters
// compared without case; null when there is none.
const char *FindNoCase(const char *text, const char *word) {
  const size_t n = std::strlen(word);
  for (; *text; ++text) {
    size_t i = 0;
    while (i < n && FoldCase(text[i]) == word[i]) ++i;  // stops at the text's NUL
    if (i == n) return text;
  }
  return nullptr;
}

// The character-set name that the last tag (a meta) declares, read into
// `buffer` (kScratchSize bytes): its `charset` value, or the name after
// "charset=" in the `content` of an `http-equiv` content-type declaration.
// Null when it names none.
const char *DeclaredCharsetName(char *buffer, Proc *proc) {
  if (ReadValue(kAttrCharset, buffer, kBufferLimit, proc)) return buffer;
  if (!ReadValue(kAttrHttpEquiv, buffer, kBufferLimit, proc) || CompareNoCase(buffer, "content-type") != 0)
    return nullptr;
  if (!ReadValue(kAttrContent, buffer, kBufferLimit, proc)) return nullptr;
  const char *word = FindNoCase(buffer, "charset");
  if (!word) return nullptr;
  const char *equals = std::strchr(word + std::strlen("charset"), '=');
  if (!equals || equals[1] == 0) return nullptr;
  return equals + 1;
}

// The switch rule of a meta tag: a set it names becomes the current set
// where the start of the input leaves room for it. True when it names one.
bool ApplyMetaCharset(Proc *proc) {
  char *buffer = AttributeBuffer(proc);
  if (!buffer) return false;
  const char *name = DeclaredCharsetName(buffer, proc);
  if (!name) return false;
  ApplyDeclaredCharset(LookupCharset(name), proc);
  return true;
}

bool IsDocumentFrame(uint8_t tag) { return tag == kTagHtml || tag == kTagBody || tag == kTagHead; }

// Reads the head ahead for a meta that names the character set and applies
// it there, then returns to where it started: the title and everything else
// before that meta are then read in the declared set. Stops at the end of
// the input, at an html, body or head tag, or at the first meta that names
// a set (whether or not the set could be applied).
void LookAheadForCharset(Proc *proc) {
  if (proc->inputFlags || !AttributeBuffer(proc)) return;
  char text[kScratchSize] = {};
  if (!GrantScratch(proc)) return;
  // The head tag keeps its attribute entries.
  AttributeEntry saved[kMaxAttributes];
  std::memcpy(saved, proc->attributes, sizeof saved);
  const uint16_t savedCount = proc->attributeCount;
  const uint32_t start = TellPosition(proc);

  for (;;) {
    TokenRecord token = {0, 0, -1, 0, 0};
    NextToken(&token, text, kBufferLimit, proc);
    if (proc->inputFlags) break;
    if (!(token.flags & (kTokStart | kTokEnd))) continue;  // text and references are passed over
    if (IsDocumentFrame(token.tag)) break;
    if (token.tag == kTagMeta && (token.flags & kTokStart) && ApplyMetaCharset(proc)) break;
  }

  SeekPosition(proc, start);
  // The end of the input met ahead lies beyond the reading position.
  proc->inputFlags &= kInputNoMemory;
  std::memcpy(proc->attributes, saved, sizeof saved);
  proc->attributeCount = savedCount;
}

// The property id of a meta name; names outside the table are other values.
uint32_t MetaPropertyId(const char *name) {
  struct Named {
    const char *name;
    uint32_t id;
  };
  static constexpr Named kNames[] = {
      {"description", kPropertyDescription}, {"keywords", kPropertyKeywords},
      {"author", kPropertyAuthor},           {"subject", kPropertySubject},
      {"generator", kPropertyGenerator},
  };
  for (const Named &n : kNames)
    if (CompareNoCase(name, n.name) == 0) return n.id;
  return kPropertyOther;
}

}  // namespace

void StartHtml(TokenRecord *, Proc *proc) {
  SaveData &s = proc->save;
  char *value = AttributeBuffer(proc);
  if (value && ReadValue(kAttrVersion, value, kShortValue, proc))
    PropertyRange(kPropertyVersion, value, PropertyText::kString, proc);
  s.modeFlags |= kModeHtml;
  if (value && ReadValue(kAttrDir, value, kShortValue, proc) && CompareNoCase(value, "rtl") == 0) {
    s.rightToLeft = 1;
    SoValue(proc, SO_VALUE_RTL, 1, 0, 0);
  }
}

void EndHtml(TokenRecord *, Proc *proc) { proc->save.modeFlags &= ~(kModeHtml | kModeHead); }

void StartHead(TokenRecord *, Proc *proc) {
  proc->save.modeFlags |= kModeHead;
  LookAheadForCharset(proc);
}

void EndHead(TokenRecord *, Proc *proc) { proc->save.modeFlags &= ~kModeHead; }

void StartMeta(TokenRecord *, Proc *proc) {
  ApplyMetaCharset(proc);
  // A named value becomes a document property.
  char *name = AttributeBuffer(proc);
  if (!name || !ReadValue(kAttrName, name, kBufferLimit, proc)) return;
  char content[kScratchSize] = {};
  if (!GrantScratch(proc)) return;
  if (ReadValue(kAttrContent, content, kBufferLimit, proc)) {
    SaveData &s = proc->save;
    const uint32_t id = MetaPropertyId(name);
    ++s.annotationId;
    SoRangeBegin(proc, SO_RANGE_PROPERTY, s.annotationId, &id);
    AnnounceCharset(proc);
    if (id == kPropertyOther) {
      SoRangeBegin(proc, SO_RANGE_PROPERTYNAME, s.annotationId, &id);
      EmitPropertyString(name, proc);
      SoRangeEnd(proc, SO_RANGE_PROPERTYNAME, s.annotationId);
    }
    EmitPropertyString(content, proc);
    SoRangeEnd(proc, SO_RANGE_PROPERTY, s.annotationId);
  }
}

void StartBase(TokenRecord *, Proc *proc) {
  char *href = AttributeBuffer(proc);
  if (href && ReadValue(kAttrHref, href, kBufferLimit, proc))
    PropertyRange(kPropertyBase, href, PropertyText::kBytes, proc);
}

void StartLink(TokenRecord *, Proc *proc) {
  // Only the author's address: a link whose rev is "made".
  char *value = AttributeBuffer(proc);
  if (!value || !ReadValue(kAttrRev, value, kBufferLimit, proc) || CompareNoCase(value, "made") != 0) return;
  if (ReadValue(kAttrHref, value, kBufferLimit, proc))
    PropertyRange(kPropertyAuthor, value, PropertyText::kBytes, proc);
}

void StartScript(TokenRecord *, Proc *proc) { proc->save.modeFlags |= kModeScript; }

void EndScript(TokenRecord *, Proc *proc) { proc->save.modeFlags &= ~kModeScript; }

void StartStyleSheet(TokenRecord *, Proc *proc) { proc->save.modeFlags |= kModeStyle; }

void EndStyleSheet(TokenRecord *, Proc *proc) { proc->save.modeFlags &= ~kModeStyle; }

void StartTitle(TokenRecord *, Proc *proc) {
  SaveData &s = proc->save;
  s.modeFlags |= kModeTitle;
  ClearParagraph(proc);
  ++s.annotationId;
  const uint32_t property = kPropertyTitle;
  SoRangeBegin(proc, SO_RANGE_PROPERTY, s.annotationId, &property);
  AnnounceCharset(proc);
}

void CloseTitle(Proc *proc) {
  SoRangeEnd(proc, SO_RANGE_PROPERTY, proc->save.annotationId);
  proc->save.modeFlags &= ~kModeTitle;
  ClearParagraph(proc);
}

void EndTitle(TokenRecord *, Proc *proc) {
  if (proc->save.modeFlags & kModeTitle) CloseTitle(proc);
}

void StartComment(TokenRecord *, Proc *proc) {
  SaveData &s = proc->save;
  s.modeFlags |= kModeComment;
  ++s.annotationId;
  SoRangeBegin(proc, SO_RANGE_HIDDEN, s.annotationId, nullptr);
}

void EndComment(TokenRecord *, Proc *proc) {
  if (!(proc->save.modeFlags & kModeComment)) return;
  proc->save.modeFlags &= ~kModeComment;
  SoRangeEnd(proc, SO_RANGE_HIDDEN, kHiddenRangeEnd);
}

}  // namespace hf
