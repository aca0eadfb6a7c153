// The fuzz corpora's bytes read as output call sequences on a renderer: every
// step takes an operation and two values. The calls every renderer takes
// (tables, rows, cells, breaks, footnote and annotation ranges, controls,
// indents and alignment, characters in either set) are played here; a test
// plays its renderer's own (links, properties and more) in `own`, which
// returns false for an operation it leaves to the common ones.
#pragma once
#include <stdint.h>

#include <filesystem>
#include <string>

#include "call_sink.h"
#include "files.h"

namespace hf::test {

// Calls `play(path, bytes)` for every input of the committed fuzz corpora
// that hold documents and call sequences.
template <typename Play>
void ForEachFuzzInput(const std::filesystem::path &fuzz, Play play) {
  for (const char *corpus : {"corpus", "corpus-entry"}) {
    if (!std::filesystem::is_directory(fuzz / corpus)) continue;
    for (const auto &entry : std::filesystem::directory_iterator(fuzz / corpus))
      play(entry.path(), ReadFile(entry.path()).value_or(""));
  }
}

// Plays `bytes` on `r`; `operations` is how many operation numbers there
// are (own ones included); own(op, a, b, record) plays a renderer's own.
template <typename Own>
void PlayCallSequence(const std::string &bytes, uint32_t operations, host::CallSink &r, Own own) {
  size_t i = 0;
  auto next = [&]() -> uint32_t { return i < bytes.size() ? uint8_t(bytes[i++]) : 0; };
  while (i < bytes.size()) {
    const uint32_t op = next() % operations, a = next(), b = next();
    uint32_t rec[40] = {};
    for (uint32_t &v : rec) v = (a * 131 + b * 17 + v) % 7;
    rec[4] = a * 60;
    rec[5] = b % 16;
    rec[11] = a % 4;
    rec[12] = b % 2 ? 15 : 0;
    if (own(op, a, b, rec)) continue;
    switch (op) {
      case 0: r.TableBegin(); break;
      case 1: r.TableEnd(); break;
      case 2: r.RowFormat(*reinterpret_cast<uint32_t(*)[8]>(rec)); break;
      case 3: r.CellFormat(*reinterpret_cast<uint32_t(*)[32]>(rec)); break;
      case 4: r.Break(0x14, 0); break;
      case 5: r.Break(0x13, 0); break;
      case 6: r.Break(1, 0); break;
      case 7: r.RangeBegin(0xA00A0000u, a % 4, nullptr); break;
      case 8: r.RangeEnd(0xA00A0000u, b % 2 ? 0xFFFFFFFFu : a % 4); break;
      case 9: r.NoteMark(1, a % 4); r.RangeBegin(0x80050000u, a % 4, nullptr); break;
      case 10: r.RangeEnd(0x80050000u, a % 4); break;
      case 13: r.Control(a % 2 ? 1 : 5); break;
      case 14: r.Value(a % 2 ? SO_VALUE_INDENTS : SO_VALUE_ALIGN, a * 100, b * 50, (a ^ b) * 80); break;
      default: r.Charset(b % 2 ? 0x13A40000 : 0x14B00000); r.Char(a << 8 | b); break;
    }
  }
}

}  // namespace hf::test
