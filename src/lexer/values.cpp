// Attribute values as the handlers read them (empty counts as absent, "&"
// kept as written where a handler resolves references itself) and their
// parsers: lengths (units, percentages, relative values, hexadecimal
// numbers), colours and the align keyword.
#include "lexer/values.h"

#include <cstring>

#include "lexer/reference.h"
#include "lexer/token.h"
#include "lexer/vocab.h"

namespace hf {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Hexadecimal digits while they last, in 32 bits (colours read the low 24).
uint32_t ReadHex(const char *p) {
  uint32_t v = 0;
  for (; HexValue(*p) >= 0; ++p) v = v * 16 + uint32_t(HexValue(*p));
  return v;
}

constexpr int64_t kLengthMax = 0x7FFFFFFF;

int64_t Clamp(int64_t v) { return v > kLengthMax ? kLengthMax : v < -kLengthMax ? -kLengthMax : v; }

// Twips for a whole number of the unit, the divisions truncating in the
// order of the unit table. An em is the base font size (half-points, ten
// twips each), an en half of it.
int64_t WholeUnits(int64_t v, uint16_t unit, const Proc *proc) {
  switch (unit) {
    case kUnitPica: return v * 120;
    case kUnitInch: return v * 1440;
    case kUnitCm: return v * 5669280 / 10000;
    case kUnitMm: return ((v * 3937) / 10) * 1440 / 10000;
    case kUnitEm: return v * proc->save.baseFontSize * 10;
    case kUnitEn: return v * proc->save.baseFontSize * 5;
    case kUnitPixel: return v * 15;
    default: return v;
  }
}

// The same for a value in hundredths of the unit; the result in twips.
int64_t HundredthUnits(int64_t h, uint16_t unit, const Proc *proc) {
  switch (unit) {
    case kUnitPica: return h * 120 / 100;
    case kUnitInch: return h * 1440 / 100;
    case kUnitCm: return h * 5669280 / 1000000;
    case kUnitMm: return h * 3937 * 1440 / 100000000;
    case kUnitEm: return h * proc->save.baseFontSize * 10 / 100;
    case kUnitEn: return h * proc->save.baseFontSize * 5 / 100;
    case kUnitPixel: return h * 15 / 100;
    default: return h / 100;
  }
}

struct ColorRow {
  const char *name;
  uint32_t value;  // 0x00BBGGRR
};

// In the order of CompareNoCase, for the binary search.
constexpr ColorRow kColorTable[34] = {
    {"aqua", 0x0093DB70},         {"black", 0x00000000},        {"blue", 0x00FF0000},
    {"brown", 0x002A2AA6},        {"dark blue", 0x007F0000},    {"dark brown", 0x0033405C},
    {"dark gray", 0x00545454},    {"dark green", 0x00007F00},   {"dark orange", 0x00003F7F},
    {"dark purple", 0x00781F87},  {"dark red", 0x0000007F},     {"dark yellow", 0x00007F7F},
    {"fuchsia", 0x00AE1CFF},      {"gray", 0x007F7F7F},         {"green", 0x0000FF00},
    {"light blue", 0x00FF7F7F},   {"light brown", 0x00151555},  {"light gray", 0x00A8A8A8},
    {"light green", 0x007FFF7F},  {"light orange", 0x0080BFFF}, {"light purple", 0x00DE5FBE},
    {"light red", 0x007F7FFF},    {"light yellow", 0x007FFFFF}, {"lime", 0x0032CD32},
    {"maroon", 0x006B238E},       {"navy", 0x008E2323},         {"olive", 0x002F4F4F},
    {"orange", 0x00007FFF},       {"purple", 0x00961F78},       {"red", 0x000000FF},
    {"silver", 0x00FAE8E6},       {"teal", 0x00DBDB70},         {"white", 0x00FFFFFF},
    {"yellow", 0x0000FFFF},
};

const ColorRow *FindColor(const char *name) {
  int low = 0, high = int(sizeof kColorTable / sizeof kColorTable[0]) - 1;
  while (low <= high) {
    const int probe = (low + high) / 2;
    const int cmp = CompareNoCase(name, kColorTable[probe].name);
    if (cmp == 0) return &kColorTable[probe];
    if (cmp > 0) low = probe + 1;
    else high = probe - 1;
  }
  return nullptr;
}

// 0xRRGGBB as the filter's 0x00BBGGRR.
uint32_t FromRgb(uint32_t v) { return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16); }

}  // namespace

uint16_t GetRawAttribute(uint16_t id, char *buffer, uint16_t size, Proc *proc) {
  // While RawAttributeId is set, the quoted-value reader copies "&" as it
  // stands instead of resolving the reference.
  const uint16_t saved = proc->rawAttributeId;
  proc->rawAttributeId = id;
  const uint16_t found = ReadValue(id, buffer, size, proc);
  proc->rawAttributeId = saved;
  return found;
}

uint16_t DingbatReference(char *value, uint32_t scan) {
  if (value[0] != '&') return 0;
  for (uint32_t i = 0; i < scan && value[i]; ++i) {
    if (value[i] == ';') {
      value[i] = 0;
      break;
    }
  }
  return ReferenceValue(value + 1);
}

int32_t ParseLength(const char *text, uint16_t defaultUnit, Proc *proc) {
  const char *p = text[0] == '"' ? text + 1 : text;
  if (*p == '#') return int32_t(ReadHex(p + 1));
  if (HexValue(*p) >= 10) return int32_t(ReadHex(p));  // "auto" gives 0xA
  if (!IsDigit(*p)) return 0;

  int64_t v = 0;
  for (; IsDigit(*p); ++p) v = v < kLengthMax ? v * 10 + (*p - '0') : v;
  v = Clamp(v);
  // A fraction is kept in hundredths; further digits are read and ignored.
  bool fraction = false;
  int64_t hundredths = v * 100;
  if (*p == '.' || *p == ',') {
    fraction = true;
    ++p;
    for (int i = 0; IsDigit(*p); ++p, ++i) {
      if (i == 0) hundredths += (*p - '0') * 10;
      else if (i == 1) hundredths += *p - '0';
    }
  }
  if (*p == '*') {
    // A relative value, in hundredths.
    v = hundredths;
    fraction = false;
  }
  if (*p == '%') return int32_t(-Clamp(fraction ? hundredths / 100 : v));

  uint16_t unit = LookupUnit(p);
  if (unit == kUnitNone) unit = defaultUnit;
  if (unit < kUnitPica || unit > kUnitPixel) unit = kUnitNone;
  return int32_t(Clamp(fraction ? HundredthUnits(hundredths, unit, proc) : WholeUnits(v, unit, proc)));
}

uint32_t ParseColor(const char *text, Proc *proc) {
  if (const ColorRow *row = FindColor(text)) return row->value;
  // A working copy of the first characters; they decide the colour.
  char copy[32];
  std::strncpy(copy, text, sizeof copy - 1);
  copy[sizeof copy - 1] = 0;
  if (copy[0] == '#' && std::strlen(copy) == 4) {
    const char r = copy[1], g = copy[2], b = copy[3];
    const char wide[8] = {'#', r, '0', g, '0', b, '0', 0};
    std::memcpy(copy, wide, sizeof wide);
  }
  uint32_t v;
  if (copy[0] == '#') {
    v = ReadHex(copy + 1);
  } else {
    v = ReadHex(copy);
    // A word that is neither a colour name nor a number gives red.
    if (v == 0 && std::strcmp(text, "000000") != 0) v = 0xFF0000;
  }
  return FromRgb(v);
}

uint16_t ParseAlign(Proc *proc) {
  char value[15];
  // An empty value counts as no align attribute, like every empty value a
  // handler reads.
  if (!GetAttribute(kAttrAlign, value, sizeof value, proc) || value[0] == 0) return kAlignNone;
  if (CompareNoCase(value, "right") == 0 || CompareNoCase(value, "bleedright") == 0) return kAlignRight;
  if (CompareNoCase(value, "center") == 0 || CompareNoCase(value, "middle") == 0) return kAlignCenter;
  if (CompareNoCase(value, "just") == 0 || CompareNoCase(value, "indent") == 0) return kAlignJustify;
  return kAlignLeft;
}

}  // namespace hf
