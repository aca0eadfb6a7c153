// In-process traces for the tests that look into a trace rather than compare
// it whole (whole comparisons are the cases of tests/cases/): the whole trace
// of a document run through the stand-in host against the statically linked
// filter, the part from the first read call on, the content after the re-sent
// state, and splitting into lines.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "htmlfilter.h"
#include "trace.h"

namespace hf {

// The whole trace, as `htmlfilter trace` prints it, followed by the message
// of a status 2 (bad options); the exit status goes to *status when given.
inline std::string Trace(const std::string &doc, host::TraceOptions opts = {}, int *status = nullptr) {
  std::string out, err;
  const int s = host::RunTrace(&VwGetRtns, doc, opts, &out, &err);
  if (status) *status = s;
  return out + err;
}

// The trace after the first "> VwStreamRead" line (that line excluded): it
// begins with the first read call's re-sent formatting and includes the
// read calls' "< " lines and every later "> VwStreamRead". Empty when there
// is no read call.
inline std::string TraceBody(const std::string &doc, host::TraceOptions opts = {}, int *status = nullptr) {
  const std::string text = Trace(doc, opts, status);
  const std::string marker = "> VwStreamRead\n";
  const size_t at = text.compare(0, marker.size(), marker) == 0 ? 0 : text.find("\n" + marker);
  if (at == std::string::npos) return std::string();
  return text.substr(at == 0 ? marker.size() : at + 1 + marker.size());
}

// The lines of a text, without their newlines.
inline std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

// How many times `what` occurs in a text, occurrences not overlapping.
inline size_t Count(const std::string &text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The trace from the end of the first read call's re-sent state (its text
// colour line) on.
inline std::string Content(const std::string &doc, host::TraceOptions opts = {}) {
  const std::string body = TraceBody(doc, opts);
  const std::string marker = "SoTextColor 0x1 0x0\n";
  const size_t at = body.find(marker);
  return at == std::string::npos ? body : body.substr(at + marker.size());
}

// The end of every document's content: the closing break and the read
// call's status.
inline constexpr const char *kEnd = "SoEmitBreak 0x2 0x0\n< 0x0\n";

}  // namespace hf
