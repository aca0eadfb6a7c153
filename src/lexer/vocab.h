// The built-in vocabulary: tag, attribute, entity, unit and character-set
// names, and the lookups over them. All tables are constant data shared by
// every instance; the lookups are pure functions of a NUL-terminated 8-bit
// name and allocate nothing.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace hf {

// Tag ids: the row positions of the tag table (stable: saved element
// stacks and token records store them).
enum TagId : uint8_t {
  kTagNone = 0,
  kTagBang = 1,
  kTagA = 2,
  kTagAbbrev = 3,
  kTagAbstract = 4,
  kTagAcronym = 5,
  kTagAdded = 6,
  kTagAddress = 7,
  kTagAnim = 8,
  kTagApplet = 9,
  kTagArea = 10,
  kTagArg = 11,
  kTagAu = 12,
  kTagB = 13,
  kTagBase = 14,
  kTagBasefont = 15,
  kTagBg = 16,
  kTagBgsound = 17,
  kTagBig = 18,
  kTagBlockquote = 19,
  kTagBody = 20,
  kTagBox = 21,
  kTagBr = 22,
  kTagByline = 23,
  kTagCaption = 24,
  kTagCenter = 25,
  kTagChanged = 26,
  kTagCite = 27,
  kTagCmd = 28,
  kTagCode = 29,
  kTagCol = 30,
  kTagComment = 31,
  kTagCredit = 32,
  kTagDd = 33,
  kTagDel = 34,
  kTagDfn = 35,
  kTagDir = 36,
  kTagDiv = 37,
  kTagDl = 38,
  kTagDt = 39,
  kTagEm = 40,
  kTagFig = 41,
  kTagFont = 42,
  kTagFootnote = 43,
  kTagForm = 44,
  kTagFrame = 45,
  kTagFrameset = 46,
  kTagH1 = 47,
  kTagH2 = 48,
  kTagH3 = 49,
  kTagH4 = 50,
  kTagH5 = 51,
  kTagH6 = 52,
  kTagHead = 53,
  kTagHr = 54,
  kTagHtml = 55,
  kTagHtmlplus = 56,
  kTagI = 57,
  kTagImage = 58,
  kTagImg = 59,
  kTagInc = 60,
  kTagInput = 61,
  kTagIns = 62,
  kTagIsindex = 63,
  kTagKbd = 64,
  kTagKey = 65,
  kTagL = 66,
  kTagLang = 67,
  kTagLh = 68,
  kTagLi = 69,
  kTagLink = 70,
  kTagListing = 71,
  kTagLit = 72,
  kTagMap = 73,
  kTagMargin = 74,
  kTagMarquee = 75,
  kTagMath = 76,
  kTagMenu = 77,
  kTagMeta = 78,
  kTagMh = 79,
  kTagNextid = 80,
  kTagNoframes = 81,
  kTagNote = 82,
  kTagObject = 83,
  kTagOl = 84,
  kTagOption = 85,
  kTagOver = 86,
  kTagP = 87,
  kTagParam = 88,
  kTagPerson = 89,
  kTagPlaintext = 90,
  kTagPre = 91,
  kTagQ = 92,
  kTagQuote = 93,
  kTagRemoved = 94,
  kTagRender = 95,
  kTagS = 96,
  kTagSamp = 97,
  kTagScript = 98,
  kTagSelect = 99,
  kTagSmall = 100,
  kTagSpan = 101,
  kTagStrike = 102,
  kTagStrong = 103,
  kTagStyle = 104,
  kTagSub = 105,
  kTagSup = 106,
  kTagSuper = 107,
  kTagTab = 108,
  kTagTable = 109,
  kTagTbody = 110,
  kTagTd = 111,
  kTagTextarea = 112,
  kTagText = 113,
  kTagTfoot = 114,
  kTagTh = 115,
  kTagThead = 116,
  kTagTitle = 117,
  kTagTr = 118,
  kTagTt = 119,
  kTagU = 120,
  kTagUl = 121,
  kTagVar = 122,
  kTagWbr = 123,
  kTagXmp = 124,
};

// Attribute ids of the attribute table (0 = unknown attribute).
enum AttrId : uint16_t {
  kAttrNone = 0,
  kAttrAction = 1,
  kAttrAlign = 2,
  kAttrAlink = 3,
  kAttrAlt = 4,
  kAttrBackground = 5,
  kAttrBehavior = 6,
  kAttrBgcolor = 7,
  kAttrBgproperties = 8,
  kAttrBorder = 9,
  kAttrCellpadding = 10,
  kAttrCellspacing = 11,
  kAttrChar = 12,
  kAttrCharoff = 13,
  kAttrChecked = 14,
  kAttrCheckedSize = 15,
  kAttrClass = 16,
  kAttrClassid = 17,
  kAttrCodebase = 18,
  kAttrCodetype = 19,
  kAttrColor = 20,
  kAttrCols = 21,
  kAttrColspan = 22,
  kAttrCompact = 23,
  kAttrContent = 24,
  kAttrContinue = 25,
  kAttrControls = 26,
  kAttrCoords = 27,
  kAttrData = 28,
  kAttrDeclare = 29,
  kAttrDingbat = 30,
  kAttrDir = 31,
  kAttrDirection = 32,
  kAttrDisabled = 33,
  kAttrDynsrc = 34,
  kAttrEnctype = 35,
  kAttrError = 36,
  kAttrFace = 37,
  kAttrFloat = 38,
  kAttrForms = 39,
  kAttrFrame = 40,
  kAttrHash = 41,
  kAttrHeight = 42,
  kAttrHref = 43,
  kAttrHspace = 44,
  kAttrHttpEquiv = 45,
  kAttrId = 46,
  kAttrIdref = 47,
  kAttrIndex = 48,
  kAttrInherit = 49,
  kAttrIsmap = 50,
  kAttrKey = 51,
  kAttrLang = 52,
  kAttrLink = 53,
  kAttrLoop = 54,
  kAttrLoopdelay = 55,
  kAttrLowsrc = 56,
  kAttrMarginheight = 57,
  kAttrMarginwidth = 58,
  kAttrMax = 59,
  kAttrMaxlength = 60,
  kAttrMethod = 61,
  kAttrMethods = 62,
  kAttrMin = 63,
  kAttrMultiple = 64,
  kAttrN = 65,
  kAttrName = 66,
  kAttrNofold = 67,
  kAttrNohref = 68,
  kAttrNoresize = 69,
  kAttrNoshade = 70,
  kAttrNowrap = 71,
  kAttrPlain = 72,
  kAttrRel = 73,
  kAttrRev = 74,
  kAttrRgb = 75,
  kAttrRole = 76,
  kAttrRows = 77,
  kAttrRowspan = 78,
  kAttrRules = 79,
  kAttrSalt = 80,
  kAttrScrollamount = 81,
  kAttrScrolldelay = 82,
  kAttrScrolling = 83,
  kAttrSeethru = 84,
  kAttrSelected = 85,
  kAttrSelectedValue = 86,
  kAttrSeqnum = 87,
  kAttrSeveral = 88,
  kAttrShape = 89,
  kAttrShapes = 90,
  kAttrSize = 91,
  kAttrSkip = 92,
  kAttrSpan = 93,
  kAttrSrc = 94,
  kAttrStandby = 95,
  kAttrStart = 96,
  kAttrStyle = 97,
  kAttrTag = 98,
  kAttrTarget = 99,
  kAttrText = 100,
  kAttrTitle = 101,
  kAttrTo = 102,
  kAttrType = 103,
  kAttrUnits = 104,
  kAttrUrl = 105,
  kAttrUrn = 106,
  kAttrUsemap = 107,
  kAttrValign = 108,
  kAttrValue = 109,
  kAttrVersion = 110,
  kAttrVlink = 111,
  kAttrVspace = 112,
  kAttrWidth = 113,
  kAttrWrap = 114,
  kAttrPluginspage = 115,
  kAttrCharset = 116,
};

// Tag class bits (exactly one per named row).
enum TagClassBits : uint8_t {
  kClassContainer = 0x01,   // takes an end tag that closes the elements above it
  kClassStructure = 0x02,   // body, head, html, htmlplus, noframes, p
  kClassEmpty = 0x04,       // never pushed on the element stack
  kClassImplied = 0x08,     // has implicit-close rules
  kClassFormatting = 0x10,  // generic start/end path through its style number
};

constexpr int kTagCount = 125;  // ids 0..124; a stored id of 125+ means no tag

struct TagRow {
  const char *name;  // "" for row 0
  uint8_t id;
  uint8_t cls;
  uint8_t style;
};

// The tag table, indexed by tag id. (Named kTagRows: kTagTable is the id of
// the "table" tag.)
extern const TagRow kTagRows[kTagCount];

// Class and style columns; ids of 125 or more give 0 (TagName gives "").
// Inline: every tag asks for its class.
inline uint8_t TagClass(unsigned id) { return id < kTagCount ? kTagRows[id].cls : 0; }
inline uint8_t TagStyle(unsigned id) { return id < kTagCount ? kTagRows[id].style : 0; }
const char *TagName(unsigned id);

// Rows of the name tables other than the tags, in their search order
// (ascending under the table's comparison).
struct NameCode {
  const char *name;
  uint16_t code;  // attribute id, code point, character-set code or unit code
};

constexpr int kAttributeCount = 116;
constexpr int kEntityCount = 315;
constexpr int kCharsetNameCount = 84;
constexpr int kUnitCount = 9;
extern const NameCode kAttributeTable[kAttributeCount];
extern const NameCode kEntityTable[kEntityCount];          // case-sensitive names
extern const NameCode kCharsetNameTable[kCharsetNameCount];
extern const NameCode kUnitTable[kUnitCount];

// Byte-string comparisons: difference of the first differing (folded) bytes as
// unsigned values. CompareNoCase folds ASCII A..Z only.
int CompareNoCase(const char *a, const char *b);
int CompareExact(const char *a, const char *b);

uint8_t LookupTag(const char *name);         // 0 when not found
uint16_t LookupAttribute(const char *name);  // 0 when not found
// The same for a name of len bytes (no NUL among them), as the token reader
// has it.
uint8_t LookupTagName(const char *name, size_t len);
uint16_t LookupAttributeName(const char *name, size_t len);
// The same when 16 bytes can be read from name on (those past len are not
// looked at): two word loads in place of a loop over the bytes.
uint8_t LookupTagNameWide(const char *name, size_t len);
uint16_t LookupAttributeNameWide(const char *name, size_t len);
// LookupTagNameWide for a name of tag-name bytes only (letters, digits, ":",
// "-", "_"), as the tag reader scans it: a cheaper case fold.
uint8_t LookupTagNameOfNameBytes(const char *name, size_t len);
uint16_t LookupAttributeNameOfNameBytes(const char *name, size_t len);
uint16_t LookupEntity(const char *name);     // case-sensitive; 0 when not found
uint16_t LookupCharset(const char *name);    // 0x1000 when not found
uint16_t LookupUnit(const char *name);       // 0 when not found

// Unit codes of LookupUnit.
enum UnitCode : uint16_t {
  kUnitNone = 0,
  kUnitPica = 2,
  kUnitInch = 3,
  kUnitCm = 4,
  kUnitMm = 5,
  kUnitEm = 6,
  kUnitEn = 7,
  kUnitPixel = 8,
  kUnitRelative = 9,
};

}  // namespace hf
