// Section start: resets the reading state in the save record, loads the
// built-in styles, chooses the character set, sends the font table and
// pushes the base element, whose push sends the base formatting in full.
#include <cstring>

#include "frame/arrays.h"
#include "frame/so.h"
#include "input/decode.h"
#include "lexer/scan.h"
#include "reader/reader.h"
#include "state/levels.h"
#include "state/stack.h"

namespace hf {
namespace {

constexpr uint32_t kSectionValue = 0x4088;  // sent with code 0x1B after the font table
constexpr uint16_t kBaseFontSize = 24;      // half-points
constexpr uint32_t kDefaultLinkColour = 0x00FF0000;  // blue

// File types whose script has a font of its own, sent as font 4.
struct TypeFont {
  uint16_t fileType;
  const char *name;
};
constexpr TypeFont kTypeFonts[] = {
    {VW_FILETYPE_HTML_CE, "Times New Roman"}, {VW_FILETYPE_HTML_SJIS, "MS Gothic"},
    {VW_FILETYPE_HTML_EUCJP, ""},             {VW_FILETYPE_HTML_BIG5, "MingLiu"},
    {VW_FILETYPE_HTML_CNEUC, ""},             {VW_FILETYPE_HTML_GB, "MS Song"},
    {VW_FILETYPE_HTML_KOREAN, "Gulim"},       {VW_FILETYPE_HTML_CP1251, "Times New Roman"},
    {VW_FILETYPE_HTML_KOI8R, "Times New Roman"}, {VW_FILETYPE_HTML_JIS, ""},
};

// The built-in fonts: table number, family code, name. Style records refer
// to them as fonts 1, 2 and 3.
struct BuiltinFont {
  uint32_t number;
  uint32_t family;
  const char *name;
};
constexpr BuiltinFont kBuiltinFonts[] = {
    {kFontSerif, 2, "Times New Roman"}, {kFontSans, 3, "Arial"}, {kFontMono, 4, "Courier New"}};

const char *FontOfType(uint16_t fileType) {
  for (const TypeFont &t : kTypeFonts)
    if (t.fileType == fileType) return t.name;
  return nullptr;
}

void ResetSaveData(Proc *proc) {
  SaveData &s = proc->save;
  s.elementTop = -1;
  s.listLevel = -1;
  s.currentTable = -1;
  s.backColor = kNoBackground;
  s.paraFlags = kParaIgnoreEnd;
  s.baseFontSize = kBaseFontSize;
  s.textColorKind = 1;
  s.textColor = 0;
  s.linkColor = kDefaultLinkColour;
  s.charset = proc->baseCharset;
}

void SendFontTable(const char *typeFont, Proc *proc) {
  SoFontTableBegin(proc);
  if (typeFont) {
    SoFontTableEntry(proc, 4, 1, typeFont);
    proc->styles[0].font = kFontDefault;  // the host's default font for the script
  }
  for (const BuiltinFont &f : kBuiltinFonts) SoFontTableEntry(proc, f.number, f.family, f.name);
  SoFontTableEnd(proc);
}

}  // namespace

int16_t SectionStart(StreamRecord *stream, Proc *proc) {
  std::memset(&proc->save, 0, sizeof proc->save);
  proc->stream = stream;
  proc->inputFlags = 0;
  for (int32_t &indent : proc->indents) indent = -1;
  proc->baseCharset = kCharsetUsAscii;

  std::memcpy(proc->styles, kDefaultStyles, sizeof proc->styles);
  ForgetLevelMemo(proc);
  // A new section is a new reading of the document: what the token reader
  // learnt about unterminated markup in an earlier one is dropped.
  ResetScanMemo(proc->scanMemo, nullptr);
  SelectInitialCharset(proc);

  const char *typeFont = FontOfType(proc->fileType);
  if (typeFont) InternFontName(typeFont, proc);
  for (const BuiltinFont &f : kBuiltinFonts) InternFontName(f.name, proc);

  ResetSaveData(proc);
  SendFontTable(typeFont, proc);
  SoValue(proc, SO_VALUE_SECTION, kSectionValue, 0, 0);

  const int16_t base = InternLevel(&proc->styles[0], proc);
  if (base != -1) {
    TokenRecord token = {0, 0, base, 0, 0};
    PushElement(&token, proc);
  }
  ReleaseArrays(proc);
  return 0;
}

}  // namespace hf

using namespace hf;

extern "C" VW_EXPORT int16_t VW_CALL VwStreamSection(StreamRecord *stream, Proc *proc) {
  if (!proc || !stream) return 0;
  SoSectionBegin(proc);
  SectionStart(stream, proc);
  return 0;
}
