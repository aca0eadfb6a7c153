// Character formatting across a resumed reading: whether a span colour is in
// force belongs to the reading state. (The formatting tags' traces are cases
// in tests/cases/format/.)
#include <gtest/gtest.h>

#include <string>

#include "htmlfilter.h"
#include "trace.h"

namespace hf {
namespace {

// A reading resumed inside the span still restores the colour at its end.
TEST(Format, SpanColourSurvivesAResume) {
  host::TraceOptions stop;
  stop.stopPara = true;
  std::string out;
  EXPECT_EQ(host::CheckResume(&VwGetRtns, "<span style=\"color:red\">a<p>b</span>c<p>d", stop, &out), host::kExitOk)
      << out;
}

}  // namespace
}  // namespace hf
