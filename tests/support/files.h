// What the tests, benchmarks and fuzz targets share about documents on disk:
// the sixteen file types the filter reads, in the order of its file-type
// table, and reading a file's bytes exactly as stored.
#pragma once
#include <stdint.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "htmlfilter.h"

namespace hf::test {

inline constexpr uint16_t kFileTypes[VW_FILETYPE_COUNT] = {
    0x44D, 0x455, 0x456, 0x457, 0x481, 0x458, 0x459, 0x45A,
    0x45B, 0x45C, 0x45D, 0x47B, 0x47C, 0x47D, 0x49E, 0x49D,
};

// The file's bytes, or nothing when it cannot be opened or read to its end.
inline std::optional<std::string> ReadFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace hf::test
