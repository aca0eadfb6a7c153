// The trace cases of tests/cases/ (their format is in tests/cases/README.md):
// every NAME.html found below the folder at run time, with its NAME.trace of
// expected lines derived by hand, is one test. The document is traced at the
// host's largest chunk and compared with the expected lines; traced again one
// byte per host read it must give the identical trace; and every point where a
// read call ends under paragraph, row and row-description stops must resume
// exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli.h"
#include "htmlfilter.h"
#include "support/files.h"
#include "trace.h"

namespace hf {
namespace {

namespace fs = std::filesystem;

// One case: its name (the path below the cases folder without the
// extension, with '/' between folders) and its two files.
struct CaseFiles {
  std::string name;
  fs::path html, trace;
};

std::ostream &operator<<(std::ostream &os, const CaseFiles &c) { return os << c.name; }

const fs::path &CasesDir() {
  static const fs::path dir = HF_CASES_DIR;
  return dir;
}

// Every NAME that has a NAME.html or a NAME.trace below the folder, sorted,
// so that a file without its partner shows up as a failing case.
std::vector<CaseFiles> FindCases() {
  std::set<std::string> names;
  std::error_code ec;
  if (!fs::is_directory(CasesDir(), ec)) return {};
  for (fs::recursive_directory_iterator it(CasesDir(), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const fs::path &p = it->path();
    if (p.extension() != ".html" && p.extension() != ".trace") continue;
    fs::path rel = fs::relative(p, CasesDir(), ec);
    rel.replace_extension();
    names.insert(rel.generic_string());
  }
  std::vector<CaseFiles> cases;
  for (const std::string &name : names) {
    const fs::path base = CasesDir() / name;
    cases.push_back({name, fs::path(base).concat(".html"), fs::path(base).concat(".trace")});
  }
  return cases;
}

// ---------------------------------------------------------------------------
// The .trace file

struct Expected {
  host::TraceOptions options;  // file type and stops
  bool whole = false;          // the whole trace, not only the content
  std::vector<std::string> lines;
  std::vector<size_t> fileLines;  // the line of the .trace each expected line stands on
};

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    lines.emplace_back(text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

bool ParseStops(const std::string &kinds, host::TraceOptions *o) {
  std::stringstream list(kinds);
  std::string kind;
  size_t count = 0;
  while (std::getline(list, kind, ',')) {
    ++count;
    if (kind == "para") {
      o->stopPara = true;
    } else if (kind == "row") {
      o->stopRow = true;
    } else if (kind == "rowdesc") {
      o->stopRowDesc = true;
    } else {
      return false;
    }
  }
  // "para," and ",para" hold an empty kind.
  return count > 0 && kinds.front() != ',' && kinds.back() != ',';
}

// The options line: --type ID, --stop KINDS, --whole and --direct, each at
// most once, and --known-target FIRST[|SECOND]=TARGET, as often as there are entries (it
// needs --direct).
bool ParseOptions(const std::string &line, Expected *e, std::string *error) {
  std::stringstream words(line);
  std::vector<std::string> w;
  for (std::string word; words >> word;) w.push_back(word);
  std::set<std::string> seen;
  for (size_t i = 0; i < w.size(); ++i) {
    if (w[i] != "--known-target" && !seen.insert(w[i]).second) {
      *error = w[i] + " given twice";
      return false;
    }
    if (w[i] == "--whole") {
      e->whole = true;
    } else if (w[i] == "--direct") {
      e->options.direct = true;
    } else if (w[i] == "--known-target") {
      host::KnownTargetOption option;
      if (i + 1 == w.size() || !host::ParseKnownTarget(w[i + 1], &option)) {
        *error = "--known-target needs FIRST[|SECOND]=TARGET";
        return false;
      }
      ++i;
      e->options.knownTargets.push_back(option);
    } else if (w[i] == "--type" || w[i] == "--stop") {
      if (i + 1 == w.size()) {
        *error = w[i] + " without its value";
        return false;
      }
      const std::string &value = w[++i];
      if (w[i - 1] == "--type") {
        uint32_t type = 0;
        if (!host::ParseNumber(value.c_str(), 0, 0xFFFF, &type)) {
          *error = "--type " + value + ": not a file type (hex or decimal, 0..0xFFFF)";
          return false;
        }
        e->options.fileType = uint16_t(type);
      } else if (!ParseStops(value, &e->options)) {
        *error = "--stop " + value + ": the kinds are para, row and rowdesc, separated by commas";
        return false;
      }
    } else {
      *error = "unknown option " + w[i] +
               " (the options are --type ID, --stop KINDS, --whole, --direct and --known-target FIRST[|SECOND]=TARGET)";
      return false;
    }
  }
  if (!e->options.knownTargets.empty() && !e->options.direct) {
    *error = "--known-target needs --direct";
    return false;
  }
  return true;
}

// False with a message naming the offending line.
bool ParseExpected(const std::string &text, Expected *e, std::string *error) {
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string &line = lines[i];
    const std::string at = "line " + std::to_string(i + 1) + ": ";
    if (line.empty() || line == "#" || line.compare(0, 2, "# ") == 0) continue;
    if (line.find('\r') != std::string::npos) {
      *error = at + "carriage return (the file must have plain line feeds)";
      return false;
    }
    if (line.compare(0, 2, "--") == 0) {
      if (i != 0) {
        *error = at + "options stand only on the first line";
        return false;
      }
      if (!ParseOptions(line, e, error)) {
        *error = at + *error;
        return false;
      }
      continue;
    }
    if (line[0] == '#') {
      *error = at + "a comment starts with \"# \"";
      return false;
    }
    if (line.front() == ' ' || line.back() == ' ') {
      *error = at + "space at the start or the end of an expected line";
      return false;
    }
    e->lines.push_back(line);
    e->fileLines.push_back(i + 1);
  }
  if (e->lines.empty()) {
    *error = "no expected lines";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The trace and its content

// The lines after the first read call's re-sent formatting: after the first
// "SoTextColor 0x1 0x0" that follows the first "> VwStreamRead" (or, for a
// direct parse, "> IOParseHtml").
bool ContentLines(const std::vector<std::string> &trace, std::vector<std::string> *content) {
  auto read = std::find_if(trace.begin(), trace.end(),
                           [](const std::string &line) { return line == "> VwStreamRead" || line == "> IOParseHtml"; });
  if (read == trace.end()) return false;
  auto colour = std::find(read, trace.end(), "SoTextColor 0x1 0x0");
  if (colour == trace.end()) return false;
  content->assign(colour + 1, trace.end());
  return true;
}

// A line diff of expected against actual (a longest common subsequence),
// shown with three lines of context: "-" lines are expected only, with their
// line in the .trace; "+" lines are the filter's only.
std::string Diff(const std::vector<std::string> &a, const std::vector<size_t> &aLines,
                 const std::vector<std::string> &b) {
  const size_t n = a.size(), m = b.size();
  if (n * m > 4'000'000) return "(too long to compare line by line)\n";
  std::vector<std::vector<uint32_t>> lcs(n + 1, std::vector<uint32_t>(m + 1, 0));
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  struct Row {
    char mark;
    std::string text;
    size_t fileLine;
  };
  std::vector<Row> rows;
  size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      rows.push_back({' ', a[i], aLines.empty() ? 0 : aLines[i]});
      ++i, ++j;
    } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
      rows.push_back({'-', a[i], aLines.empty() ? 0 : aLines[i]});
      ++i;
    } else {
      rows.push_back({'+', b[j++], 0});
    }
  }
  constexpr size_t kContext = 3;
  std::vector<bool> shown(rows.size(), false);
  for (size_t k = 0; k < rows.size(); ++k) {
    if (rows[k].mark == ' ') continue;
    const size_t from = k >= kContext ? k - kContext : 0;
    for (size_t s = from; s < rows.size() && s <= k + kContext; ++s) shown[s] = true;
  }
  std::string out;
  bool gap = false;
  for (size_t k = 0; k < rows.size(); ++k) {
    if (!shown[k]) {
      gap = true;
      continue;
    }
    if (gap) out += "   ...\n";
    gap = false;
    const std::string where = rows[k].mark == '+' || !rows[k].fileLine ? "" : std::to_string(rows[k].fileLine);
    out += rows[k].mark;
    out += std::string(5 - std::min<size_t>(5, where.size()), ' ') + where + " | " + rows[k].text + "\n";
  }
  return out;
}

std::string Tail(const std::string &text) {
  return text.size() <= 3000 ? text : "[...]\n" + text.substr(text.size() - 3000);
}

class TraceCase : public ::testing::TestWithParam<CaseFiles> {};

TEST_P(TraceCase, Replays) {
  const CaseFiles &c = GetParam();
  const auto html = test::ReadFile(c.html);
  ASSERT_TRUE(html) << c.html.string() << ": no such document (a case is NAME.html beside NAME.trace)";
  const auto text = test::ReadFile(c.trace);
  ASSERT_TRUE(text) << c.trace.string() << ": no expected trace (a case is NAME.html beside NAME.trace)";
  Expected e;
  std::string error;
  ASSERT_TRUE(ParseExpected(*text, &e, &error)) << c.trace.string() << ": " << error;

  std::string trace, err;
  const int status = host::RunTrace(&VwGetRtns, *html, e.options, &trace, &err);
  ASSERT_EQ(status, host::kExitOk) << "the trace ended with status " << status << "\n" << err << Tail(trace);
  const std::vector<std::string> lines = SplitLines(trace);
  std::vector<std::string> got;
  if (e.whole) {
    got = lines;
  } else {
    ASSERT_TRUE(ContentLines(lines, &got))
        << "the trace has no \"SoTextColor 0x1 0x0\" after its first read call: nothing to compare the content "
           "with (use --whole)\n"
        << Tail(trace);
  }
  if (got != e.lines) {
    ADD_FAILURE() << c.trace.string() << ": the " << (e.whole ? "trace" : "content")
                  << " differs from the expected lines (- expected, with its line; + traced):\n"
                  << Diff(e.lines, e.fileLines, got);
  }

  host::TraceOptions bytewise = e.options;
  bytewise.chunk = 1;
  std::string traceBytewise;
  err.clear();
  EXPECT_EQ(host::RunTrace(&VwGetRtns, *html, bytewise, &traceBytewise, &err), host::kExitOk) << err;
  if (traceBytewise != trace) {
    ADD_FAILURE() << "one byte per host read gives another trace (- chunk 2048, + chunk 1):\n"
                  << Diff(lines, {}, SplitLines(traceBytewise));
  }

  host::TraceOptions stops;
  stops.fileType = e.options.fileType;
  stops.stopPara = stops.stopRow = stops.stopRowDesc = true;
  std::string report;
  EXPECT_EQ(host::CheckResume(&VwGetRtns, *html, stops, &report), host::kExitOk)
      << "check-resume --stop para,row,rowdesc:\n"
      << report;
}

// Driven through the direct parse interface, every document gives the calls
// of the ordinary reading less the section-start call and the end break.
TEST_P(TraceCase, DirectParseGivesTheOrdinaryCalls) {
  const CaseFiles &c = GetParam();
  const auto html = test::ReadFile(c.html);
  const auto text = test::ReadFile(c.trace);
  ASSERT_TRUE(html && text) << c.name;
  Expected e;
  std::string error;
  ASSERT_TRUE(ParseExpected(*text, &e, &error)) << c.trace.string() << ": " << error;
  host::TraceOptions ordinary = e.options;
  ordinary.direct = false;
  ordinary.knownTargets.clear();  // only a direct parse has them
  host::TraceOptions direct = ordinary;
  direct.direct = true;
  std::string one, two, err;
  ASSERT_EQ(host::RunTrace(&VwGetRtns, *html, ordinary, &one, &err), host::kExitOk) << err;
  ASSERT_EQ(host::RunTrace(&VwGetRtns, *html, direct, &two, &err), host::kExitOk) << err;
  const std::vector<std::string> expected = SplitLines(host::OrdinaryAsDirect(one));
  const std::vector<std::string> got = SplitLines(two);
  if (got != expected)
    ADD_FAILURE() << "the direct parse differs from the ordinary reading (- ordinary, + direct):\n"
                  << Diff(expected, {}, got);
}

// Test names: the case name with every character but letters and digits as
// '_'; a name taken already gets the case's place in the list.
std::vector<std::string> TestNames(const std::vector<CaseFiles> &cases) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string n = cases[i].name;
    for (char &ch : n)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    if (!taken.insert(n).second) n += "_" + std::to_string(i);
    taken.insert(n);
    names.push_back(n);
  }
  return names;
}

const std::vector<CaseFiles> &AllCases() {
  static const std::vector<CaseFiles> cases = FindCases();
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceCase, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<CaseFiles> &info) {
                           static const std::vector<std::string> names = TestNames(AllCases());
                           return names[info.index];
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TraceCase);

// The folder the runner looks in is there and holds cases, so that a wrong
// path cannot pass as an empty suite.
TEST(TraceCases, TheCasesFolderHoldsCases) {
  ASSERT_TRUE(fs::is_directory(CasesDir())) << CasesDir().string();
  EXPECT_FALSE(AllCases().empty()) << "no NAME.html or NAME.trace below " << CasesDir().string();
}

// ---------------------------------------------------------------------------
// The runner's own reading of the format

TEST(TraceCaseFormat, OptionsCommentsAndLines) {
  Expected e;
  std::string error;
  ASSERT_TRUE(ParseExpected("--type 0x456 --stop para,rowdesc --whole\n# why\n#\n\nSoEmitChar \"# x\"\n< 0x0\n", &e,
                            &error))
      << error;
  EXPECT_EQ(e.options.fileType, 0x456);
  EXPECT_TRUE(e.options.stopPara && !e.options.stopRow && e.options.stopRowDesc);
  EXPECT_TRUE(e.whole);
  EXPECT_EQ(e.lines, (std::vector<std::string>{"SoEmitChar \"# x\"", "< 0x0"}));
  EXPECT_EQ(e.fileLines, (std::vector<size_t>{5, 6}));

  Expected k;
  ASSERT_TRUE(ParseExpected("--known-target a=1 --direct --known-target |b=2\n< 0x0\n", &k, &error)) << error;
  EXPECT_TRUE(k.options.direct);
  ASSERT_EQ(k.options.knownTargets.size(), 2u);
  EXPECT_EQ(k.options.knownTargets[0].first, "a");
  EXPECT_EQ(k.options.knownTargets[1].second, "b");

  Expected d;
  ASSERT_TRUE(ParseExpected("SoEmitBreak 0x2 0x0\n< 0x0", &d, &error)) << error;  // no final line feed
  EXPECT_EQ(d.options.fileType, VW_FILETYPE_HTML);
  EXPECT_FALSE(d.whole || d.options.stopPara || d.options.stopRow || d.options.stopRowDesc);
  EXPECT_EQ(d.lines.size(), 2u);
}

TEST(TraceCaseFormat, MalformedFilesAreRefusedWithTheLine) {
  const struct {
    const char *text;
    const char *message;
  } bad[] = {
      {"", "no expected lines"},
      {"# only a comment\n", "no expected lines"},
      {"--whole\n", "no expected lines"},
      {"# first\n--whole\n< 0x0\n", "line 2: options stand only on the first line"},
      {"--type\n< 0x0\n", "--type without its value"},
      {"--type 0x10000\n< 0x0\n", "--type 0x10000: not a file type"},
      {"--type 45x\n< 0x0\n", "--type 45x: not a file type"},
      {"--stop cell\n< 0x0\n", "--stop cell"},
      {"--stop para,\n< 0x0\n", "--stop para,"},
      {"--whole --whole\n< 0x0\n", "--whole given twice"},
      {"--chunk 1\n< 0x0\n", "unknown option --chunk"},
      {"--direct --direct\n< 0x0\n", "--direct given twice"},
      {"--known-target a=1\n< 0x0\n", "--known-target needs --direct"},
      {"--direct --known-target a\n< 0x0\n", "--known-target needs FIRST[|SECOND]=TARGET"},
      {"--direct --known-target\n< 0x0\n", "--known-target needs FIRST[|SECOND]=TARGET"},
      {"#comment\n< 0x0\n", "line 1: a comment starts with \"# \""},
      {"< 0x0\r\n", "line 1: carriage return"},
      {"< 0x0 \n", "line 1: space at the start or the end"},
  };
  for (const auto &b : bad) {
    Expected e;
    std::string error;
    EXPECT_FALSE(ParseExpected(b.text, &e, &error)) << b.text;
    EXPECT_NE(error.find(b.message), std::string::npos) << b.text << " gave: " << error;
  }
}

TEST(TraceCaseFormat, TheContentBeginsAfterTheFirstReadCallsTextColour) {
  std::vector<std::string> content;
  EXPECT_TRUE(ContentLines({"> VwStreamOpen 0x44d", "SoTextColor 0x1 0x0", "> VwStreamRead", "SoEmitSize 0x18",
                            "SoTextColor 0x1 0x0", "SoEmitChar \"a\"", "SoTextColor 0x1 0x0", "< 0x0"},
                           &content));
  EXPECT_EQ(content, (std::vector<std::string>{"SoEmitChar \"a\"", "SoTextColor 0x1 0x0", "< 0x0"}));
  EXPECT_TRUE(ContentLines({"> IOInitializeHtml", "SoTextColor 0x1 0x0", "< 0x1", "> IOParseHtml",
                            "SoTextColor 0x1 0x0", "SoEmitChar \"a\"", "< 0xffffffff"},
                           &content));
  EXPECT_EQ(content, (std::vector<std::string>{"SoEmitChar \"a\"", "< 0xffffffff"}));
  EXPECT_FALSE(ContentLines({"> VwStreamOpen 0x44d", "SoTextColor 0x1 0x0"}, &content));
  EXPECT_FALSE(ContentLines({"> VwStreamRead", "SoFail 0x0"}, &content));
}

TEST(TraceCaseFormat, TheDiffShowsBothSidesWithTheExpectedLines) {
  const std::string diff = Diff({"a", "b", "c"}, {4, 5, 7}, {"a", "x", "c"});
  EXPECT_EQ(diff,
            "     4 | a\n"
            "-    5 | b\n"
            "+      | x\n"
            "     7 | c\n");
}

}  // namespace
}  // namespace hf
