// The host's reading of character units: each SoEmitChar unit is interpreted
// in the character set last announced with SoCharset and turned into Unicode
// code points through the C library's iconv. Nothing here holds a conversion
// table of its own: single-byte sets are read once per byte value through
// iconv and remembered, double-byte units go through iconv one by one.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <array>
#include <map>
#include <memory>
#include <string>

namespace hf::host {

constexpr char32_t kReplacement = 0xFFFD;

// How the units of one host character-set code are read.
enum class UnitKind {
  kUnicode,     // UTF-16 code units
  kSingleByte,  // one byte per unit
  kDoubleByte,  // a unit above 0xFF is a lead byte and a trail byte
  kAscii,       // bytes the filter took out of their ISO 2022 shift states
  kUnknown,     // no iconv encoding: ASCII, everything else U+FFFD
};

struct HostCharsetInfo {
  UnitKind kind;
  const char *iconvName;  // first choice; null for kUnicode, kAscii, kUnknown
  const char *fallback;   // tried when iconv lacks the first; may be null
};

// The reading of a host character-set code (Unicode for codes never announced).
HostCharsetInfo DescribeHostCharset(uint32_t hostCode);

// One document's decoder. Not shared between threads; every instance opens
// its own iconv descriptors.
class HostCharset {
 public:
  HostCharset();
  ~HostCharset();
  HostCharset(const HostCharset &) = delete;
  HostCharset &operator=(const HostCharset &) = delete;

  // The set of the following units (SoCharset). Ends a pending surrogate.
  void Select(uint32_t hostCode);
  uint32_t Selected() const { return code_; }
  UnitKind Kind() const { return kind_; }

  // Decodes one SoEmitChar unit into out[] and returns how many code points
  // it gave (0, 1 or 2: a high surrogate waits for its low half; a lone one
  // becomes U+FFFD). A unit that cannot be converted gives U+FFFD.
  int Decode(uint32_t unit, char32_t out[2]);
  // A pending high surrogate at the end of a text: U+FFFD, or 0 when none.
  char32_t Flush();

  // A unit of a registered text (SoRegisterText): the low 8 bits of a
  // markup character, so a byte of a single-byte set, a Latin-1 code point
  // under Unicode, and only ASCII under a double-byte set (the rest of such
  // a character did not survive the 8-bit markup text).
  char32_t DecodeTextUnit(uint32_t unit);

  // A C1 control code point (U+0080..U+009F) read as the Windows Latin-1
  // byte of the same value, as documents that contain them mean it; U+FFFD
  // where that code page has no character.
  char32_t ReadC1(char32_t cp);

 private:
  struct Converter;
  Converter *ConverterFor(uint32_t hostCode);
  char32_t ConvertBytes(Converter *c, const unsigned char *bytes, size_t n);
  char32_t SingleByte(Converter *c, unsigned char b);

  uint32_t code_ = 0x14B00000u;
  UnitKind kind_ = UnitKind::kUnicode;
  Converter *current_ = nullptr;  // null for the kinds without iconv
  char32_t highSurrogate_ = 0;
  std::map<uint32_t, std::unique_ptr<Converter>> converters_;
  std::unique_ptr<Converter> c1_;
  bool c1Tried_ = false;
};

// Appends a code point to a UTF-8 string.
void AppendUtf8(std::string *out, char32_t cp);

}  // namespace hf::host
