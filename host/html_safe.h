// Writing untrusted text and values into an HTML page so that they can only
// ever be what they are: text as text, an attribute value inside its quotes,
// a link address only with a scheme that cannot run anything, a font name as
// a CSS string, colours and lengths as numbers.
#pragma once
#include <stdint.h>

#include <string>

namespace hf::host {

// Appends a code point as UTF-8, with &, <, > and " as character
// references, so that the result is safe both as text and inside a
// double-quoted attribute value. What is not a character (a surrogate, a
// value above U+10FFFF, U+FFFE and U+FFFF and the other noncharacters) and
// the control characters HTML forbids become U+FFFD.
void AppendHtml(std::string *out, char32_t cp);
void AppendHtml(std::string *out, const std::u32string &text);
// Bytes read as Latin-1 (font names), escaped as above.
void AppendHtmlLatin1(std::string *out, const std::string &bytes);

// A link address made safe for an href attribute (still to be escaped with
// AppendHtml). Character references a page writer may have left in the
// address (&amp;, &#58;, ...) are read first; tabs and line ends, which
// browsers drop anywhere in an address, are taken out, and control
// characters and blanks at either end; the controls and blanks left inside
// are percent-encoded. The result is kept only when the address has no
// scheme (a relative or fragment address) or the scheme is http, https,
// mailto or ftp, which is decided on the very text returned; anything else
// (javascript:, data:, vbscript:, file:, ...) and an empty address give
// false, a link to nothing.
bool SafeHref(const std::u32string &address, std::u32string *href);

// A CSS string literal in single quotes: letters, digits, blanks, '-' and
// '_' as they are, every other character (read as Latin-1) as a hex escape,
// so nothing in it can end the string, the declaration or the attribute.
std::string CssString(const std::string &latin1);

// "#rrggbb" of a 0x00BBGGRR colour.
std::string CssColour(uint32_t bbggrr);

// A number of twips as points ("13.5pt") or as CSS pixels at 15 twips each
// ("80px"), at most two decimals.
std::string TwipsAsPoints(int64_t twips);
std::string TwipsAsPixels(int64_t twips);

}  // namespace hf::host
