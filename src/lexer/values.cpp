// Attribute value parsers: lengths (units, percentages, relative values,
// hexadecimal numbers), colours, the align keyword, and the text of a list
// item's number.
#include "lexer/values.h"

#include <cstring>

#include "frame/arrays.h"
#include "frame/so.h"
#include "lists/lists.h"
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

// Appends the number of one level (no hierarchy) to `out`, at most `room`
// characters; returns how many were written.
int FormatItemNumber(uint16_t n, uint16_t style, char *out, int room) {
  char digits[24];  // least significant first
  int count = 0;
  if (style & (kListUpperAlpha | kListLowerAlpha)) {
    const char base = (style & kListUpperAlpha) ? 'A' : 'a';
    // Nothing for 0: there is no letter for it.
    while (n != 0 && count < int(sizeof digits)) {
      n = uint16_t(n - 1);
      digits[count++] = char(base + n % 26);
      n = uint16_t(n / 26);
    }
  } else if (style & (kListUpperRoman | kListLowerRoman)) {
    const bool upper = (style & kListUpperRoman) != 0;
    const char *units = upper ? "IXCM" : "ixcm";
    const char *fives = upper ? "VLD" : "vld";
    if (n > 3999) n = 3999;
    for (int p = 0; p < 4 && n > 0; ++p, n = uint16_t(n / 10)) {
      const int d = n % 10;
      char group[5];  // in writing order
      int g = 0;
      if (d == 9) {
        group[g++] = units[p];
        group[g++] = units[p + 1];
      } else if (d >= 5) {
        group[g++] = fives[p];
        for (int i = 5; i < d; ++i) group[g++] = units[p];
      } else if (d == 4) {
        group[g++] = units[p];
        group[g++] = fives[p];
      } else {
        for (int i = 0; i < d; ++i) group[g++] = units[p];
      }
      for (int i = g - 1; i >= 0; --i) digits[count++] = group[i];
    }
  } else {
    do {
      digits[count++] = char('0' + n % 10);
      n = uint16_t(n / 10);
    } while (n != 0);
  }
  int written = 0;
  while (count > 0 && written < room) out[written++] = digits[--count];
  return written;
}

}  // namespace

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

void NumberText(int level, char *buffer, uint16_t size, Proc *proc) {
  if (size == 0 || level < 0 || level >= kListLevels) return;
  const ListLevelRecord &record = proc->save.lists[level];
  if (level > 0 && (record.kind & kListHierarchical) && size > 1) {
    NumberText(level - 1, buffer, uint16_t(size - 1), proc);
    const size_t len = strnlen(buffer, size - 1);
    if (len < size_t(size - 1)) {
      buffer[len] = '.';
      buffer[len + 1] = 0;
    }
  }
  const size_t len = strnlen(buffer, size - 1);
  const int written = FormatItemNumber(record.itemCount, record.itemStyle, buffer + len, int(size - 1 - len));
  buffer[len + written] = 0;
}

}  // namespace hf
