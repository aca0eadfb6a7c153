// The text of a list item's number: decimal, letters or roman numerals in
// the item's numbering style, and for a hierarchical list the numbers of the
// enclosing levels before it, joined by ".".
#include <cstring>

#include "lists/lists.h"

namespace hf {
namespace {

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
