// Texts registered with the host, the description of a target, and the
// caller's known targets: how links, bookmarks and images name what they
// point at.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "emit/emit.h"
#include "frame/arrays.h"
#include "frame/so.h"

namespace hf {

int32_t RegisterString(const char *text, Proc *proc) {
  // At most 2101 characters and the NUL; the callers' texts fit.
  constexpr size_t kMaxChars = 2101;
  size_t n = std::strlen(text);
  if (n == 0) return -1;
  if (n > kMaxChars) n = kMaxChars;
  // The wide text is built on the stack: a heap block per registered text
  // (every link, anchor name and image) cost more than the copy. The
  // allocation layer is still asked, so that a failing layer fails this
  // request as it failed the block.
  uint16_t wide[kMaxChars + 1];
  if (!GrantScratch(proc)) return -1;
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes widened at a time: addresses are tens of bytes long.
  const __m128i zero = _mm_setzero_si128();
  auto widen16 = [&](size_t at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + at));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(wide + at), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(wide + at + 8), _mm_unpackhi_epi8(bytes, zero));
  };
  for (; i + 16 <= n; i += 16) widen16(i);
  // The last sixteen bytes of a text of sixteen or more, overlapping what
  // was widened already, in place of a byte at a time.
  if (i < n && n >= 16) {
    widen16(n - 16);
    i = n;
  }
#endif
  for (; i < n; ++i) wide[i] = uint8_t(text[i]);
  wide[n] = 0;
  uint32_t id = 0;
  SoRegisterText(proc, wide, uint32_t(n), &id);
  return int32_t(id);
}


uint32_t DescribeTarget(uint32_t kind, uint32_t stringId, Proc *proc) {
  uint32_t target = 0;
  SoNewTarget(proc, &target);
  SoValue(proc, SO_VALUE_TARGET, kind, stringId, 0);
  SoValue(proc, SO_VALUE_TARGETEND, 0, 0, 0);
  return target;
}

namespace {

bool Contains(const char *haystack, const char *needle) {
  return haystack && std::strstr(haystack, needle) != nullptr;
}

}  // namespace

bool FindKnownTarget(const char *text, const Proc *proc, VwKnownTarget *found) {
  // Only a direct parse has a list: the caller's, as copied at the start of
  // this call. It is the host's and read in place.
  if (!proc->directParse || !text[0]) return false;
  const VwKnownTargetList *list = proc->hostParseArea.KnownTargets;
  if (!list || !list->Entries || list->EntrySize < sizeof(VwKnownTarget)) return false;
  const uint32_t count = list->CountA > list->CountB ? list->CountA - list->CountB : list->CountB - list->CountA;
  const auto *entries = reinterpret_cast<const uint8_t *>(list->Entries);
  for (uint32_t i = 0; i < count; ++i) {
    // Entries are EntrySize bytes apart, which need not keep their alignment.
    VwKnownTarget entry;
    std::memcpy(&entry, entries + size_t(i) * list->EntrySize, sizeof entry);
    if (Contains(entry.First, text) || Contains(entry.Second, text)) {
      *found = entry;
      return true;
    }
  }
  return false;
}

}  // namespace hf
