// The 45 built-in style records, in the layout of a formatting level. Each
// tag's row comes from the tag table; handlers also use some rows directly
// (aligned blocks, headings with an alignment, note roles, table captions).
#include "reader/reader.h"

#include "lexer/values.h"

namespace hf {
namespace {

// The attribute flags from here to kDeleted each occupy one bit of the upper half of the
// attributes word, so a row joins them with | and none disturbs the low half, which kAllOff fills.
// Bold with italic, for example, is 0x00030000. A new flag must take a bit that no other constant
// in this group uses.
constexpr uint32_t kBold = 0x00010000;
constexpr uint32_t kItalic = 0x00020000;
constexpr uint32_t kUnderline = 0x00040000;
// Bit 19 (0x00080000) is passed over between underline and this flag, so the values are not a
// plain doubling sequence and must not be renumbered as one.
constexpr uint32_t kStrike = 0x00100000;
// Superscript and subscript are separate bits rather than two values of one field, so nothing in
// the encoding stops a row from setting both; the table sets one at a time, in rows 18 and 17.
constexpr uint32_t kSuper = 0x00200000;
constexpr uint32_t kSub = 0x00400000;
// Inserted and deleted text have bits of their own and do not borrow those of underline and
// strike: the ins row holds 0x00800000 alone, and the u row 0x00040000 alone.
constexpr uint32_t kInserted = 0x00800000;
constexpr uint32_t kDeleted = 0x01000000;
// The low ten bits, 0 to 9, clear of every flag above, so one word can hold both halves: row 29
// stores kBold | kItalic | kAllOff as 0x000303FF, and neither part is lost. Rows such as b and em
// leave these ten bits zero and carry just their own flag.
constexpr uint32_t kAllOff = 0x000003FF;

// Builds one table row from the columns that vary and fills in the members that are the same in
// all rows. It is constexpr so that the table is a compile-time constant, which the check below
// the table needs. Style, size, font, layout and alignment are bytes, so an argument above 255
// would wrap before it is stored; indent is signed because some rows use -1.
constexpr FormatLevel Row(uint8_t style, uint8_t size, uint32_t attributes, uint32_t modes,
                          int16_t indent, uint8_t font, uint8_t layout, uint8_t align) {
  // The values are matched to the members of FormatLevel by position, so a member added, removed
  // or moved there has to be followed here. The third member and the three-element array are zero
  // in every row, and the colour is kColourInherit.
  return FormatLevel{style, size, 0, attributes, modes, indent, font, layout, align, {0, 0, 0},
                     kColourInherit};
}

}  // namespace

// Columns: row, size, attributes, modes, indent, font, layout, alignment.
constexpr FormatLevel kDefaultStyles[kStyleCount] = {
    Row(0,  24, kAllOff,                   0,              0,  kFontSerif, kLayoutNormal,       kAlignLeft),           // base
    Row(1,  0,  0,                         0,              0,  0,          0,                   0),                    // abbrev acronym au bg person
    Row(2,  0,  0,                         0,              -1, 0,          0,                   0),                    // dl dt
    Row(3,  0,  0,                         0,              0,  0,          0,                   0),                    // lh
    Row(4,  0,  0,                         0,              0,  0,          0,                   kAlignCenter),         // caption center
    Row(5,  0,  0,                         0,              0,  0,          0,                   kAlignLeft),           //
    Row(6,  0,  0,                         0,              0,  0,          0,                   kAlignFromAttribute),  //
    Row(7,  0,  0,                         0,              1,  0,          0,                   0),                    // dd
    Row(8,  0,  0,                         kModeHidden,    0,  0,          0,                   0),                    // fig margin mh
    Row(9,  0,  0,                         0,              0,  0,          0,                   kAlignLeft),           // td
    Row(10, 0,  kBold,                     0,              0,  0,          0,                   0),                    // th
    Row(11, 0,  0,                         kModeIndented,  1,  kFontSans,  0,                   0),                    // abstract
    Row(12, 0,  kInserted,                 0,              0,  0,          0,                   0),                    // added ins
    Row(13, 0,  kBold,                     0,              0,  0,          0,                   0),                    // b strong
    Row(14, 0,  kItalic,                   0,              0,  0,          0,                   0),                    // credit em i
    Row(15, 0,  kDeleted,                  0,              0,  0,          0,                   0),                    // del removed
    Row(16, 0,  kStrike,                   0,              0,  0,          0,                   0),                    // s strike
    Row(17, 0,  kSub,                      0,              0,  0,          0,                   0),                    // sub
    Row(18, 0,  kSuper,                    0,              0,  0,          0,                   0),                    // sup super
    Row(19, 0,  kUnderline,                0,              0,  0,          0,                   0),                    // u
    Row(20, 48, kBold,                     0,              0,  kFontSans,  0,                   kAlignFromAttribute),  // h1
    Row(21, 36, kBold,                     0,              0,  kFontSans,  0,                   kAlignFromAttribute),  // h2
    Row(22, 27, kBold,                     0,              0,  kFontSans,  0,                   kAlignFromAttribute),  // h3
    Row(23, 24, kBold,                     0,              0,  kFontSans,  0,                   kAlignFromAttribute),  // h4
    Row(24, 20, kBold,                     0,              0,  kFontSans,  0,                   kAlignFromAttribute),  // h5
    Row(25, 15, kBold,                     0,              0,  kFontSans,  0,                   kAlignFromAttribute),  // h6
    Row(26, 24, kAllOff,                   0,              0,  kFontSerif, 0,                   0),                    //
    Row(27, 40, kAllOff,                   0,              0,  kFontSerif, 0,                   0),                    //
    Row(28, 40, kItalic | kAllOff,         0,              0,  kFontSerif, 0,                   0),                    //
    Row(29, 40, kBold | kItalic | kAllOff, 0,              0,  kFontSerif, 0,                   0),                    //
    Row(30, 16, 0,                         0,              0,  0,          0,                   0),                    // small
    Row(31, 20, 0,                         0,              0,  kFontMono,  0,                   0),                    // arg cmd code tt
    Row(32, 20, kItalic,                   0,              0,  kFontMono,  0,                   0),                    // samp var
    Row(33, 24, kItalic,                   0,              0,  kFontSerif, 0,                   0),                    // cite dfn
    Row(34, 20, kBold,                     0,              0,  kFontMono,  0,                   0),                    // kbd key
    Row(35, 20, kAllOff,                   kModeListing,   0,  kFontMono,  kLayoutPreformatted, 0),                    // listing
    Row(36, 24, kAllOff,                   kModeLit,       0,  kFontSerif, 0,                   0),                    // lit
    Row(37, 20, kAllOff,                   kModePlaintext, 0,  kFontMono,  kLayoutPreformatted, 0),                    // plaintext
    Row(38, 20, kAllOff,                   kModePre,       0,  kFontMono,  kLayoutPreformatted, 0),                    // pre
    Row(39, 24, kAllOff,                   kModeIndented,  1,  kFontSans,  0,                   0),                    // quote
    Row(40, 20, kAllOff,                   kModeXmp,       0,  kFontMono,  kLayoutPreformatted, 0),                    // xmp
    Row(41, 0,  kItalic,                   0,              -1, kFontSerif, 0,                   0),                    // address
    Row(42, 24, kItalic | kAllOff,         0,              0,  kFontSerif, 0,                   0),                    // byline
    Row(43, 0,  kBold,                     0,              0,  kFontSans,  0,                   0),                    // table captions
    Row(44, 40, 0,                         0,              0,  0,          0,                   0),                    // big
};

// Tells whether each row's style number equals its index and its colour is kColourInherit. Code
// that picks a row by number, as the section start does with row 0 for the base element, relies on
// the first.
constexpr bool RowsAtTheirNumbers() {
  // Stops at the first mismatch. If row 26 were deleted, row 27 would slide into slot 26, and 27
  // != 26 gives false. A row missing at the end is caught too: the slot is zero-filled, so its
  // style 0 differs from its index 44.
  for (int i = 0; i < kStyleCount; ++i)
    if (kDefaultStyles[i].style != i || kDefaultStyles[i].colour != kColourInherit) return false;
  // Reached only after all kStyleCount slots have passed.
  return true;
}
// Evaluated while compiling, so a misplaced row breaks the build and costs nothing at run time. It
// covers this constant table, not the live copy in proc->styles, whose row 0 may get another font
// when the font table is sent.
static_assert(RowsAtTheirNumbers(), "every style row sits at its own number and leaves the colour");

}  // namespace hf
