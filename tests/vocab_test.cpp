// Tests of the vocabulary lookups: case folding, empty and over-long names,
// bytes of 0x80 and above, selected entity code points, and every table row
// found again by its own name.
#include "lexer/vocab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace hf {
namespace {

TEST(VocabCompare, DifferenceOfFirstDifferingBytesAsUnsigned) {
  struct Case {
    const char *a, *b;
    int no_case, exact;
  };
  const Case cases[] = {
      {"table", "TABLE", 0, 't' - 'T'},
      {"a", "B", 'a' - 'b', 'a' - 'B'},
      {"ab", "a", 'b', 'b'},              // the shorter string ends first
      {"", "", 0, 0},
      {"\xC4", "\xE4", 0xC4 - 0xE4, 0xC4 - 0xE4},  // no folding above 0x7F
      {"\x80", "z", 0x80 - 'z', 0x80 - 'z'},      // bytes compare unsigned
      {"[", "{", '[' - '{', '[' - '{'},            // only A..Z fold
  };
  for (const Case &c : cases) {
    EXPECT_EQ(CompareNoCase(c.a, c.b), c.no_case) << c.a << " / " << c.b;
    EXPECT_EQ(CompareExact(c.a, c.b), c.exact) << c.a << " / " << c.b;
  }
}

enum Table { kTag, kAttr, kEntity, kCharset, kUnit };

unsigned Lookup(Table t, const char *name) {
  switch (t) {
    case kTag: return LookupTag(name);
    case kAttr: return LookupAttribute(name);
    case kEntity: return LookupEntity(name);
    case kCharset: return LookupCharset(name);
    case kUnit: return LookupUnit(name);
  }
  return 0xFFFFFFFF;
}

TEST(VocabLookup, EdgeCases) {
  struct Case {
    Table table;
    const char *name;
    unsigned want;
  };
  const Case cases[] = {
      // Tags: case folding, the text/textarea order, prefixes and extensions.
      {kTag, "TeXtArea", 112},
      {kTag, "TEXT", 113},
      {kTag, "Table", 109},
      {kTag, "tables", 0},
      {kTag, "tabl", 0},
      {kTag, "!--", 1},
      {kTag, "", 0},
      {kTag, "\xE1", 0},       // 'a' | 0x80 is not "a"
      {kTag, "T\xC1" "BLE", 0},
      // Attributes, including the out-of-order ids and the names with blanks.
      {kAttr, "PluginsPage", 115},
      {kAttr, "CHARSET", 116},
      {kAttr, "href", 43},
      {kAttr, "rel", 73},
      {kAttr, "HTTP-EQUIV", 45},
      {kAttr, "checked size", 15},
      {kAttr, "checked", 14},
      {kAttr, "", 0},
      {kAttr, "\xE1lt", 0},
      // Entities are case-sensitive.
      {kEntity, "amp", 0x26},
      {kEntity, "AMP", 0},
      {kEntity, "Amp", 0},
      {kEntity, "cong", 0},
      {kEntity, "Auml", 0xC4},
      {kEntity, "auml", 0xE4},
      {kEntity, "AUML", 0},
      {kEntity, "ampx", 0},
      {kEntity, "euro", 0},    // an HTML 4.01 name the table lacks
      {kEntity, "", 0},
      {kEntity, "\xE1mp", 0},
      // Character sets: unknown names give 0x1000.
      {kCharset, "utf-8", 0x3027},
      {kCharset, "UTF-8", 0x3027},
      {kCharset, "x-mac-greek", 0x8022},
      {kCharset, "UNICODE-1-1-UTF-8", 0x1000},
      {kCharset, "unicode-1-1-utf-8", 0x1000},
      {kCharset, "Shift_JIS", 0x2005},
      {kCharset, "iso-8859-15", 0x1000},
      {kCharset, "", 0x1000},
      {kCharset, "big\xB5", 0x1000},  // '5' | 0x80
      // Units.
      {kUnit, "px", 8},
      {kUnit, "PX", 8},
      {kUnit, "pt", 0},
      {kUnit, "points", 0},
      {kUnit, "bx", 0},
      {kUnit, "pix", 0},
      {kUnit, "", 0},
      {kUnit, "p\xF8", 0},             // 'x' | 0x80
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Lookup(c.table, c.name), c.want) << "table " << c.table << " name \"" << c.name << "\"";
  }
}

TEST(VocabLookup, EntityCodePoints) {
  struct Case {
    const char *name;
    uint16_t code;
  };
  const Case cases[] = {
      {"nbsp", 0x00A0}, {"yuml", 0x00FF}, {"Omega", 0x03A9}, {"omega", 0x03C9},
      {"thetav", 0x03D1}, {"hArr", 0x21D4}, {"diams", 0x2666}, {"rsquo", 0x2019},
      {"Aelig", 0x00C6}, {"ohm", 0x03A9},
      // Values that differ from the usual ones.
      {"lowbar", 0x0097}, {"loz", 0x2662}, {"Prime", 0x0022}, {"prime", 0x0027},
      {"and", 0x00B7}, {"or", 0x002B}, {"image", 0x0069}, {"lang", 0x003C},
      {"emsp", 0x0020}, {"minus", 0x002D},
      // Names that are never replaced.
      {"cos", 0}, {"varrho", 0}, {"dotfill", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(LookupEntity(c.name), c.code) << c.name;
}

std::string Upper(const char *s) {
  std::string out(s);
  for (char &ch : out) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 0x20);
  }
  return out;
}

// Every row is found again by its own name (and, where names fold, by its
// upper-case form), which also checks the search order at run time.
TEST(VocabLookup, EveryRowFoundByItsName) {
  for (unsigned id = 1; id < kTagCount; ++id) {
    EXPECT_EQ(LookupTag(TagName(id)), id) << TagName(id);
    EXPECT_EQ(LookupTag(Upper(TagName(id)).c_str()), id) << TagName(id);
  }
  for (const NameCode &row : kAttributeTable) {
    EXPECT_EQ(LookupAttribute(row.name), row.code) << row.name;
    EXPECT_EQ(LookupAttribute(Upper(row.name).c_str()), row.code) << row.name;
  }
  for (const NameCode &row : kEntityTable) EXPECT_EQ(LookupEntity(row.name), row.code) << row.name;
  for (const NameCode &row : kCharsetNameTable) {
    EXPECT_EQ(LookupCharset(row.name), row.code) << row.name;
    EXPECT_EQ(LookupCharset(Upper(row.name).c_str()), row.code) << row.name;
  }
  for (const NameCode &row : kUnitTable) {
    EXPECT_EQ(LookupUnit(row.name), row.code) << row.name;
    EXPECT_EQ(LookupUnit(Upper(row.name).c_str()), row.code) << row.name;
  }
}

// The tag and attribute lookups find a row by its name and nothing else: the
// rows themselves, by their names folded the way CompareNoCase folds, decide
// every key made from a name by changing, dropping or adding one byte (every
// byte value), so that keys which share a slot, a length or the hashed bytes
// with a row are tried.
std::string Folded(std::string s) {
  for (char &ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = char(ch + 0x20);
  return s;
}

struct RowsByName {
  std::map<std::string, unsigned> ids;
  unsigned operator()(const std::string &key) const {
    const auto it = ids.find(Folded(key));
    return it == ids.end() ? 0 : it->second;
  }
};

RowsByName TagRows() {
  RowsByName r;
  for (unsigned id = 1; id < kTagCount; ++id) r.ids[Folded(TagName(id))] = id;
  return r;
}

RowsByName AttributeRows() {
  RowsByName r;
  for (const NameCode &row : kAttributeTable) r.ids[Folded(row.name)] = row.code;
  return r;
}

std::vector<std::string> KeysAround(const std::string &name) {
  std::vector<std::string> keys;
  for (size_t at = 0; at <= name.size(); ++at) {
    if (at < name.size()) keys.push_back(name.substr(0, at) + name.substr(at + 1));  // one dropped
    for (unsigned c = 1; c < 256; ++c) {
      keys.push_back(name.substr(0, at) + char(c) + name.substr(at));  // one added
      if (at < name.size()) {
        std::string changed = name;
        changed[at] = char(c);
        keys.push_back(changed);
      }
    }
  }
  return keys;
}

TEST(VocabLookup, TagAndAttributeNamesFoundAndNothingElse) {
  const RowsByName tagByName = TagRows(), attributeByName = AttributeRows();
  // The wide lookups read 16 bytes: what follows the key must not count.
  const auto padded = [](const std::string &key, char filler) { return key + std::string(16, filler); };
  for (unsigned id = 1; id < kTagCount; ++id) {
    for (const std::string &key : KeysAround(TagName(id))) {
      ASSERT_EQ(LookupTag(key.c_str()), tagByName(key)) << key;
      ASSERT_EQ(LookupTagName(key.data(), key.size()), tagByName(key)) << key;
      for (char filler : {'\0', 'a', '\xFF'})
        ASSERT_EQ(LookupTagNameWide(padded(key, filler).data(), key.size()), tagByName(key)) << key;
      const bool nameBytes = std::all_of(key.begin(), key.end(), [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == ':' || ch == '-' || ch == '_';
      });
      if (nameBytes) {
        for (char filler : {'\0', 'a', '\xFF'})
          ASSERT_EQ(LookupTagNameOfNameBytes(padded(key, filler).data(), key.size()), tagByName(key)) << key;
      }
    }
  }
  for (const NameCode &row : kAttributeTable) {
    for (const std::string &key : KeysAround(row.name)) {
      ASSERT_EQ(LookupAttribute(key.c_str()), attributeByName(key)) << key;
      ASSERT_EQ(LookupAttributeName(key.data(), key.size()), attributeByName(key)) << key;
      for (char filler : {'\0', 'a', '\xFF'})
        ASSERT_EQ(LookupAttributeNameWide(padded(key, filler).data(), key.size()), attributeByName(key))
            << key;
      const bool nameBytes = std::all_of(key.begin(), key.end(), [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == ':' || ch == '-' || ch == '_';
      });
      if (nameBytes) {
        for (char filler : {'\0', 'a', '\xFF'})
          ASSERT_EQ(LookupAttributeNameOfNameBytes(padded(key, filler).data(), key.size()), attributeByName(key))
              << key;
      }
    }
  }
  // Keys far from every name: empty, long, a lone byte of each value.
  EXPECT_EQ(LookupTagName("", 0), 0);
  EXPECT_EQ(LookupAttributeName("", 0), 0);
  const std::string longKey(300, 'a');
  EXPECT_EQ(LookupTagName(longKey.data(), longKey.size()), 0);
  EXPECT_EQ(LookupAttributeName(longKey.data(), longKey.size()), 0);
  for (unsigned c = 1; c < 256; ++c) {
    const std::string key(1, char(c));
    EXPECT_EQ(LookupTagName(key.data(), 1), tagByName(key)) << c;
    EXPECT_EQ(LookupAttributeName(key.data(), 1), attributeByName(key)) << c;
  }
}

TEST(VocabTags, ColumnsAndOutOfRangeIds) {
  EXPECT_EQ(TagClass(kTagB), kClassFormatting);
  EXPECT_EQ(TagStyle(kTagB), 13);
  EXPECT_EQ(TagClass(kTagTd), kClassImplied);
  EXPECT_EQ(TagStyle(kTagTd), 9);
  EXPECT_EQ(TagClass(kTagBg), kClassEmpty);
  EXPECT_EQ(TagStyle(kTagBg), 1);
  EXPECT_EQ(TagClass(kTagP), kClassStructure);
  EXPECT_EQ(TagClass(kTagTextarea), kClassEmpty);
  EXPECT_EQ(TagClass(kTagText), kClassContainer);
  EXPECT_EQ(TagStyle(kTagXmp), 40);
  EXPECT_STREQ(TagName(kTagTable), "table");
  for (unsigned id : {125u, 255u, 0xFFFFFFFFu}) {
    EXPECT_EQ(TagClass(id), 0);
    EXPECT_EQ(TagStyle(id), 0);
    EXPECT_STREQ(TagName(id), "");
  }
}

}  // namespace
}  // namespace hf
