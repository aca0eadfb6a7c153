// Escaping for the HTML writer.
#include "html_safe.h"

#include "host_charset.h"

#include <cstdio>

namespace hf::host {
namespace {


bool IsCharacter(char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  // The mask drops bit 0 and ignores the plane bits, so the last two code points of each plane
  // match: 0x1FFFE and 0x1FFFF both give 0xFFFE.
  if ((cp & 0xFFFE) == 0xFFFE || (cp >= 0xFDD0 && cp <= 0xFDEF)) return false;
  // Controls other than tab and line feed have no place in a page.
  if ((cp < 0x20 && cp != '\t' && cp != '\n') || (cp >= 0x7F && cp <= 0x9F)) return false;
  return true;
}

bool IsAsciiAlpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char32_t c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char32_t Lower(char32_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Reads the character reference at s[i] ('&'); returns its code point and
// moves i past it, or returns 0 and leaves i where it was.
char32_t ReadReference(const std::u32string &s, size_t *i) {
  size_t k = *i + 1;
  if (k < s.size() && s[k] == '#') {
    ++k;
    const bool hex = k < s.size() && (s[k] == 'x' || s[k] == 'X');
    if (hex) ++k;
    const size_t start = k;
    uint32_t v = 0;
    while (k < s.size() && (hex ? IsHexDigit(s[k]) : IsAsciiDigit(s[k]))) {
      const char32_t c = s[k];
      const uint32_t d = IsAsciiDigit(c) ? c - '0' : Lower(c) - 'a' + 10;
      // Once v passes 0x10FFFF it stops growing, so a long run of digits cannot wrap round to a
      // valid code point. The digits are still consumed.
      if (v <= 0x10FFFF) v = v * (hex ? 16 : 10) + d;
      ++k;
    }
    if (k == start) return 0;
    if (k < s.size() && s[k] == ';') ++k;
    *i = k;
    // "&#0;" gives U+FFFD, since a zero would be taken for no reference at all.
    return (v == 0 || !IsCharacter(v)) ? char32_t(0xFFFD) : char32_t(v);
  }
  static const struct {
    const char32_t *name;
    char32_t cp;
  } kNames[] = {{U"amp", '&'}, {U"lt", '<'}, {U"gt", '>'}, {U"quot", '"'}, {U"apos", '\''},
                {U"colon", ':'}, {U"Tab", '\t'}, {U"NewLine", '\n'}, {U"sol", '/'}, {U"num", '#'}};
  // Names match by case and as a prefix, with the semicolon optional. A '&' at the very end leaves
  // k equal to s.size(), which compare accepts without throwing.
  for (const auto &n : kNames) {
    const std::u32string name(n.name);
    if (s.compare(k, name.size(), name) == 0) {
      size_t end = k + name.size();
      if (end < s.size() && s[end] == ';') ++end;
      *i = end;
      return n.cp;
    }
  }
  return 0;
}

// The scheme of an address as a URL parser reads it: letters, digits, '+',
// '-' and '.' after a first letter, up to a ':'; empty when there is none.
std::u32string SchemeOf(const std::u32string &a) {
  if (a.empty() || !IsAsciiAlpha(a[0])) return {};
  size_t i = 1;
  while (i < a.size() && (IsAsciiAlpha(a[i]) || IsAsciiDigit(a[i]) || a[i] == '+' || a[i] == '-' || a[i] == '.')) {
    ++i;
  }
  // Any other character before the colon means no scheme: "a/b:c" stops at '/' and counts as
  // relative.
  if (i >= a.size() || a[i] != ':') return {};
  std::u32string scheme;
  for (size_t k = 0; k < i; ++k) scheme.push_back(Lower(a[k]));
  return scheme;
}

std::string Decimal(int64_t numerator, int64_t denominator, const char *unit) {
  // Two decimals, rounded half away from zero, trailing zeros dropped.
  const bool negative = numerator < 0;
  uint64_t n = uint64_t(negative ? -numerator : numerator);
  // Adding half the denominator rounds the magnitude: 270 twips over 20 is (27000 + 10) / 20 =
  // 1350 hundredths, printed as "13.5".
  const uint64_t hundredths = (n * 100 + uint64_t(denominator) / 2) / uint64_t(denominator);
  char buf[48];
  const uint64_t whole = hundredths / 100, frac = hundredths % 100;
  // Whole and fraction are printed as integers, so the separator stays '.' in every locale, as CSS
  // needs. The sign is left out when the result is zero.
  if (frac == 0) std::snprintf(buf, sizeof buf, "%s%llu%s", negative && whole ? "-" : "", (unsigned long long)whole, unit);
  else if (frac % 10 == 0) std::snprintf(buf, sizeof buf, "%s%llu.%llu%s", negative ? "-" : "", (unsigned long long)whole, (unsigned long long)(frac / 10), unit);
  else std::snprintf(buf, sizeof buf, "%s%llu.%02llu%s", negative ? "-" : "", (unsigned long long)whole, (unsigned long long)frac, unit);
  return buf;
}

}  // namespace

void AppendHtml(std::string *out, char32_t cp) {
  switch (cp) {
    case '&': out->append("&amp;"); return;
    case '<': out->append("&lt;"); return;
    case '>': out->append("&gt;"); return;
    case '"': out->append("&quot;"); return;
    default: break;
  }
  AppendUtf8(out, IsCharacter(cp) ? cp : char32_t(0xFFFD));
}

void AppendHtml(std::string *out, const std::u32string &text) {
  for (char32_t c : text) AppendHtml(out, c);
}

// The unsigned loop variable matters: byte 0xE9 must become U+00E9, where a signed char would
// widen to a huge value and end as U+FFFD.
void AppendHtmlLatin1(std::string *out, const std::string &bytes) {
  for (unsigned char b : bytes) AppendHtml(out, char32_t(b));
}

// The order of the passes matters: references are decoded first, then line ends dropped, ends
// trimmed, the rest encoded and the scheme read last.
bool SafeHref(const std::u32string &address, std::u32string *href) {
  std::u32string a;
  for (size_t i = 0; i < address.size();) {
    if (address[i] == '&') {
      size_t k = i;
      if (const char32_t cp = ReadReference(address, &k)) {
        // Decoded text is not read again, so "&amp;#58;" becomes the literal text "&#58;".
        a.push_back(cp);
        i = k;
        continue;
      }
    }
    a.push_back(address[i++]);
  }
  // Runs after decoding, so that "java&Tab;script:" joins up into the scheme a browser would see.
  std::u32string cleaned;
  for (char32_t c : a) {
    if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);
  }
  // Trimming must come before encoding: a leading blank turned into "%20" would hide the scheme
  // from SchemeOf.
  size_t begin = 0, end = cleaned.size();
  while (begin < end && cleaned[begin] <= 0x20) ++begin;
  while (end > begin && cleaned[end - 1] <= 0x20) --end;
  href->clear();
  for (size_t i = begin; i < end; ++i) {
    const char32_t c = cleaned[i];
    if (c <= 0x20 || c == 0x7F || !IsCharacter(c)) {
      char buf[8];
      // A blank becomes "%20". Noncharacters above 0xFF become "%3F", which keeps the escape to
      // two digits.
      std::snprintf(buf, sizeof buf, "%%%02X", unsigned(c <= 0xFF ? c : 0x3F));
      for (const char *p = buf; *p; ++p) href->push_back(char32_t(*p));
    } else {
      href->push_back(c);
    }
  }
  if (href->empty()) return false;
  const std::u32string scheme = SchemeOf(*href);
  const bool allowed =
      scheme.empty() || scheme == U"http" || scheme == U"https" || scheme == U"mailto" || scheme == U"ftp";
  if (!allowed) href->clear();
  return allowed;
}

std::string CssString(const std::string &latin1) {
  std::string out = "'";
  for (unsigned char b : latin1) {
    if (IsAsciiAlpha(b) || IsAsciiDigit(b) || b == ' ' || b == '-' || b == '_') {
      out.push_back(char(b));
    } else {
      char buf[8];
      // The blank after the digits ends the CSS escape; without it, byte 0xE9 followed by "a"
      // would read as the single escape \E9a.
      std::snprintf(buf, sizeof buf, "\\%X ", unsigned(b));
      out.append(buf);
    }
  }
  out.push_back('\'');
  return out;
}

// Red is the low byte, so 0x00FF8000 gives "#0080ff"; the top byte is ignored.
std::string CssColour(uint32_t bbggrr) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", unsigned(bbggrr & 0xFF), unsigned((bbggrr >> 8) & 0xFF),
                unsigned((bbggrr >> 16) & 0xFF));
  return buf;
}

std::string TwipsAsPoints(int64_t twips) { return Decimal(twips, 20, "pt"); }
std::string TwipsAsPixels(int64_t twips) { return Decimal(twips, 15, "px"); }

}  // namespace hf::host
