/*
 * htmlfilter.h - the contract between the HTML import filter and its host.
 *
 * The host loads the filter as a shared library and knows it only through the
 * entry points declared here. It installs output routines by slot number; the
 * filter describes the document as a sequence of calls on them. Every output
 * routine is called with its own arguments first and then the two user values
 * given to VwSetUser, with the C calling convention; arguments are 32-bit
 * (pointers are pointer-sized), narrower values are widened.
 *
 * Host calling order for one document:
 *   VwGetRtns, VwGetInfo as needed, VwAllocProc, VwLocalUp, VwSetSoRtn for
 *   each output routine, VwSetUser, VwStreamOpen, VwStreamSection, then
 *   VwStreamRead until a read call has sent the end-of-document break
 *   (SoEmitBreak 2, 0), with VwGetData/VwStreamTell to save positions and
 *   VwSetData/VwStreamSeek to return to them; VwStreamClose, VwLocalDown,
 *   VwFreeProc.
 */
#ifndef HTMLFILTER_H
#define HTMLFILTER_H

/* The version of this header and of the library built with it. The build
 * reads these three lines: the shared library's soname carries the major
 * number (libhtmlfilter.so.MAJOR), which changes only when the exported
 * interface changes incompatibly. HTMLFILTER_VERSION orders versions as one
 * number (MAJOR * 10000 + MINOR * 100 + PATCH) for preprocessor checks.
 * VwGetInfo's identity codes are the host contract and do not carry it. */
#define HTMLFILTER_VERSION_MAJOR 0
#define HTMLFILTER_VERSION_MINOR 1
#define HTMLFILTER_VERSION_PATCH 0
#define HTMLFILTER_VERSION_STRING "0.1.0"
#define HTMLFILTER_VERSION \
  (HTMLFILTER_VERSION_MAJOR * 10000 + HTMLFILTER_VERSION_MINOR * 100 + HTMLFILTER_VERSION_PATCH)
/* The name a host passes to dlopen to load the library it was built for. */
#define HTMLFILTER_SONAME "libhtmlfilter.so.0"

#include <stdint.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One macro fixes the calling convention of every routine that crosses the
 * boundary: the C convention (cdecl on 32-bit x86), whatever default the
 * compiler was given. */
#if defined(_WIN32)
#define VW_CALL __cdecl
#elif defined(__i386__) && defined(__GNUC__)
#define VW_CALL __attribute__((cdecl))
#else
#define VW_CALL
#endif

/* VW_EXPORT marks the filter's entry points. On Windows the library's
 * module-definition file alone fixes what the DLL exports, so the library is
 * built with HTMLFILTER_BUILD and the macro stays empty; a host that links
 * the DLL imports them, and one that links the static library defines
 * HTMLFILTER_STATIC. Elsewhere the entry points are the library's only
 * symbols of default visibility.
 * VW_HOST_EXPORT marks what the host's filter-access library provides: its
 * own build decides how it is exported, and the filter reaches it through
 * the import library. */
#if defined(_WIN32)
#if defined(HTMLFILTER_BUILD) || defined(HTMLFILTER_STATIC)
#define VW_EXPORT
#else
#define VW_EXPORT __declspec(dllimport)
#endif
#define VW_HOST_EXPORT
#elif defined(__GNUC__)
#define VW_EXPORT __attribute__((visibility("default")))
#define VW_HOST_EXPORT __attribute__((visibility("default")))
#else
#define VW_EXPORT
#define VW_HOST_EXPORT
#endif

/* Layout checks of the records below, in C++, in C11 and in older C (where
 * a false condition gives an array of negative size). */
#if defined(__cplusplus)
#define VW_STATIC_ASSERT(c, m) static_assert(c, m)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define VW_STATIC_ASSERT(c, m) _Static_assert(c, m)
#else
#define VW_STATIC_ASSERT_NAME2(line) vw_static_assert_##line
#define VW_STATIC_ASSERT_NAME(line) VW_STATIC_ASSERT_NAME2(line)
#define VW_STATIC_ASSERT(c, m) typedef char VW_STATIC_ASSERT_NAME(__LINE__)[(c) ? 1 : -1]
#endif

/* A routine of any signature, as stored in routine tables. Callers cast it to
 * the signature of the position or slot before calling it. */
typedef void (VW_CALL *VwRoutine)(void);

/* The per-document instance. Allocated by VwAllocProc; its content is the
 * filter's own. */
typedef struct Proc Proc;

/* The filter's buffered stream record over a host stream (VwLocalUp). */
typedef struct StreamRecord StreamRecord;

/* ------------------------------------------------------------------------ */
/* The host stream object                                                    */
/* ------------------------------------------------------------------------ */

/* The host hands the filter a pointer to an object whose first fields are
 * routines, each taking the object first. The filter calls only the 2nd
 * (read), the 4th (seek) and the 5th (tell); the 1st and 3rd are never called.
 * The object may continue with fields of the host's own. */
typedef struct HostStream HostStream;
typedef int32_t (VW_CALL *HostStreamReadFn)(HostStream *self, void *buffer,
                                            uint32_t count, uint32_t *got);
typedef int32_t (VW_CALL *HostStreamSeekFn)(HostStream *self, int32_t origin,
                                            int32_t offset);
typedef int32_t (VW_CALL *HostStreamTellFn)(HostStream *self, uint32_t *pos);

struct HostStream {
  VwRoutine Unused1;      /* 1st: never called */
  HostStreamReadFn Read;  /* 2nd: count is always 2048; 0 on success, *got 0 = end */
  VwRoutine Unused3;      /* 3rd: never called */
  HostStreamSeekFn Seek;  /* 4th: origin 0 from the beginning, 2 from the end; 0 on success */
  HostStreamTellFn Tell;  /* 5th: current byte position; 0 on success */
};

#define VW_HOST_READ_COUNT 2048u
#define VW_SEEK_SET 0
#define VW_SEEK_CUR 1 /* never passed to the host */
#define VW_SEEK_END 2

/* ------------------------------------------------------------------------ */
/* File types                                                                */
/* ------------------------------------------------------------------------ */

#define VW_FILETYPE_HTML 0x44D           /* "Internet HTML" */
#define VW_FILETYPE_HTML_CE 0x455        /* "HTML - Central European" */
#define VW_FILETYPE_HTML_SJIS 0x456      /* "HTML - Japanese ShiftJIS" */
#define VW_FILETYPE_HTML_EUCJP 0x457     /* "HTML - Japanese EUC" */
#define VW_FILETYPE_HTML_JIS 0x481       /* "HTML - Japanese JIS" */
#define VW_FILETYPE_HTML_BIG5 0x458      /* "HTML - Chinese Big5" */
#define VW_FILETYPE_HTML_CNEUC 0x459     /* "HTML - Chinese EUC" */
#define VW_FILETYPE_HTML_GB 0x45A        /* "HTML - Chinese GB" */
#define VW_FILETYPE_HTML_KOREAN 0x45B    /* "HTML - Korean Hangul" */
#define VW_FILETYPE_HTML_CP1251 0x45C    /* "HTML - Cyrillic (Ansi 1251)" */
#define VW_FILETYPE_HTML_KOI8R 0x45D     /* "HTML - Cyrillic (KOI8-R)" */
#define VW_FILETYPE_WORD2000 0x47B       /* "Word 2000 Save As... HTML" */
#define VW_FILETYPE_EXCEL2000 0x47C      /* "Excel 2000 Save As... HTML" */
#define VW_FILETYPE_POWERPOINT2000 0x47D /* "PowerPoint 2000 Save As... HTML" */
#define VW_FILETYPE_XML_HTML 0x49E       /* "XML with Doctype HTML" */
#define VW_FILETYPE_HTML_UTF16 0x49D     /* "Internet HTML"; a leading 0 byte means UTF-16 */
#define VW_FILETYPE_COUNT 16

/* ------------------------------------------------------------------------ */
/* Records the filter passes to the host                                     */
/* ------------------------------------------------------------------------ */

/* File-info record written by VwStreamOpen.
 *   OFFSET SIZE FIELD
 *   0      4    Code: always 120
 *   4      4    Charset: host character-set code, always 0x14B00000 (Unicode)
 *   8      40   Name: NUL-terminated, always "Internet HTML" */
typedef struct VwFileInfo {
  uint32_t Code;
  uint32_t Charset;
  char Name[40];
} VwFileInfo;
VW_STATIC_ASSERT(sizeof(VwFileInfo) == 48, "file-info record is 48 bytes");
VW_STATIC_ASSERT(offsetof(VwFileInfo, Name) == 8, "file-info name at 8");

/* Font-name record passed with SoFontRecord: a name of up to 31 characters
 * and a terminating zero. */
typedef struct VwFontName {
  char Name[32];
} VwFontName;
VW_STATIC_ASSERT(sizeof(VwFontName) == 32, "font-name record is 32 bytes");

/* Rule record passed with SoRule.
 *   OFFSET SIZE FIELD
 *   0      4    Kind: always 2
 *   4      4    Placement flags (0x21 left, 0x24 right, 0x80 centred,
 *               0x101 inside a table, 0x221 admonition rule)
 *   8      4    Horizontal offset in twips
 *   12     4    Fourth field (minus the thickness for admonition rules)
 *   16     16   four zero fields */
typedef struct VwRuleRecord {
  uint32_t Kind;
  uint32_t Placement;
  int32_t Offset;
  int32_t Fourth;
  uint32_t Zero[4];
} VwRuleRecord;
VW_STATIC_ASSERT(sizeof(VwRuleRecord) == 32, "rule record is 32 bytes");

/* Link record passed with SoRangeBegin for links (0x8003000C) and
 * bookmarks (0x80020008).
 *   OFFSET SIZE FIELD
 *   0      4    HasString: 1 when StringId holds a string id
 *   4      4    Target: what SoNewTarget wrote, 0xFFFFFFFF when none (links);
 *               the name's string id (bookmarks)
 *   8      4    StringId: title or address string id (links; not set for
 *               bookmarks) */
typedef struct VwLinkRecord {
  uint32_t HasString;
  uint32_t Target;
  uint32_t StringId;
} VwLinkRecord;
VW_STATIC_ASSERT(sizeof(VwLinkRecord) == 12, "link record is 12 bytes");

/* One border of a graphic record: a linked image's frame in the link
 * colour, or no border at all. */
typedef struct VwGraphicBorder {
  uint32_t Width;    /* twips; 0 without a border */
  uint32_t Colour;   /* 0x00BBGGRR */
  uint32_t NoBorder; /* 1 when the side has no border */
  uint32_t Zero[2];
} VwGraphicBorder;
VW_STATIC_ASSERT(sizeof(VwGraphicBorder) == 20, "graphic border is 20 bytes");

/* Graphic record passed with SoGraphic: an image the host fetches and places.
 * All fields are u32; the ones not listed are 0.
 *   OFFSET SIZE FIELD
 *   0x00   4    Size: 160
 *   0x04   4    AltGiven: 4 when AltId holds a string id, else 0
 *   0x08   4    One: 1
 *   0x10   8    Height, Width: when both are non-zero, else 0 (twips; a
 *               percentage is passed negated)
 *   0x28   8    Height2, Width2: the same again
 *   0x30   80   Borders[4]
 *   0x80   4    NoSize: 4 when width or height is 0, else 0
 *   0x84   4    Target: what SoNewTarget wrote, or the target of a known-target
 *               list entry
 *   0x88   4    Minus1: 0xFFFFFFFF
 *   0x8C   4    AltId: the alternative text's string id, or 0xFFFFFFFF */
typedef struct VwGraphicRecord {
  uint32_t Size;
  uint32_t AltGiven;
  uint32_t One;
  uint32_t Zero0C;
  int32_t Height;
  int32_t Width;
  uint32_t Zero18[4];
  int32_t Height2;
  int32_t Width2;
  VwGraphicBorder Borders[4];
  uint32_t NoSize;
  uint32_t Target;
  uint32_t Minus1;
  uint32_t AltId;
  uint32_t Zero90[4];
} VwGraphicRecord;
VW_STATIC_ASSERT(sizeof(VwGraphicRecord) == 160, "graphic record is 160 bytes");
VW_STATIC_ASSERT(offsetof(VwGraphicRecord, Height) == 0x10, "graphic height at 0x10");
VW_STATIC_ASSERT(offsetof(VwGraphicRecord, Height2) == 0x28, "graphic second height at 0x28");
VW_STATIC_ASSERT(offsetof(VwGraphicRecord, Borders) == 0x30, "graphic borders at 0x30");
VW_STATIC_ASSERT(offsetof(VwGraphicRecord, NoSize) == 0x80, "graphic no-size flag at 0x80");
VW_STATIC_ASSERT(offsetof(VwGraphicRecord, Target) == 0x84, "graphic target at 0x84");
VW_STATIC_ASSERT(offsetof(VwGraphicRecord, AltId) == 0x8C, "graphic alternative text at 0x8C");

/* Table format record passed with SoTableFormat before a table's row
 * descriptions: 80 bytes, all zero. */
typedef struct VwTableFormat {
  uint32_t Zero[20];
} VwTableFormat;
VW_STATIC_ASSERT(sizeof(VwTableFormat) == 80, "table format record is 80 bytes");

/* Row description passed with SoRowFormat.
 *   OFFSET SIZE FIELD
 *   0      4    Zero
 *   4      4    Left offset in twips: the list indent around the table plus
 *               720 for every block quote open around it
 *   8      4    Height in twips, 0 = automatic
 *   12     4    HeightKind: 2 when a height is given, 1 otherwise
 *   16     4    Cell padding in twips
 *   20     4    Alignment: 1 left, 2 right, 3 centred
 *   24     4    Zero
 *   28     4    Columns: the table's grid columns */
typedef struct VwRowFormat {
  uint32_t Zero1;
  uint32_t LeftOffset;
  uint32_t Height;
  uint32_t HeightKind;
  uint32_t Padding;
  uint32_t Alignment;
  uint32_t Zero2;
  uint32_t Columns;
} VwRowFormat;
VW_STATIC_ASSERT(sizeof(VwRowFormat) == 32, "row description is 32 bytes");

/* One side of a cell's border: width in twips, colour 0x00BBGGRR (the
 * complement of the document background), three zero fields. */
typedef struct VwCellBorder {
  uint32_t Width;
  uint32_t Colour;
  uint32_t Zero[3];
} VwCellBorder;

/* Cell description passed with SoCellFormat, one per grid cell of a row.
 *   OFFSET SIZE FIELD
 *   0      4    Size: 0x80
 *   4      12   three zero fields
 *   16     4    Width of the column in twips
 *   20     4    Span bits: 1 continues from the previous column, 2 into the
 *               next, 4 from the previous row, 8 into the next
 *   24     4    0x0D
 *   28     4    0xFF
 *   32     4    Background 0x00BBGGRR
 *   36     4    Table background
 *   40     4    Zero
 *   44     4    Alignment: 1 left, 2 right, 3 centred
 *   48     80   Borders: left, right, top, bottom */
typedef struct VwCellFormat {
  uint32_t Size;
  uint32_t Zero1[3];
  uint32_t Width;
  uint32_t Span;
  uint32_t Constant0D;
  uint32_t ConstantFF;
  uint32_t Background;
  uint32_t TableBackground;
  uint32_t Zero2;
  uint32_t Alignment;
  VwCellBorder Borders[4];
} VwCellFormat;
VW_STATIC_ASSERT(sizeof(VwCellFormat) == 128, "cell description is 128 bytes");
VW_STATIC_ASSERT(offsetof(VwCellFormat, Borders) == 48, "cell borders at 48");

/* Span bits of VwCellFormat.Span. */
#define VW_SPAN_FROM_LEFT 1
#define VW_SPAN_TO_RIGHT 2
#define VW_SPAN_FROM_ABOVE 4
#define VW_SPAN_TO_BELOW 8

/* ------------------------------------------------------------------------ */
/* Output routine slots                                                      */
/* ------------------------------------------------------------------------ */

#define VW_SO_SLOT_COUNT 121 /* slots 1..121 */

/* Slots the filter calls. Every other number from 1 to 121 is accepted by
 * VwSetSoRtn but never called. Arguments before the two user values: */
#define SO_EMITCHAR 1        /* character (u16) in the set last announced with SO_CHARSET */
#define SO_EMITCONTROL 2     /* code: 1 tab, 5 line break inside a paragraph */
#define SO_EMITSIZE 3        /* font size in half-points (u16) */
#define SO_EMITBREAK 5       /* type, value; returns i16: 1 asks to end the read call here */
#define SO_SECTIONBEGIN 18   /* 0, 0, 0 */
#define SO_FAIL 20           /* code: 1 table record missing; 0 read ended out of memory */
#define SO_FONTNUMBER 31     /* font number 0..3 (0 = host default for the script) */
#define SO_FONTRECORD 32     /* 1, const VwFontName* */
#define SO_RULEFRAME 33      /* four values: (3, thickness, 0x48, 0x90) before a rule, (1, 0, 0, 0) after */
#define SO_FONTTABLEBEGIN 34 /* none */
#define SO_FONTTABLEENTRY 35 /* font number, family code, const char* name */
#define SO_FONTTABLEEND 36   /* none */
#define SO_TABLEBEGIN 40     /* none */
#define SO_TABLEEND 41       /* none */
#define SO_GRAPHIC 45        /* pointer to a 160-byte graphic record */
#define SO_RULE 47           /* const VwRuleRecord*, colour, shade, width (twips), thickness */
#define SO_RANGEBEGIN 49     /* range code, range number, pointer to a record or null */
#define SO_RANGEEND 50       /* range code, range number */
#define SO_REGISTERTEXT 51   /* const uint16_t* text, 0x30100, length, uint32_t* id out */
#define SO_NOTEMARK 74       /* 1, range number */
#define SO_TABLEFORMAT 84    /* pointer to an 80-byte record, all zero */
#define SO_ROWFORMAT 85      /* pointer to a row description; returns the row id (u32) */
#define SO_TEXTCOLOR 88      /* kind (1 host default, 0 explicit), colour 0x00BBGGRR */
#define SO_CHARSET 90        /* host character-set code */
#define SO_NEWTARGET 96      /* uint32_t* that the host fills with a target */
#define SO_CELLFORMAT 98     /* pointer to a 128-byte cell description; returns the cell id (u32) */
#define SO_VALUE 99          /* code, a, b, c */

/* Break types of SO_EMITBREAK (type, value). */
#define SO_BREAK_PARAGRAPH 1   /* (1, 0) end of a paragraph */
#define SO_BREAK_DOCUMENT 2    /* (2, 0) end of the document */
#define SO_BREAK_TABLE 9       /* (9, 0) a top-level table follows; the read call ends */
#define SO_BREAK_ROWDESC 0x0B  /* (0x0B, 0) end of one row description */
#define SO_BREAK_ROW 0x13      /* (0x13, row id) end of a table row in the content */
#define SO_BREAK_CELL 0x14     /* (0x14, cell id) end of a table cell in the content */

/* Control codes of SO_EMITCONTROL. */
#define SO_CONTROL_TAB 1
#define SO_CONTROL_LINEBREAK 5

/* Range codes of SO_RANGEBEGIN / SO_RANGEEND. */
#define SO_RANGE_PROPERTY 0xA0010004u      /* record: u32 property id */
#define SO_RANGE_PROPERTYNAME 0x201C0000u  /* record: u32 property id */
#define SO_RANGE_HIDDEN 0xA00A0000u        /* no record; closed with number 0xFFFFFFFF */
#define SO_RANGE_FOOTNOTE 0x80050000u      /* no record */
#define SO_RANGE_LINK 0x8003000Cu          /* record: VwLinkRecord */
#define SO_RANGE_BOOKMARK 0x80020008u      /* record: VwLinkRecord */

/* Codes of SO_VALUE (code, a, b, c). */
#define SO_VALUE_ATTRIBUTE 0x08   /* attribute, 1 on / 0 off, 0 */
#define SO_VALUE_ALIGN 0x0C       /* alignment (1 left, 2 right, 3 centre, 4 justified), 0, 0 */
#define SO_VALUE_INDENTS 0x0D     /* left, right, first-line indent in twips */
#define SO_VALUE_ALIGNEND 0x14    /* 0, 0, 2: sent after every alignment call */
#define SO_VALUE_SECTION 0x1B     /* 0x4088, 0, 0: once at section start, after the font table */
#define SO_VALUE_LAYOUT 0x58      /* 0x492 preformatted or 0x21C otherwise, 0, 0 */
#define SO_VALUE_BACKGROUND 0x75  /* colour 0x00BBGGRR, 0, 0 */
#define SO_VALUE_RTL 0xAC         /* 1, 0, 0: the document runs right to left */
#define SO_VALUE_TARGET 0xC1      /* kind (0x80 address, 0x200 named target), text id, 0 */
#define SO_VALUE_TARGETEND 0xC2   /* 0, 0, 0 */

/* Character attributes of SO_VALUE_ATTRIBUTE. */
#define SO_ATTR_BOLD 0x02
#define SO_ATTR_ITALIC 0x03
#define SO_ATTR_UNDERLINE 0x04
#define SO_ATTR_5 0x05
#define SO_ATTR_SUBSCRIPT 0x0A
#define SO_ATTR_SUPERSCRIPT 0x0B
#define SO_ATTR_STRIKE 0x0C
#define SO_ATTR_INSERTED 0x13
#define SO_ATTR_DELETED 0x14
#define SO_ATTR_15 0x15

/* Host character-set codes announced with SO_CHARSET (selection). */
#define VW_HOST_CHARSET_UNICODE 0x14B00000u

/* Output routine signatures, by slot. All return int32_t; the filter looks
 * at the result only of SO_EMITBREAK (low 16 bits), SO_ROWFORMAT and
 * SO_CELLFORMAT. U1 and U2 are the user values. */
typedef int32_t (VW_CALL *SoEmitCharFn)(uint32_t ch, uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoEmitControlFn)(uint32_t code, uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoEmitSizeFn)(uint32_t size, uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoEmitBreakFn)(uint32_t type, uint32_t value, uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoSectionBeginFn)(uint32_t a, uint32_t b, uint32_t c, uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoFailFn)(uint32_t code, uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoFontNumberFn)(uint32_t font, uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoFontRecordFn)(uint32_t one, const VwFontName *font, uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoRuleFrameFn)(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoNoArgFn)(uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoFontTableEntryFn)(uint32_t font, uint32_t family, const char *name, uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoGraphicFn)(const void *graphic, uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoRuleFn)(const VwRuleRecord *rule, uint32_t colour, uint32_t shade, uint32_t width,
                                    uint32_t thickness, uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoRangeBeginFn)(uint32_t code, uint32_t number, const void *record, uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoRangeEndFn)(uint32_t code, uint32_t number, uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoRegisterTextFn)(const uint16_t *text, uint32_t flags, uint32_t length, uint32_t *id,
                                            uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoNoteMarkFn)(uint32_t a, uint32_t number, uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoRecordFn)(const void *record, uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoTextColorFn)(uint32_t kind, uint32_t colour, uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoCharsetFn)(uint32_t code, uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoNewTargetFn)(uint32_t *target, uint32_t u1, uint32_t u2);
typedef int32_t (VW_CALL *SoValueFn)(uint32_t code, uint32_t a, uint32_t b, uint32_t c, uint32_t u1, uint32_t u2);

/* ------------------------------------------------------------------------ */
/* Identity: VwGetInfo codes                                                 */
/* ------------------------------------------------------------------------ */

#define VW_INFO_SAVEDATA_SIZE 1   /* u16: 552 */
#define VW_INFO_PROC_HEAD_SIZE 2  /* u16: 3488, the part of the instance before the routine table */
#define VW_INFO_3 3               /* u16: 7456 */
#define VW_INFO_4 4               /* u16: 400 */
#define VW_INFO_5 5               /* u16: 440 */
#define VW_INFO_FILETYPE_COUNT 6  /* u16: 16 */
#define VW_INFO_FILETYPES 7       /* 16 x u16: the file-type ids in table order */
#define VW_INFO_BUILD_DATE 8      /* string "Feb  3 2007" with its NUL */
#define VW_INFO_BUILD_TIME 9      /* string "21:18:28" with its NUL */
#define VW_INFO_10 10             /* u16: 0 */
#define VW_INFO_11 11             /* u16: 0 */
#define VW_INFO_12 12             /* u32: 0x12345678 */
#define VW_INFO_13 13             /* u32: 0 */

#define VW_SAVEDATA_SIZE 552

/* ------------------------------------------------------------------------ */
/* Entry points                                                              */
/* ------------------------------------------------------------------------ */

/* Positions in the routine table filled by VwGetRtns. */
#define VW_RTN_STREAMOPEN 0
#define VW_RTN_STREAMSECTION 1
#define VW_RTN_STREAMREAD 2
#define VW_RTN_STREAMTELL 3
#define VW_RTN_STREAMSEEK 4
#define VW_RTN_GETINFO 5
#define VW_RTN_GETDATA 6
#define VW_RTN_SETDATA 7
#define VW_RTN_LOCALUP 8
#define VW_RTN_LOCALDOWN 9
#define VW_RTN_ALLOCPROC 10
#define VW_RTN_FREEPROC 11
#define VW_RTN_SETUSER 12
#define VW_RTN_SETSORTN 13
#define VW_RTN_STREAMCLOSE 14
#define VW_RTN_NULL15 15   /* null */
#define VW_RTN_NULL16 16   /* null */
#define VW_RTN_EMPTY 17    /* the empty routine */
#define VW_RTN_DOSPECIAL 18 /* version 19 and later */
/* version 22 and later: 19..21 null; version 29 and later: 22..32 null */
#define VW_RTN_TABLE_SIZE 33

/* Fills the host's routine table and returns it. Positions 0..17 always;
 * 18 when version >= 19; 19..21 when >= 22; 22..32 when >= 29. Nothing beyond
 * the positions named is written. */
VW_EXPORT VwRoutine *VW_CALL VwGetRtns(VwRoutine *table, uint16_t version);

/* Writes one value into buffer and returns 1; an unknown code writes nothing
 * and returns 0. */
VW_EXPORT int32_t VW_CALL VwGetInfo(void *buffer, uint16_t code);

/* Allocates a zero-filled instance; null when memory is short. */
VW_EXPORT Proc *VW_CALL VwAllocProc(void);
VW_EXPORT void VW_CALL VwFreeProc(Proc *proc);

/* Creates the buffered stream record over the host stream, stores it through
 * out, resets every output slot of proc to the empty routine; returns proc. */
VW_EXPORT Proc *VW_CALL VwLocalUp(HostStream *host, StreamRecord **out, Proc *proc);
/* Frees the buffered stream record; stores and returns its host stream. */
VW_EXPORT HostStream *VW_CALL VwLocalDown(StreamRecord *stream, HostStream **out);

/* Installs one output routine (null installs the empty routine). A slot
 * outside 1..121 is ignored; 119 and 120 are accepted and stored nowhere.
 * Returns the routine installed. */
VW_EXPORT VwRoutine VW_CALL VwSetSoRtn(int32_t slot, VwRoutine routine, Proc *proc);
VW_EXPORT void VW_CALL VwSetUser(uint32_t user1, uint32_t user2, Proc *proc);

/* Opens the stream: resets the instance, writes the file-info record, creates
 * the record arrays. Returns 0. */
VW_EXPORT int16_t VW_CALL VwStreamOpen(StreamRecord *stream, uint16_t fileType, uint32_t ignored,
                                       VwFileInfo *info, Proc *proc);
/* Starts the document's one section: SO_SECTIONBEGIN, the font table, the
 * base formatting. Returns 0. */
VW_EXPORT int16_t VW_CALL VwStreamSection(StreamRecord *stream, Proc *proc);
/* Reads until the host asks for a stop, a top-level table begins or the
 * document ends. Returns 0 (-1 at the end under the direct parse interface). */
VW_EXPORT int16_t VW_CALL VwStreamRead(StreamRecord *stream, Proc *proc);
/* Byte position of the buffered stream; returns 0. */
VW_EXPORT int16_t VW_CALL VwStreamTell(StreamRecord *stream, uint32_t *position);
/* Positions the buffered stream; returns 0, or -1 when the host seek failed. */
VW_EXPORT int16_t VW_CALL VwStreamSeek(StreamRecord *stream, const uint32_t *position);
/* Copies the 552-byte save record out of / into the instance. Return 0. */
VW_EXPORT int16_t VW_CALL VwGetData(void *buffer, Proc *proc);
VW_EXPORT int16_t VW_CALL VwSetData(const void *buffer, Proc *proc);
/* Frees the record arrays of the open stream. Returns 0. */
VW_EXPORT int16_t VW_CALL VwStreamClose(StreamRecord *stream, Proc *proc);
/* Stores the direct parse routines at positions 0, 1 and 4 of table and
 * returns it. */
VW_EXPORT VwRoutine *VW_CALL VwDoSpecial(uint32_t ignored, VwRoutine *table);

/* The empty routine under its three exported names: takes anything, does
 * nothing, returns 0. It is also the default of every output slot. */
VW_EXPORT int32_t VW_CALL VwStreamReadRecord(void);
VW_EXPORT int32_t VW_CALL VwGetSectionDataFunc(void);
VW_EXPORT int32_t VW_CALL VwSetSectionDataFunc(void);

/* Signatures of the routine-table positions, for hosts that call through it. */
typedef int16_t (VW_CALL *VwStreamOpenFn)(StreamRecord *, uint16_t, uint32_t, VwFileInfo *, Proc *);
typedef int16_t (VW_CALL *VwStreamSectionFn)(StreamRecord *, Proc *);
typedef int16_t (VW_CALL *VwStreamReadFn)(StreamRecord *, Proc *);
typedef int16_t (VW_CALL *VwStreamTellFn)(StreamRecord *, uint32_t *);
typedef int16_t (VW_CALL *VwStreamSeekFn)(StreamRecord *, const uint32_t *);
typedef int32_t (VW_CALL *VwGetInfoFn)(void *, uint16_t);
typedef int16_t (VW_CALL *VwGetDataFn)(void *, Proc *);
typedef int16_t (VW_CALL *VwSetDataFn)(const void *, Proc *);
typedef Proc *(VW_CALL *VwLocalUpFn)(HostStream *, StreamRecord **, Proc *);
typedef HostStream *(VW_CALL *VwLocalDownFn)(StreamRecord *, HostStream **);
typedef Proc *(VW_CALL *VwAllocProcFn)(void);
typedef void (VW_CALL *VwFreeProcFn)(Proc *);
typedef void (VW_CALL *VwSetUserFn)(uint32_t, uint32_t, Proc *);
typedef VwRoutine (VW_CALL *VwSetSoRtnFn)(int32_t, VwRoutine, Proc *);
typedef int16_t (VW_CALL *VwStreamCloseFn)(StreamRecord *, Proc *);
typedef VwRoutine *(VW_CALL *VwDoSpecialFn)(uint32_t, VwRoutine *);
typedef VwRoutine *(VW_CALL *VwGetRtnsFn)(VwRoutine *, uint16_t);

/* ------------------------------------------------------------------------ */
/* The direct parse interface                                                */
/* ------------------------------------------------------------------------ */

/* Another component of the host (typically a filter that meets HTML inside
 * its own document) runs the parser on an HTML stream within its own output
 * context. It keeps the whole reading state in a parse record of its own and
 * calls, after VwDoSpecial has given it the three routines:
 *   IOInitializeHtml once, IOParseHtml until it returns -1, IODestroyHtml once.
 * Each call switches to the instance that the host's FASwitchFilterContext
 * gives for the record, installs the record's output routines in it, works,
 * and writes the reading state back into the record. The end of the document
 * is not sent as a break (SoEmitBreak 2, 0): IOParseHtml returns -1. Between
 * calls the caller may keep copies of the record's first 552 bytes to return
 * to earlier points. */

/* Positions in the table that VwDoSpecial fills (2 and 3 are left as they
 * are); the table needs VW_DIRECT_TABLE_SIZE entries. */
#define VW_DIRECT_INITIALIZE 0
#define VW_DIRECT_PARSE 1
#define VW_DIRECT_DESTROY 4
#define VW_DIRECT_TABLE_SIZE 5

/* One entry of a known-target list: a part the caller already holds, named by
 * up to two strings (NUL-terminated, 8-bit; either may be null). A link whose
 * address, or an image whose source, is contained in one of the strings
 * refers to that part.
 *   32-bit OFFSET  64-bit OFFSET  SIZE      FIELD
 *   0x00           0x00           4         Reserved0
 *   0x04           0x08           pointer   First
 *   0x08           0x10           4         Reserved1
 *   0x0C           0x18           pointer   Second
 *   0x10           0x20           4         Reserved2
 *   0x14           0x24           4         Target: what an image receives as its target
 *   size 0x18      size 0x28 */
typedef struct VwKnownTarget {
  uint8_t Reserved0[4];
  const char *First;
  uint8_t Reserved1[4];
  const char *Second;
  uint8_t Reserved2[4];
  uint32_t Target;
} VwKnownTarget;

/* The known-target list, read in place for the duration of each call. The
 * entries are EntrySize bytes apart (at least the size of VwKnownTarget);
 * their number is the difference of the two counts (the larger less the
 * smaller). A list whose EntrySize is smaller than VwKnownTarget is not read.
 *   32-bit OFFSET  64-bit OFFSET  SIZE      FIELD
 *   0x00           0x00           12        Reserved0
 *   0x0C           0x0C           4         EntrySize
 *   0x10           0x10           4         CountA
 *   0x14           0x14           4         CountB
 *   0x18           0x18           8         Reserved1
 *   0x20           0x20           pointer   Entries: the first entry
 *   size 0x24      size 0x28 */
typedef struct VwKnownTargetList {
  uint8_t Reserved0[12];
  uint32_t EntrySize;
  uint32_t CountA;
  uint32_t CountB;
  uint8_t Reserved1[8];
  const VwKnownTarget *Entries;
} VwKnownTargetList;

/* The parse record, owned by the caller. Allocate it by its size
 * (sizeof(VwParseRecord), VW_PARSE_RECORD_SIZE), zero it, and fill Routines,
 * Stream (or let FASwitchFilterContext fill it) and KnownTargets. On 32-bit
 * targets the offsets are those of the host engine; on 64-bit targets the
 * same fields follow in the same order at natural alignment, the reserved
 * gaps between them keeping their sizes.
 *   32-bit OFFSET  64-bit OFFSET  SIZE           FIELD
 *   0              0              552            Save: the save record of this parse; its
 *                                                first u32 is the stream position at which
 *                                                the next call continues
 *   552            552            508            Context: the host's block; its address is
 *                                                passed to FASwitchFilterContext
 *   1060           1064           121 pointers   Routines: output routines, slot 1 first
 *                                                (a null entry is the empty routine)
 *   1544           2032           4              Reserved0
 *   1548           2036           4              HostA: when 0 on entry, HostA and HostB
 *                                                become HostDefault (before the switch)
 *   1552           2040           4              Reserved1
 *   1556           2044           4              HostB
 *   1560           2048           12             Reserved2
 *   1572           2064           pointer        KnownTargets: the caller's list, or null
 *   1576           2072           pointer        Stream: the buffered stream record to read
 *   1580           2080           24             Reserved3
 *   1604           2104           4              HostDefault
 *   1608           2108           8              Reserved4
 *   size 1616      size 2120
 * During each call the instance keeps a copy of the whole record, so the
 * filter sees the caller's fields (the known-target list among them). */
typedef struct VwParseRecord {
  uint8_t Save[VW_SAVEDATA_SIZE];
  uint8_t Context[508];
  VwRoutine Routines[VW_SO_SLOT_COUNT];
  uint8_t Reserved0[4];
  uint32_t HostA;
  uint8_t Reserved1[4];
  uint32_t HostB;
  uint8_t Reserved2[12];
  const VwKnownTargetList *KnownTargets;
  StreamRecord *Stream;
  uint8_t Reserved3[24];
  uint32_t HostDefault;
  uint8_t Reserved4[8];
} VwParseRecord;

#define VW_IF_32BIT(a, b) (sizeof(void *) == 4 ? (a) : (b))
#define VW_PARSE_RECORD_SIZE VW_IF_32BIT(1616u, 2120u)

VW_STATIC_ASSERT(sizeof(void *) == 4 || sizeof(void *) == 8, "32-bit or 64-bit pointers");
VW_STATIC_ASSERT(sizeof(VwKnownTarget) == VW_IF_32BIT(0x18, 0x28), "known-target entry size");
VW_STATIC_ASSERT(offsetof(VwKnownTarget, First) == VW_IF_32BIT(0x04, 0x08), "known-target first string");
VW_STATIC_ASSERT(offsetof(VwKnownTarget, Second) == VW_IF_32BIT(0x0C, 0x18), "known-target second string");
VW_STATIC_ASSERT(offsetof(VwKnownTarget, Target) == VW_IF_32BIT(0x14, 0x24), "known-target target");
VW_STATIC_ASSERT(sizeof(VwKnownTargetList) == VW_IF_32BIT(0x24, 0x28), "known-target list size");
VW_STATIC_ASSERT(offsetof(VwKnownTargetList, EntrySize) == 0x0C, "known-target entry size field");
VW_STATIC_ASSERT(offsetof(VwKnownTargetList, CountA) == 0x10, "known-target first count");
VW_STATIC_ASSERT(offsetof(VwKnownTargetList, CountB) == 0x14, "known-target second count");
VW_STATIC_ASSERT(offsetof(VwKnownTargetList, Entries) == 0x20, "known-target entries");
VW_STATIC_ASSERT(sizeof(VwParseRecord) == VW_PARSE_RECORD_SIZE, "parse record size");
VW_STATIC_ASSERT(offsetof(VwParseRecord, Context) == 552, "parse record block");
VW_STATIC_ASSERT(offsetof(VwParseRecord, Routines) == VW_IF_32BIT(1060, 1064), "parse record routines");
VW_STATIC_ASSERT(offsetof(VwParseRecord, HostA) == VW_IF_32BIT(1548, 2036), "parse record HostA");
VW_STATIC_ASSERT(offsetof(VwParseRecord, HostB) == VW_IF_32BIT(1556, 2044), "parse record HostB");
VW_STATIC_ASSERT(offsetof(VwParseRecord, KnownTargets) == VW_IF_32BIT(1572, 2064), "parse record known targets");
VW_STATIC_ASSERT(offsetof(VwParseRecord, Stream) == VW_IF_32BIT(1576, 2072), "parse record stream");
VW_STATIC_ASSERT(offsetof(VwParseRecord, HostDefault) == VW_IF_32BIT(1604, 2104), "parse record HostDefault");

/* Switches to the record's instance and starts the section (without
 * SoSectionBegin); stores the stream position in the record. Returns 1, or 0
 * when the record has no instance or no stream. */
VW_EXPORT int16_t VW_CALL IOInitializeHtml(uint32_t ignored, VwParseRecord *record);
/* Loads the record's reading state, positions the stream there and reads as
 * VwStreamRead does; writes the state back. Returns 1, or -1 at the end of
 * the document, when the saved position cannot be reached, or when the record
 * has no instance or no stream. */
VW_EXPORT int16_t VW_CALL IOParseHtml(uint32_t ignored, VwParseRecord *record);
/* Loads the record's reading state and closes the stream (VwStreamClose). */
VW_EXPORT void VW_CALL IODestroyHtml(uint32_t ignored, VwParseRecord *record);

typedef int16_t (VW_CALL *IOInitializeHtmlFn)(uint32_t, VwParseRecord *);
typedef int16_t (VW_CALL *IOParseHtmlFn)(uint32_t, VwParseRecord *);
typedef void (VW_CALL *IODestroyHtmlFn)(uint32_t, VwParseRecord *);

/* ------------------------------------------------------------------------ */
/* The host's filter-access library (qrvfa), imported by the filter          */
/* ------------------------------------------------------------------------ */

/* Given the block of a parse record (its Context) and the record's routine
 * table (its Routines), returns the instance that belongs to that caller, or
 * null. */
VW_HOST_EXPORT Proc *VW_CALL FASwitchFilterContext(void *block, VwRoutine *routines);

#ifdef __cplusplus
}
#endif

#endif /* HTMLFILTER_H */
