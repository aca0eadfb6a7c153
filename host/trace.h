// The stand-in host's two jobs on one document: the trace (drive the filter
// as a host engine would and print every call) and the resume check (save
// the reading state at every read-call end, return to it, and compare).
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "htmlfilter.h"

namespace hf::host {

// One entry of the known-target list handed to the direct parse interface:
// up to two strings (a missing one is null) and the target an image gets.
struct KnownTargetOption {
  bool hasFirst = false, hasSecond = false;
  std::string first, second;
  uint32_t target = 0;
};

struct TraceOptions {
  uint16_t fileType = VW_FILETYPE_HTML;
  bool stopPara = false;     // SoEmitBreak type 1 returns 1
  bool stopRow = false;      // type 0x13
  bool stopRowDesc = false;  // type 0x0B
  uint32_t chunk = VW_HOST_READ_COUNT;  // most bytes per host read, 1..2048
  bool merge = true;                    // one line per run of SoEmitChar calls
  bool direct = false;                  // drive the direct parse interface
  std::vector<KnownTargetOption> knownTargets;  // the direct parse's known-target list (none when empty)
};


// Exit statuses of both commands.
constexpr int kExitOk = 0;
constexpr int kExitMismatch = 1;    // check-resume: a resumed reading differs
constexpr int kExitUsage = 2;       // bad option, unreadable file, unusable filter
constexpr int kExitNoProgress = 3;  // a read call could no longer advance
constexpr int kExitUserValues = 4;  // an output routine got wrong user values

// Drives the filter whose routine table `getRtns` fills over `bytes` and
// appends the trace to *out; messages for status 2 go to *err. Returns the
// exit status. With `direct` the filter is driven through the direct parse
// interface: one parse record, whose instance the stand-in filter-access
// library makes, IOInitializeHtml, IOParseHtml until it returns -1 and
// IODestroyHtml; a parse that no longer advances is one whose IOParseHtml
// makes the calls of the one before and leaves the record's saved position
// where that one left it.
int RunTrace(VwGetRtnsFn getRtns, const std::string &bytes, const TraceOptions &options, std::string *out,
             std::string *err);

// The trace of an ordinary reading as the direct parse of the same document
// must give it: IOInitializeHtml (result 1) for the section start,
// IOParseHtml for each read call (result 1, and -1 for the last), and neither
// the stream open, the section-start call nor the end-of-document break.
std::string OrdinaryAsDirect(const std::string &trace);

// Reads the document once with the stop policy of `options`, keeping the save
// record, the stream position and the host's counters at every read-call end
// but the last; then restores each point on the same open instance and reads
// to the end again. Every resumed reading must produce the output calls the
// first reading produced after that point. Appends one summary line, or the
// first mismatching point with the two diverging lines, to *out; returns the
// exit status (1 for a mismatch). Messages for status 2 go to *err, or to
// *out when err is null.
int CheckResume(VwGetRtnsFn getRtns, const std::string &bytes, const TraceOptions &options, std::string *out,
                std::string *err = nullptr);

}  // namespace hf::host
