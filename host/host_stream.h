// The host stream object over a document held in memory: read (at most the
// chunk limit per call), seek from the beginning or the end, and tell. The
// two routines the filter must never call abort with a message.
#pragma once
#include <stdint.h>

#include <string>

#include "htmlfilter.h"

namespace hf::host {

struct MemoryStream {
  HostStream routines;  // first, so the object is a HostStream to the filter
  const uint8_t *data = nullptr;
  uint32_t size = 0;
  uint32_t pos = 0;
  uint32_t chunk = VW_HOST_READ_COUNT;  // most bytes one read delivers
};

// Sets up a stream over `bytes` (which must outlive it), positioned at 0.
// A chunk of 0 is taken as 1.
void InitMemoryStream(MemoryStream *s, const std::string &bytes, uint32_t chunk);

}  // namespace hf::host
