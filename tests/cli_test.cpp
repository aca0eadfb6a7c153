// The htmlfilter command line as a user meets it: the help of the command
// and of each command, --version, unknown options, check-resume without
// --stop, and where the command finds the filter library (its own folder,
// the library folder beside it, the loader's search).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli.h"
#include "htmlfilter.h"
#include "support/files.h"

#ifndef HF_BIN_TO_LIB
// Path from the command's folder to the library folder, used when the build defines none. The
// lookup test appends it to its scratch bin folder, so TREE/bin with "../lib" becomes TREE/lib.
#define HF_BIN_TO_LIB "../lib"
#endif

namespace fs = std::filesystem;

namespace hf {
namespace {

// What one shell run left behind: the exit status, or -1 if the shell did not end by exiting, and
// the whole of both outputs. An output file that cannot be read counts as empty text.
struct ToolRun {
  int status;
  std::string out, err;
};

// Runs `command` (a shell command line) with its output kept apart.
ToolRun Shell(const std::string &command) {
  // ctest runs tests in parallel processes: every run has files of its own.
  static int runs = 0;
  // The process id separates parallel test processes and the counter separates the runs within
  // one: the second run of process 812 writes cli_run.812.2.out and cli_run.812.2.err.
  const std::string base = testing::TempDir() + "/cli_run." + std::to_string(getpid()) + "." + std::to_string(++runs);
  const std::string out = base + ".out", err = base + ".err";
  // The parentheses make the redirections cover the whole command line. Without them, in "cd DIR
  // && tool" or "printf ... | tool", they would apply to the last command only. Standard input is
  // empty, so a command that reads it meets the end of file instead of waiting on a terminal; a
  // tool behind a pipe still reads the pipe.
  const int raw = std::system(("(" + command + ") >" + out + " 2>" + err + " </dev/null").c_str());
  // system() returns a wait status, not an exit code, and WEXITSTATUS has a meaning only when
  // WIFEXITED holds.
  ToolRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::ReadFile(out).value_or(""), test::ReadFile(err).value_or("")};
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

// The shell splits args into words: "" runs the tool with no argument and "help trace text" gives
// it three. A caller must quote whatever the shell would otherwise interpret.
ToolRun Tool(const std::string &args) { return Shell(std::string(HF_TOOL) + " " + args); }

// Counts line feeds, so an unfinished last line is not counted: "a\nb" gives 1.
size_t Lines(const std::string &s) { return size_t(std::count(s.begin(), s.end(), '\n')); }

// Upper-case digits, padded to at least three: 0x44d becomes "0x44D" and 0x1 becomes "0x001". The
// longest result, "0xFFFF", fits the buffer easily.
std::string Hex(uint16_t id) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%03X", unsigned(id));
  return buf;
}

// The pointers lead into the table host::Commands returns; nothing is copied and the caller frees
// nothing.
std::vector<const host::CommandInfo *> AllCommands() {
  size_t n = 0;
  const host::CommandInfo *c = host::Commands(&n);
  std::vector<const host::CommandInfo *> all;
  for (size_t i = 0; i < n; ++i) all.push_back(c + i);
  return all;
}

// What every help text lists: the file types with their names (for commands
// that take --type) and the exit statuses.
void ExpectFileTypes(const std::string &help, const std::string &what) {
  for (const host::FileTypeName &t : host::kFileTypeNames) {
    // The leading line feed ties the match to the start of a line, so an id mentioned within a
    // sentence does not count.
    EXPECT_NE(help.find("\n  " + Hex(t.id) + "  " + t.name), std::string::npos) << what << ": " << Hex(t.id);
  }
}

// The host keeps its own table of names, so it is compared entry by entry with the ids the filter
// reports and with the test list; a changed order fails just as a missing id does.
TEST(Command, TheFileTypeNamesFollowTheFiltersOwnTable) {
  uint16_t count = 0;
  ASSERT_GT(VwGetInfo(&count, VW_INFO_FILETYPE_COUNT), 0);
  // This must hold before the next VwGetInfo call: the array is sized by the constant and the call
  // is given no size, so a longer table would be written past its end.
  ASSERT_EQ(count, VW_FILETYPE_COUNT);
  uint16_t ids[VW_FILETYPE_COUNT] = {};
  ASSERT_GT(VwGetInfo(ids, VW_INFO_FILETYPES), 0);
  for (size_t i = 0; i < VW_FILETYPE_COUNT; ++i) {
    EXPECT_EQ(host::kFileTypeNames[i].id, ids[i]) << i;
    EXPECT_EQ(host::kFileTypeNames[i].id, test::kFileTypes[i]) << i;
    EXPECT_NE(std::string(host::kFileTypeNames[i].name), "") << i;
  }
}

TEST(Command, HelpListsEveryCommandTheFileTypesAndTheExitStatuses) {
  for (const char *args : {"--help", "-h", "help"}) {
    SCOPED_TRACE(args);
    const ToolRun r = Tool(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // rfind with position 0 can match only at the very start, so comparing with 0 is a "starts
    // with" test; any other text gives npos. The tests below use the same form.
    EXPECT_EQ(r.out.rfind("usage: htmlfilter COMMAND", 0), 0u) << r.out;
    for (const host::CommandInfo *c : AllCommands()) {
      // The spaces around the name matter: a bare "html" would already be found in "htmlfilter" on
      // the usage line.
      EXPECT_NE(r.out.find("  " + std::string(c->name) + " "), std::string::npos) << c->name;
      EXPECT_NE(r.out.find(c->summary), std::string::npos) << c->name;
    }
    for (const char *option : {"--help", "--version"}) EXPECT_NE(r.out.find(option), std::string::npos) << option;
    ExpectFileTypes(r.out, args);
    for (int status = 0; status <= 4; ++status) {
      EXPECT_NE(r.out.find("\n  " + std::to_string(status) + "  "), std::string::npos) << "status " << status;
    }
  }
}

TEST(Command, EachCommandsHelpListsItsOptionsFileTypesAndExitStatuses) {
  // The options each command's parser accepts.
  const struct {
    const char *command;
    std::vector<const char *> options;
    std::vector<int> statuses;
  } commands[] = {
      {"trace", {"--type", "--stop", "--chunk", "--no-merge", "--direct", "--known-target", "--help"}, {0, 2, 3, 4}},
      {"check-resume", {"--type", "--stop", "--chunk", "--no-merge", "--help"}, {0, 1, 2, 3, 4}},
      {"text", {"--type", "--width", "--ansi", "--hidden", "--out", "--jobs", "--help"}, {0, 1, 2}},
      {"html", {"--type", "--out", "--jobs", "--help"}, {0, 1, 2}},
      {"bench", {"--type", "--repeat", "--each", "--help"}, {0, 2, 3}},
      {"help", {}, {0, 2}},
  };
  // Ties the table above to the real command list, so that adding a command fails here until its
  // options and statuses have a row.
  ASSERT_EQ(std::size(commands), AllCommands().size()) << "a command without a row here";
  for (const auto &k : commands) {
    SCOPED_TRACE(k.command);
    const host::CommandInfo *info = host::FindCommand(k.command);
    ASSERT_NE(info, nullptr);
    const ToolRun r = Tool(std::string(k.command) + " --help");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The text printed by the tool must equal what CommandHelp returns inside this test process,
    // which also lets the last check of this test compare against that function.
    EXPECT_EQ(r.out, host::CommandHelp(k.command));
    EXPECT_EQ(r.out.rfind("usage: htmlfilter " + std::string(k.command), 0), 0u) << r.out;
    for (const char *option : k.options) EXPECT_NE(r.out.find(option), std::string::npos) << option;
    if (info->fileTypes) ExpectFileTypes(r.out, k.command);
    const size_t exits = r.out.find("\nExit status:\n");
    ASSERT_NE(exits, std::string::npos);
    // The search starts at the exit status heading, so a similar line earlier in the help cannot
    // satisfy it.
    for (int status : k.statuses) {
      EXPECT_NE(r.out.find("\n  " + std::to_string(status) + "  ", exits), std::string::npos) << status;
    }
    // `-h`, `help COMMAND` and `--help COMMAND` say the same.
    EXPECT_EQ(Tool(std::string(k.command) + " -h").out, r.out);
    EXPECT_EQ(Tool(std::string("help ") + k.command).out, r.out);
    EXPECT_EQ(Tool(std::string("--help ") + k.command).out, r.out);
  }
  // --help wins over what else is on the line, even a missing FILE.
  EXPECT_EQ(Tool("trace --stop para --help").out, host::CommandHelp("trace"));
}

TEST(Command, VersionSaysTheHeadersVersionAndTheLibraryLoaded) {
  for (const char *args : {"--version", "-V"}) {
    const ToolRun r = Tool(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Only the folder of HF_SHARED_LIB is used; the expected file name is the SONAME, the name
    // under which the library is loaded.
    const std::string built = fs::path(HF_SHARED_LIB).parent_path().string() + "/" + HTMLFILTER_SONAME;
    EXPECT_EQ(r.out, "htmlfilter " HTMLFILTER_VERSION_STRING "\nfilter library: " + built + "\n");
  }
}

TEST(Command, UnknownOptionsAndCommandsAreOneLineAndStatusTwo) {
  const std::string sample = std::string(HF_SOURCE_DIR) + "/samples/hello.html";
  const struct {
    std::string args;
    const char *says;
  } cases[] = {
      {"-x", "htmlfilter: unknown option -x"},
      {"--frobnicate", "htmlfilter: unknown option --frobnicate"},
      {"", "htmlfilter: no command"},
      {"frobnicate " + sample, "htmlfilter: unknown command 'frobnicate'"},
      {"trace -x " + sample, "htmlfilter trace: unknown option -x"},
      {"trace " + sample + " -x", "htmlfilter trace: unknown option -x"},
      {"trace -x=1 " + sample, "htmlfilter trace: unknown option -x=1"},
      {"check-resume -x " + sample, "htmlfilter check-resume: unknown option -x"},
      {"check-resume --direct " + sample, "htmlfilter check-resume: unknown option --direct"},
      {"check-resume --known-target a=1 " + sample, "htmlfilter check-resume: unknown option --known-target"},
      {"trace --known-target a=1 " + sample, "htmlfilter trace: --known-target needs --direct"},
      {"trace --no-merge=1 " + sample, "--no-merge takes no value"},
      {"trace --stop para,cell " + sample, "--stop"},
      {"trace " + sample + " " + sample, "more than one FILE"},
      {"trace", "no FILE"},
      {"help frobnicate", "htmlfilter help: unknown command 'frobnicate'"},
      {"help trace text", "one COMMAND at most"},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.args);
    const ToolRun r = Tool(k.args);
    EXPECT_EQ(r.status, 2);
    // Together these checks demand one finished line on the error output that begins with the
    // command's name and holds the row's text, with nothing on standard output.
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("htmlfilter", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(k.says), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(Command, AFileNamedLikeAnOptionFollowsTheDoubleDash) {
  const fs::path dir = fs::path(testing::TempDir()) / ("cli_dash." + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "-x") << "<p>a";
  // The tool must run inside the folder, because only the bare name "-x" looks like an option; a
  // full path to the file would not begin with a dash. A relative HF_TOOL would be looked up from
  // the new folder.
  const std::string in = "cd '" + dir.string() + "' && " + HF_TOOL;
  const ToolRun traced = Shell(in + " trace -- -x");
  EXPECT_EQ(traced.status, 0) << traced.err;
  EXPECT_NE(traced.out.find("SoEmitChar \"a\"\n"), std::string::npos) << traced.out;
  const ToolRun text = Shell(in + " text -- -x");
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("a"), std::string::npos);
  fs::remove_all(dir);
}

TEST(Command, CheckResumeWithoutStopStopsAtEveryKind) {
  // In-process: no --stop means para, row and rowdesc; a --stop given is
  // taken as it is.
  host::CommandLine cmd;
  std::string err;
  const char *none[] = {"htmlfilter", "check-resume", "f"};
  // The argument arrays have no null pointer at their end, so the count passed must match the
  // array and the parser must rely on it.
  ASSERT_EQ(host::ParseCommandLine(3, none, &cmd, &err), 0) << err;
  EXPECT_TRUE(cmd.options.stopPara && cmd.options.stopRow && cmd.options.stopRowDesc);
  const char *row[] = {"htmlfilter", "check-resume", "--stop", "row", "f"};
  // cmd still holds the three stops of the parse before, so this also requires each parse to begin
  // from cleared options.
  ASSERT_EQ(host::ParseCommandLine(5, row, &cmd, &err), 0) << err;
  EXPECT_TRUE(!cmd.options.stopPara && cmd.options.stopRow && !cmd.options.stopRowDesc);
  const char *trace[] = {"htmlfilter", "trace", "f"};
  ASSERT_EQ(host::ParseCommandLine(3, trace, &cmd, &err), 0) << err;
  EXPECT_TRUE(!cmd.options.stopPara && !cmd.options.stopRow && !cmd.options.stopRowDesc);

  // Three paragraphs: the second and third start with a paragraph break
  // that ends a read call, so there are two points to resume from.
  const ToolRun three = Shell("printf '<p>a<p>b<p>c' | " + std::string(HF_TOOL) + " check-resume -");
  EXPECT_EQ(three.status, 0) << three.err;
  EXPECT_EQ(three.out, "check-resume: 2 points, all match\n");
  EXPECT_EQ(three.err, "");
  const ToolRun all = Shell("printf '<p>a<p>b<p>c' | " + std::string(HF_TOOL) + " check-resume --stop para,row,rowdesc -");
  EXPECT_EQ(all.out, three.out);

  // One paragraph: nothing to resume from, and the command says so.
  const ToolRun one = Shell("printf '<p>a' | " + std::string(HF_TOOL) + " check-resume -");
  EXPECT_EQ(one.status, 0) << one.err;
  // Having no points is still a success with status 0; the remark goes to the error output,
  // leaving the report on standard output in its usual form.
  EXPECT_EQ(one.out, "check-resume: 0 points, all match\n");
  EXPECT_NE(one.err.find("no point to resume from"), std::string::npos) << one.err;
  EXPECT_EQ(Lines(one.err), 1u) << one.err;

  // The bundled sample has several paragraphs.
  const ToolRun sample = Tool("check-resume " + std::string(HF_SOURCE_DIR) + "/samples/sample.html");
  EXPECT_EQ(sample.status, 0) << sample.err;
  EXPECT_EQ(sample.out.rfind("check-resume: ", 0), 0u);
  EXPECT_EQ(sample.out.find("check-resume: 0 points"), std::string::npos) << sample.out;
  // The comma keeps this to exactly one point: "1 point," does not occur in "11 points, all
  // match". The line before likewise lets "10 points" through, since its 0 must follow the colon
  // and space.
  EXPECT_EQ(sample.out.find("check-resume: 1 point,"), std::string::npos) << sample.out;
}

// Where the command finds the library: a copy of the command in BIN of a
// scratch tree, with copies of the library placed as each case says.
TEST(Command, TheLibraryIsFoundBesideTheCommandThenInTheLibraryFolderThenByTheLoader) {
  const fs::path root = fs::path(testing::TempDir()) / ("cli_lookup." + std::to_string(getpid()));
  const fs::path built = fs::path(HF_SHARED_LIB).parent_path() / HTMLFILTER_SONAME;
  const std::string sample = std::string(HF_SOURCE_DIR) + "/samples/hello.html";
  // The trace of the tool where it was built is the yardstick: each copy that finds a library must
  // print the same text.
  const ToolRun reference = Tool("trace " + sample);
  ASSERT_EQ(reference.status, 0) << reference.err;

  // What to place in a folder: nothing, a copy of the library, or a text file under the library's
  // name that cannot be loaded.
  enum Place { kNone, kGood, kBroken };
  const struct {
    const char *name;
    Place inBin, inLib;
    const char *loads;  // "bin", "lib", "built" (the loader's search), or "" (fails)
  } cases[] = {
      {"beside", kGood, kNone, "bin"},
      {"installed", kNone, kGood, "lib"},
      {"both", kGood, kGood, "bin"},
      {"loader", kNone, kNone, "built"},
      // The first copy found is the one used: a broken one is reported, not
      // skipped for another.
      {"broken_beside", kBroken, kGood, ""},
      {"broken_installed", kNone, kBroken, ""},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    const fs::path tree = root / k.name;
    // lexically_normal removes the ".." by text alone, so it works before the folders exist.
    const fs::path bin = tree / "bin", lib = (bin / HF_BIN_TO_LIB).lexically_normal();
    fs::create_directories(bin);
    fs::create_directories(lib);
    // A real copy and not a link, so that even with links resolved the command's own folder is the
    // scratch bin.
    fs::copy_file(HF_TOOL, bin / "htmlfilter", fs::copy_options::overwrite_existing);
    for (auto [place, folder] : {std::pair{k.inBin, bin}, std::pair{k.inLib, lib}}) {
      const fs::path to = folder / HTMLFILTER_SONAME;
      // canonical follows links, so the file behind the SONAME is copied and the copy gets the
      // SONAME as its name.
      if (place == kGood) fs::copy_file(fs::canonical(built), to, fs::copy_options::overwrite_existing);
      if (place == kBroken) std::ofstream(to) << "not a library\n";
    }
    // The loader's search is given the build's folder through LD_LIBRARY_PATH.
    const std::string tool = (std::string(k.loads) == "built"
                                  ? "LD_LIBRARY_PATH='" + built.parent_path().string() + "' "
                                  : std::string("env -u LD_LIBRARY_PATH ")) +
                             (bin / "htmlfilter").string();
    // Outside the loader case LD_LIBRARY_PATH is unset, so a library reached through an inherited
    // search path cannot stand in for the one the row expects.
    const ToolRun version = Shell(tool + " --version");
    const ToolRun traced = Shell(tool + " trace " + sample);
    const std::string loads = k.loads;
    if (loads.empty()) {
      // --version reports the failed load on standard output as part of its normal text, while
      // trace fails with status 2 and one line on the error output.
      EXPECT_NE(version.out.find("filter library: not loaded: cannot load "), std::string::npos) << version.out;
      EXPECT_EQ(traced.status, 2);
      EXPECT_EQ(Lines(traced.err), 1u) << traced.err;
      // The message must name the broken copy itself. For broken_beside that is the one in bin,
      // although lib holds a good one.
      EXPECT_NE(traced.err.find("cannot load " + (fs::canonical(k.inBin == kBroken ? bin : lib) / HTMLFILTER_SONAME).string()),
                std::string::npos)
          << traced.err;
      EXPECT_EQ(traced.out, "");
      continue;
    }
    // The paths in the scratch tree are compared with links resolved, as the temporary folder may
    // lie behind one; the loader's result is compared in the form given through LD_LIBRARY_PATH.
    const fs::path expected = loads == "bin" ? fs::canonical(bin) / HTMLFILTER_SONAME
                              : loads == "lib" ? fs::canonical(lib) / HTMLFILTER_SONAME
                                               : built;
    EXPECT_EQ(version.out, "htmlfilter " HTMLFILTER_VERSION_STRING "\nfilter library: " + expected.string() + "\n");
    EXPECT_EQ(traced.status, 0) << traced.err;
    EXPECT_EQ(traced.out, reference.out);
  }
  // The loop uses EXPECT and no ASSERT, so a failed expectation neither skips the remaining rows
  // nor this removal.
  fs::remove_all(root);
}

}  // namespace
}  // namespace hf
