// Fuzz target over the exported entry points, driven as a host engine drives
// them: the first input bytes choose the file type, the stop kinds, the host's
// chunk size and an allocation to fail; the rest is the document.
// It aborts when a reading does not end with the document break, when the
// output depends on the chunk size, when a resumed reading differs from the
// straight one, when the direct parse interface gives other calls than the
// ordinary reading, or when a failed allocation leaves blocks behind.
#include <stddef.h>
#include <stdint.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frame/alloc.h"
#include "htmlfilter.h"
#include "support/files.h"
#include "trace.h"

namespace {

constexpr std::string_view kDocumentEnd = "SoEmitBreak 0x2 0x0\n< 0x0\n";
constexpr size_t kHeader = 3;

// The stream record of VwLocalUp is the reading's second allocation; a host
// seeing it fail (a null stream) stops before reading, so it is not failed.
constexpr uint8_t kStreamAllocation = 2;

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

[[noreturn]] void Fail(const char *what, const hf::host::TraceOptions &o, const std::string &detail) {
  std::fprintf(stderr, "entry_fuzz: %s (type 0x%x, stops %d%d%d, chunk %u)\n%s\n", what, unsigned(o.fileType),
               o.stopPara, o.stopRow, o.stopRowDesc, unsigned(o.chunk), detail.c_str());
  std::abort();
}

// The tail of a long trace: where a reading went wrong is nearly always there.
std::string Tail(const std::string &text) {
  return text.size() <= 4000 ? text : "[...]\n" + text.substr(text.size() - 4000);
}

// Byte 0: file type (low four bits), stop on paragraphs, rows, row
// descriptions (bits 4 to 6), one call per line (bit 7). Byte 1: the host's
// chunk, 1..255 bytes or 2048 for 0. Byte 2: the allocation to fail, none
// for 0.
hf::host::TraceOptions OptionsFrom(const uint8_t *data) {
  hf::host::TraceOptions o;
  o.fileType = hf::test::kFileTypes[data[0] & 0x0F];
  o.stopPara = (data[0] & 0x10) != 0;
  o.stopRow = (data[0] & 0x20) != 0;
  o.stopRowDesc = (data[0] & 0x40) != 0;
  o.merge = (data[0] & 0x80) == 0;
  o.chunk = data[1] ? data[1] : VW_HOST_READ_COUNT;
  return o;
}

std::string Run(const std::string &doc, const hf::host::TraceOptions &o, int *status) {
  std::string out, err;
  *status = hf::host::RunTrace(&VwGetRtns, doc, o, &out, &err);
  return out + err;
}

// A reading with one allocation failing: the host gets no instance (the
// first allocation) or a complete reading, and nothing stays allocated.
void CheckFailure(const std::string &doc, const hf::host::TraceOptions &o, uint8_t failAt) {
  const int64_t live = hf::LiveBlocks();
  hf::FailAllocationAt(failAt);
  int status = 0;
  const std::string trace = Run(doc, o, &status);
  hf::FailAllocationAt(0);
  const std::string at = "failed allocation " + std::to_string(failAt) + "\n";
  if (hf::LiveBlocks() != live) Fail("blocks left after a failed allocation", o, at + Tail(trace));
  if (failAt == 1 && status == hf::host::kExitUsage) return;
  if (status != hf::host::kExitOk || !EndsWith(trace, kDocumentEnd))
    Fail("a reading with a failed allocation did not end", o, at + Tail(trace));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < kHeader) return 0;
  const hf::host::TraceOptions o = OptionsFrom(data);
  const uint8_t failAt = data[2];
  const std::string doc(reinterpret_cast<const char *>(data + kHeader), size - kHeader);

  const int64_t live = hf::LiveBlocks();
  int status = 0;
  const std::string trace = Run(doc, o, &status);
  if (status != hf::host::kExitOk) Fail("the reading did not end normally", o, Tail(trace));
  if (!EndsWith(trace, kDocumentEnd)) Fail("the reading did not end with the document break", o, Tail(trace));
  if (trace.find("\nSoFail ") != std::string::npos) Fail("a failure without a failed allocation", o, Tail(trace));
  if (hf::LiveBlocks() != live) Fail("blocks left after the reading", o, "");

  if (o.chunk != VW_HOST_READ_COUNT) {
    hf::host::TraceOptions whole = o;
    whole.chunk = VW_HOST_READ_COUNT;
    int wholeStatus = 0;
    const std::string reference = Run(doc, whole, &wholeStatus);
    if (reference != trace) {
      size_t i = 0;
      while (i < trace.size() && i < reference.size() && trace[i] == reference[i]) ++i;
      const size_t from = trace.rfind('\n', i) == std::string::npos ? 0 : trace.rfind('\n', i) + 1;
      Fail("the chunk size changed the trace", o,
           "chunk " + std::to_string(o.chunk) + ": " + trace.substr(from, 300) + "\nchunk 2048: " +
               reference.substr(from, 300));
    }
  }

  hf::host::TraceOptions direct = o;
  direct.direct = true;
  int directStatus = 0;
  const std::string directTrace = Run(doc, direct, &directStatus);
  if (directStatus != hf::host::kExitOk || directTrace != hf::host::OrdinaryAsDirect(trace))
    Fail("the direct parse differs from the ordinary reading", o, Tail(directTrace));
  if (hf::LiveBlocks() != live) Fail("blocks left after the direct parse", o, "");

  std::string resumed;
  const int resumeStatus = hf::host::CheckResume(&VwGetRtns, doc, o, &resumed);
  if (resumeStatus != hf::host::kExitOk) Fail("a resumed reading differs from the straight one", o, resumed);

  if (failAt != 0 && failAt != kStreamAllocation) CheckFailure(doc, o, failAt);
  return 0;
}
