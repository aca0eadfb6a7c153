// Host character-set codes to iconv encodings, and the decoding of units.
#include "host_charset.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace hf::host {
namespace {

constexpr uint32_t kUnicodeCode = 0x14B00000u;

// The single-byte Windows code pages 1252..1257 in the order of their codes.
const char *const kWindowsPages[] = {"CP1252", "CP1253", "CP1254", "CP1255", "CP1256", "CP1257"};
const char *const kIsoPages[] = {"ISO-8859-1", "ISO-8859-2", "ISO-8859-3", "ISO-8859-4", "ISO-8859-5",
                                 "ISO-8859-6", "ISO-8859-7", "ISO-8859-8", "ISO-8859-9"};

}  // namespace

HostCharsetInfo DescribeHostCharset(uint32_t code) {
  switch (code) {
    case kUnicodeCode: return {UnitKind::kUnicode, nullptr, nullptr};
    // Double-byte sets, read by the code pages that extend them, as the
    // documents labelled with the narrower names are written in practice.
    case 0x13A40000u: return {UnitKind::kDoubleByte, "CP932", "SHIFT_JIS"};
    case 0x13B60000u: return {UnitKind::kDoubleByte, "CP950", "BIG5"};
    case 0x13A80000u: return {UnitKind::kDoubleByte, "GBK", "GB2312"};
    case 0x13B50000u: return {UnitKind::kDoubleByte, "CP949", "EUC-KR"};
    // ISO-2022-JP and ISO-2022-KR: the filter sends the shifted parts under
    // other codes; what remains under these is ASCII.
    case 0x0F0C0000u:
    case 0x15510000u: return {UnitKind::kAscii, nullptr, nullptr};
    case 0x14E20100u: return {UnitKind::kSingleByte, "CP1250", nullptr};
    case 0x14E30100u: return {UnitKind::kSingleByte, "CP1251", nullptr};
    case 0x000A0101u: return {UnitKind::kSingleByte, "KOI8-R", nullptr};
    case 0x80000100u: return {UnitKind::kSingleByte, "MACINTOSH", nullptr};
    case 0x80070100u: return {UnitKind::kSingleByte, "MAC-CENTRALEUROPE", nullptr};
    case 0x136A0100u: return {UnitKind::kSingleByte, "CP874", "TIS-620"};
    default: break;
  }
  if (code >= 0x00080101u && code <= 0x00080109u) {
    return {UnitKind::kSingleByte, kIsoPages[code - 0x00080101u], nullptr};
  }
  if ((code & 0xFFFF) == 0x0100 && (code >> 16) >= 0x14E4 && (code >> 16) <= 0x14E9) {
    return {UnitKind::kSingleByte, kWindowsPages[(code >> 16) - 0x14E4], nullptr};
  }
  // The remaining Mac pages (Turkish, Greek and the codes no name selects)
  // have no iconv encoding here, and a code outside the table is unknown.
  return {UnitKind::kUnknown, nullptr, nullptr};
}

// One iconv descriptor to UTF-32LE, with the single-byte values it has
// given so far (0 = not asked yet).
namespace {

// The C library loads its conversion modules the first time a converter for
// them is opened, and that loading is not safe to run on two threads at once
// in every C library; renderers on several threads open their converters one
// at a time. Converting afterwards needs no lock: each converter belongs to
// one renderer.
std::mutex &ConverterOpenLock() {
  static std::mutex lock;
  return lock;
}

iconv_t OpenConverter(const char *from) {
  std::lock_guard<std::mutex> hold(ConverterOpenLock());
  return iconv_open("UTF-32LE", from);
}

void CloseConverter(iconv_t cd) {
  std::lock_guard<std::mutex> hold(ConverterOpenLock());
  iconv_close(cd);
}

}  // namespace

struct HostCharset::Converter {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  UnitKind kind = UnitKind::kUnknown;
  std::array<char32_t, 256> bytes{};
  // A small direct-mapped memory of double-byte units.
  std::array<uint32_t, 1024> keys{};
  std::array<char32_t, 1024> values{};
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) CloseConverter(cd);
  }
};

HostCharset::HostCharset() = default;
HostCharset::~HostCharset() = default;

HostCharset::Converter *HostCharset::ConverterFor(uint32_t hostCode) {
  auto it = converters_.find(hostCode);
  if (it != converters_.end()) return it->second.get();
  const HostCharsetInfo info = DescribeHostCharset(hostCode);
  std::unique_ptr<Converter> c;
  if (info.iconvName) {
    iconv_t cd = OpenConverter(info.iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1) && info.fallback) cd = OpenConverter(info.fallback);
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      c = std::make_unique<Converter>();
      c->cd = cd;
      c->kind = info.kind;
    }
  }
  Converter *raw = c.get();
  converters_.emplace(hostCode, std::move(c));
  return raw;
}

void HostCharset::Select(uint32_t hostCode) {
  code_ = hostCode;
  const HostCharsetInfo info = DescribeHostCharset(hostCode);
  kind_ = info.kind;
  current_ = nullptr;
  if (kind_ == UnitKind::kSingleByte || kind_ == UnitKind::kDoubleByte) {
    current_ = ConverterFor(hostCode);
    if (!current_) kind_ = UnitKind::kUnknown;  // iconv lacks the encoding
  }
}

// Converts one complete character; anything but exactly one code point is
// U+FFFD. The descriptor is reset afterwards, so no state carries over.
char32_t HostCharset::ConvertBytes(Converter *c, const unsigned char *bytes, size_t n) {
  char in[4];
  std::memcpy(in, bytes, n);
  char out[16];
  char *inp = in;
  char *outp = out;
  size_t inLeft = n, outLeft = sizeof out;
  const size_t r = iconv(c->cd, &inp, &inLeft, &outp, &outLeft);
  iconv(c->cd, nullptr, nullptr, nullptr, nullptr);
  if (r == size_t(-1) || inLeft != 0 || sizeof out - outLeft != 4) return kReplacement;
  uint32_t cp;
  std::memcpy(&cp, out, 4);  // UTF-32LE on a little-endian machine
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return char32_t(cp);
}

char32_t HostCharset::SingleByte(Converter *c, unsigned char b) {
  char32_t &slot = c->bytes[b];
  if (slot == 0) slot = ConvertBytes(c, &b, 1);
  return slot;
}

int HostCharset::Decode(uint32_t unit, char32_t out[2]) {
  int n = 0;
  if (kind_ == UnitKind::kUnicode) {
    if (unit >= 0xDC00 && unit <= 0xDFFF && highSurrogate_) {
      out[0] = 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00);
      highSurrogate_ = 0;
      return 1;
    }
    if (highSurrogate_) {
      out[n++] = kReplacement;
      highSurrogate_ = 0;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      highSurrogate_ = char32_t(unit);
      return n;
    }
    out[n++] = (unit > 0xFFFF || (unit >= 0xDC00 && unit <= 0xDFFF)) ? kReplacement : char32_t(unit);
    return n;
  }
  if (unit < 0x80) {
    out[0] = char32_t(unit);
    return 1;
  }
  switch (kind_) {
    case UnitKind::kSingleByte:
      out[0] = unit <= 0xFF ? SingleByte(current_, uint8_t(unit)) : kReplacement;
      return 1;
    case UnitKind::kDoubleByte: {
      if (unit > 0xFFFF) {
        out[0] = kReplacement;
        return 1;
      }
      if (unit <= 0xFF) {
        out[0] = SingleByte(current_, uint8_t(unit));
        return 1;
      }
      const size_t slot = (unit ^ (unit >> 7)) & (current_->keys.size() - 1);
      if (current_->keys[slot] == unit) {
        out[0] = current_->values[slot];
        return 1;
      }
      const unsigned char pair[2] = {uint8_t(unit >> 8), uint8_t(unit)};
      const char32_t cp = ConvertBytes(current_, pair, 2);
      current_->keys[slot] = unit;
      current_->values[slot] = cp;
      out[0] = cp;
      return 1;
    }
    default:
      out[0] = kReplacement;
      return 1;
  }
}

char32_t HostCharset::Flush() {
  const char32_t pending = highSurrogate_ ? kReplacement : 0;
  highSurrogate_ = 0;
  return pending;
}

char32_t HostCharset::DecodeTextUnit(uint32_t unit) {
  if (unit > 0xFF) return kReplacement;
  if (unit < 0x80) return char32_t(unit);
  switch (kind_) {
    case UnitKind::kUnicode: return char32_t(unit);
    case UnitKind::kSingleByte: return SingleByte(current_, uint8_t(unit));
    default: return kReplacement;
  }
}

char32_t HostCharset::ReadC1(char32_t cp) {
  if (!c1Tried_) {
    c1Tried_ = true;
    iconv_t cd = OpenConverter("CP1252");
    if (cd != reinterpret_cast<iconv_t>(-1)) {
      c1_ = std::make_unique<Converter>();
      c1_->cd = cd;
      c1_->kind = UnitKind::kSingleByte;
    }
  }
  if (!c1_ || cp < 0x80 || cp > 0x9F) return kReplacement;
  const char32_t r = SingleByte(c1_.get(), uint8_t(cp));
  // Where the code page has no character iconv answers with the control
  // itself; that is no better than a replacement.
  return (r >= 0x80 && r <= 0x9F) ? kReplacement : r;
}

void AppendUtf8(std::string *out, char32_t cp) {
  if (cp < 0x80) {
    out->push_back(char(cp));
  } else if (cp < 0x800) {
    out->push_back(char(0xC0 | (cp >> 6)));
    out->push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(char(0xE0 | (cp >> 12)));
    out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(char(0xF0 | (cp >> 18)));
    out->push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(char(0x80 | (cp & 0x3F)));
  }
}

}  // namespace hf::host
