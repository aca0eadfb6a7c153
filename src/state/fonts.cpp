// The font-name table: names of up to 31 characters, numbered from 1 by
// their position, found again case-insensitively; and the output call that
// selects a font (a built-in number or a named record).
#include <cstring>

#include "frame/arrays.h"
#include "frame/check.h"
#include "frame/so.h"
#include "lexer/vocab.h"
#include "state/levels.h"

namespace hf {
namespace {

constexpr uint32_t kMaxFontPosition = 254;  // font numbers 1..255
constexpr uint8_t kBuiltinFonts = 4;        // numbers below this are sent by number

// The name as it is stored: cut after 31 characters.
void CutName(const char *name, VwFontName *out) {
  std::memset(out, 0, sizeof *out);
  size_t n = std::strlen(name);
  if (n > sizeof out->Name - 1) n = sizeof out->Name - 1;
  std::memcpy(out->Name, name, n);
}

}  // namespace

uint8_t InternFontName(const char *name, Proc *proc) {
  VwFontName key;
  CutName(name ? name : "", &key);
  RecordArray *table = &proc->fontNames;
  for (uint32_t i = 0; i < table->count && i <= kMaxFontPosition; ++i) {
    const auto *stored = static_cast<const VwFontName *>(ArrayGet(table, i));
    if (HF_ALWAYS(stored != nullptr) && CompareNoCase(stored->Name, key.Name) == 0) return uint8_t(i + 1);
  }
  // A name past the last numbered position could never be found or sent:
  // storing it would only fill the table, once per font tag.
  if (table->count > kMaxFontPosition) return 0;
  uint16_t position = 0;
  auto *added = static_cast<VwFontName *>(ArrayAppend(proc, table, &position));
  if (!added) return kFontFailed;
  *added = key;
  return uint8_t(position + 1);
}

void EmitFont(uint8_t font, Proc *proc) {
  if (font < kBuiltinFonts) {
    const bool numbered = proc->fileType == VW_FILETYPE_HTML || proc->fileType == VW_FILETYPE_XML_HTML;
    SoFontNumber(proc, numbered ? font : 0);
    return;
  }
  const auto *record = static_cast<const VwFontName *>(ArrayGet(&proc->fontNames, uint32_t(font) - 1));
  if (record) SoFontRecord(proc, record);
}

}  // namespace hf
