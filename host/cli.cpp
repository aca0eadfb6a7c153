// The htmlfilter command line: the table of commands, the help texts, the
// dispatcher, and the options of `trace` and `check-resume`, kept in the host
// library so that the option rules can be exercised in-process.
#include "cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "bench_cli.h"
#include "html_cli.h"
#include "library_path.h"
#include "text_cli.h"

namespace hf::host {

// The array bound is VW_FILETYPE_COUNT: a row too many fails to compile, but a row too few leaves
// a zeroed entry whose null name FileTypesText would format, so the count and the rows must change
// together.
const FileTypeName kFileTypeNames[VW_FILETYPE_COUNT] = {
    {VW_FILETYPE_HTML, "Internet HTML"},
    {VW_FILETYPE_HTML_CE, "HTML - Central European"},
    {VW_FILETYPE_HTML_SJIS, "HTML - Japanese ShiftJIS"},
    {VW_FILETYPE_HTML_EUCJP, "HTML - Japanese EUC"},
    {VW_FILETYPE_HTML_JIS, "HTML - Japanese JIS"},
    {VW_FILETYPE_HTML_BIG5, "HTML - Chinese Big5"},
    {VW_FILETYPE_HTML_CNEUC, "HTML - Chinese EUC"},
    {VW_FILETYPE_HTML_GB, "HTML - Chinese GB"},
    {VW_FILETYPE_HTML_KOREAN, "HTML - Korean Hangul"},
    {VW_FILETYPE_HTML_CP1251, "HTML - Cyrillic (Ansi 1251)"},
    {VW_FILETYPE_HTML_KOI8R, "HTML - Cyrillic (KOI8-R)"},
    {VW_FILETYPE_WORD2000, "Word 2000 Save As... HTML"},
    {VW_FILETYPE_EXCEL2000, "Excel 2000 Save As... HTML"},
    {VW_FILETYPE_POWERPOINT2000, "PowerPoint 2000 Save As... HTML"},
    {VW_FILETYPE_XML_HTML, "XML with Doctype HTML"},
    {VW_FILETYPE_HTML_UTF16, "Internet HTML (UTF-16 when it starts with a 0 byte)"},
};

namespace {

// ---------------------------------------------------------------------------
// The help texts

const char kTraceHelp[] =
    "usage: htmlfilter trace [OPTIONS] FILE\n"
    "\n"
    "Drives the filter as a host engine does and prints every call it makes on\n"
    "the host, one line each, with the host's own calls on the filter\n"
    "(> VwStreamRead, < 0x0). The lines are described in docs/trace-format.md\n"
    "of the source tree.\n"
    "\n"
    "Options:\n"
    "  --type ID      file type given to VwStreamOpen, hex (0x456) or decimal:\n"
    "                 one of the file types below, or any number 0..0xFFFF to see\n"
    "                 how the filter treats it (default 0x44D)\n"
    "  --stop KINDS   the host ends the read call at these breaks, a comma list of\n"
    "                 para (paragraph), row (table row) and rowdesc (row\n"
    "                 description) (default: none)\n"
    "  --chunk N      bytes the host's stream hands out per read, 1..2048; the trace\n"
    "                 must not depend on it (default 2048)\n"
    "  --no-merge     one line per character call instead of one per run\n"
    "  --direct       drive the direct parse interface instead of the read calls\n"
    "  --known-target FIRST[|SECOND]=TARGET\n"
    "                 with --direct: one entry of the parse's known-target list,\n"
    "                 the strings that name a part the caller holds (an empty\n"
    "                 FIRST and a missing SECOND are null) and the target an\n"
    "                 image from that part gets; repeatable (default: no list)\n"
    "  -h, --help     this text\n"
    "FILE may be - for the standard input; put -- before a FILE whose name starts\n"
    "with -.\n";

// This is only the text that CommandHelp prints under "Exit status:". A changed status has to be
// changed here, and in kMainExits, which merges the statuses of all commands.
const char kTraceExits[] =
    "  0  the document was read to its end\n"
    "  2  a bad command line, an unreadable FILE, or a filter library that cannot\n"
    "     be loaded (one line on standard error)\n"
    "  3  the filter stopped advancing in the document (! no progress)\n"
    "  4  an output routine got user values other than the host's\n";

const char kCheckResumeHelp[] =
    "usage: htmlfilter check-resume [OPTIONS] FILE\n"
    "\n"
    "Reads the document once, keeping the filter's save record, the stream\n"
    "position and the host's own counters at the end of every read call but the\n"
    "last (a point); then returns to each point on the same instance and reads to\n"
    "the end again. Every resumed reading must give exactly the calls the first\n"
    "reading gave from that point on. Prints \"check-resume: N points, all match\",\n"
    "or the first point that differs and the two lines where the readings part.\n"
    "\n"
    "Options:\n"
    "  --stop KINDS   the breaks at which the host ends read calls, and so the\n"
    "                 points: a comma list of para (paragraph), row (table row)\n"
    "                 and rowdesc (row description) (default: all three)\n"
    "  --type ID      file type given to VwStreamOpen, hex (0x456) or decimal:\n"
    "                 one of the file types below, or any number 0..0xFFFF\n"
    "                 (default 0x44D)\n"
    "  --chunk N      bytes the host's stream hands out per read, 1..2048\n"
    "                 (default 2048)\n"
    "  --no-merge     compare one line per character call instead of one per run\n"
    "  -h, --help     this text\n"
    "FILE may be - for the standard input; put -- before a FILE whose name starts\n"
    "with -.\n";

// Status 1 is the one that `trace` lacks: it tells a mismatch between readings from a document
// that could not be read at all.
const char kCheckResumeExits[] =
    "  0  every resumed reading matched the first\n"
    "  1  a resumed reading differs, or a kept position could not be reached again\n"
    "  2  a bad command line, an unreadable FILE, or a filter library that cannot\n"
    "     be loaded (one line on standard error)\n"
    "  3  the filter stopped advancing in the document\n"
    "  4  an output routine got user values other than the host's\n";

const char kTextExits[] =
    "  0  every document was rendered\n"
    "  1  with --out, some documents were not converted (listed at the end); or\n"
    "     the standard output could not be written\n"
    "  2  a bad command line, an unreadable FILE, a filter library that cannot be\n"
    "     loaded, or a document the filter could not read (one line on standard\n"
    "     error)\n";

const char kHtmlExits[] =
    "  0  every document was rebuilt\n"
    "  1  with --out, some documents were not converted (listed at the end); or\n"
    "     the standard output could not be written\n"
    "  2  a bad command line, an unreadable FILE, a filter library that cannot be\n"
    "     loaded, or a document the filter could not read (one line on standard\n"
    "     error)\n";

const char kHelpHelp[] =
    "usage: htmlfilter help [COMMAND]\n"
    "\n"
    "Shows the help of htmlfilter, or of one command (the same as\n"
    "htmlfilter COMMAND --help).\n";

const char kHelpExits[] =
    "  0  the help was shown\n"
    "  2  an unknown command\n";

// All statuses of all commands, for `htmlfilter --help`.
const char kMainExits[] =
    "  0  success\n"
    "  1  check-resume: a resumed reading differs from the first; text, html: a\n"
    "     document was not converted, or the output could not be written\n"
    "  2  a bad command line, an unreadable file, or a filter library that cannot\n"
    "     be loaded (one line on standard error)\n"
    "  3  the filter stopped advancing in the document (bench: in one of them)\n"
    "  4  an output routine got user values other than the host's\n";

// HTMLFILTER_SONAME is joined to its neighbours at compile time, so it must be a macro that
// expands to a string literal.
const char kLibraryNote[] =
    "The filter library (" HTMLFILTER_SONAME ") is loaded from the command's own\n"
    "folder, else from the library folder beside it (../lib once installed), else\n"
    "through the loader's search (LD_LIBRARY_PATH, the system's folders).\n";

// Declared ahead because kCommands needs their addresses, while their bodies reach back into
// kCommands through CommandHelp and FindCommand.
int TraceMain(int argc, const char *const *argv, const FilterLoader &load);
int HelpMain(int argc, const char *const *argv, const FilterLoader &load);

// One row per command. A command takes argv with argv[1] its name, prints
// its own messages and returns its status; NAME --help must print
// CommandHelp(NAME) and return 0.
const CommandInfo kCommands[] = {
    {"trace", "print every call the filter makes on the host, one line each", kTraceHelp, kTraceExits, true,
     &TraceMain},
    {"check-resume", "save the reading state at every stop, return to each and compare", kCheckResumeHelp,
     kCheckResumeExits, true, &TraceMain},
    {"text", "render documents as text, one or many (into a folder)", kTextUsage, kTextExits, true, &TextMain},
    {"html", "rebuild documents as standalone HTML pages, one or many (into a folder)", kHtmlUsage, kHtmlExits, true,
     &HtmlMain},
    {"bench", "measure the filter's speed, output calls and heap over documents in memory", kBenchHelp,
     kBenchExits, true, &BenchMain},
    {"help", "show this help, or a command's (help COMMAND)", kHelpHelp, kHelpExits, false, &HelpMain},
};

// Builds the list from kFileTypeNames, so a new file type shows up in MainHelp and in the help of
// each command whose fileTypes flag is set.
std::string FileTypesText() {
  std::string text = "File types (--type ID):\n";
  for (const FileTypeName &t : kFileTypeNames) {
    char line[96];
    // snprintf cuts a row off at 95 characters, and its newline would go first. The longest name
    // here gives about 60, so a much longer one needs a larger buffer.
    std::snprintf(line, sizeof line, "  0x%03X  %s%s\n", unsigned(t.id), t.name,
                  t.id == VW_FILETYPE_HTML ? " (the default)" : "");
    text += line;
  }
  return text;
}

// Takes two passes over the table: the first finds the longest name, the second pads each name to
// that width so that the summaries line up.
std::string CommandList() {
  std::string text;
  size_t width = 0;
  for (const CommandInfo &c : kCommands) width = std::max(width, std::strlen(c.name));
  for (const CommandInfo &c : kCommands) {
    text += "  ";
    text += c.name;
    // Two spaces follow the longest name. With "check-resume" (12 characters) as the longest,
    // "trace" (5) gets 12 + 2 - 5 = 9 spaces.
    text.append(width + 2 - std::strlen(c.name), ' ');
    text += c.summary;
    text += '\n';
  }
  return text;
}

std::string CommandNames() {
  std::string names;
  for (const CommandInfo &c : kCommands) {
    // The separator goes before each name but the first, so the list neither starts nor ends with
    // a comma.
    if (!names.empty()) names += ", ";
    names += c.name;
  }
  return names;
}

// The filter's path as the loader found it, for --version.
std::string LoadedPath(VwGetRtnsFn getRtns) {
  // The address of VwGetRtns itself is the key for the lookup. An empty answer is shown as an
  // unknown path, not as a failure, because the library did load.
  const std::string path = LibraryPathOf(reinterpret_cast<const void *>(getRtns));
  return path.empty() ? "(loaded; its path is unknown)" : path;
}

// Returns kExitOk even when the library cannot be loaded: the loader's message then becomes part
// of the version text on standard output.
int VersionMain(const FilterLoader &load) {
  std::string text = "htmlfilter " HTMLFILTER_VERSION_STRING "\n";
  std::string err;
  // Calling an empty std::function throws, so the loader is tested first. Without one, getRtns is
  // null and the "not loaded" line has no reason after it.
  const VwGetRtnsFn getRtns = load ? load(&err) : nullptr;
  text += "filter library: " + (getRtns ? LoadedPath(getRtns) : "not loaded: " + err) + "\n";
  std::fputs(text.c_str(), stdout);
  return kExitOk;
}

// Serves both `htmlfilter help` and the `--help` option, for which Main builds an argv of the same
// shape. The loader is not used, so help works without a filter library.
int HelpMain(int argc, const char *const *argv, const FilterLoader &) {
  if (argc > 3) {
    std::fputs("htmlfilter help: one COMMAND at most (see htmlfilter --help)\n", stderr);
    return kExitUsage;
  }
  if (argc < 3) {
    std::fputs(MainHelp().c_str(), stdout);
    return kExitOk;
  }
  const std::string name = argv[2];
  // Without this test "--help" would be looked up as a command name and refused. `htmlfilter
  // --help --help` ends up here as well.
  if (name == "-h" || name == "--help") {
    std::fputs(CommandHelp("help").c_str(), stdout);
    return kExitOk;
  }
  // The name has to be checked before CommandHelp, which answers an unknown name with an empty
  // string and no message.
  if (!FindCommand(name)) {
    std::fprintf(stderr, "htmlfilter help: unknown command '%s' (commands: %s)\n", name.c_str(),
                 CommandNames().c_str());
    return kExitUsage;
  }
  std::fputs(CommandHelp(name).c_str(), stdout);
  return kExitOk;
}

// `trace` and `check-resume`.
int TraceMain(int argc, const char *const *argv, const FilterLoader &load) {
  CommandLine cmd;
  std::string out, err;
  // Nothing has been loaded or read yet, so a bad command line is reported even where the filter
  // library is missing.
  if (ParseCommandLine(argc, argv, &cmd, &err) != 0) {
    std::fputs(err.c_str(), stderr);
    return kExitUsage;
  }
  if (cmd.help) {
    // argv[1] is a valid table name here, because ParseCommandLine accepts only the two commands
    // that share this function.
    std::fputs(CommandHelp(argv[1]).c_str(), stdout);
    return kExitOk;
  }
  // The loader writes its reason into err. It runs after the help case, so `trace --help` needs no
  // library.
  const VwGetRtnsFn getRtns = load(&err);
  if (!getRtns) {
    std::fprintf(stderr, "htmlfilter: %s\n", err.c_str());
    return kExitUsage;
  }
  const int status = RunCommand(cmd, getRtns, &out, &err);
  // Compares the whole output with the sentence for zero points. If that wording changes in
  // CheckResume, this note silently stops appearing. The status stays 0, since nothing differed.
  if (cmd.command == Command::kCheckResume && status == kExitOk && out == "check-resume: 0 points, all match\n") {
    err += "check-resume: no read call ended before the last one, so there was no point to resume from\n";
  }
  // The length is given explicitly, so a zero byte in the output would not cut it short as fputs
  // would.
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Flushed before the messages are written, so that the trace comes first when both streams go to
  // the same place.
  std::fflush(stdout);
  std::fputs(err.c_str(), stderr);
  return status;
}

// Adds one line with the command's name and returns kExitUsage, so a caller can report and leave
// in one statement. It appends, and text already in err is kept.
int Fail(std::string *err, const std::string &command, const std::string &message) {
  err->append("htmlfilter " + command + ": " + message + "\n");
  return kExitUsage;
}

// Only ever switches stops on, so several --stop options add up. On false, the kinds before the
// bad one remain set, and the caller has to give up on the options.
bool ParseStop(const std::string &list, TraceOptions *o) {
  size_t start = 0;
  for (;;) {
    const size_t comma = list.find(',', start);
    // For "para,row" the first turn finds the comma at 4 and takes "para"; the second starts at 5,
    // finds none and takes the rest, "row".
    const std::string kind = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (kind == "para") o->stopPara = true;
    else if (kind == "row") o->stopRow = true;
    else if (kind == "rowdesc") o->stopRowDesc = true;
    else return false;
    if (comma == std::string::npos) return true;
    // After a trailing comma start equals the length, which substr allows. The item is then empty,
    // matches no kind and makes "para," an error, just as an empty list is.
    start = comma + 1;
  }
}

}  // namespace

// The returned pointer refers to the static table, so it stays valid for the whole run and must
// not be freed.
const CommandInfo *Commands(size_t *count) {
  *count = std::size(kCommands);
  return kCommands;
}

// Matches the full name and its case; abbreviations are not accepted. The result points into
// kCommands.
const CommandInfo *FindCommand(const std::string &name) {
  for (const CommandInfo &c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// The usage text is joined onto the std::string from CommandList, which makes every later + a
// string operation. Adjacent literals need no + between them.
std::string MainHelp() {
  return "usage: htmlfilter COMMAND [OPTIONS] FILE...\n"
         "       htmlfilter COMMAND --help\n"
         "       htmlfilter --version\n"
         "\n"
         "A stand-in host for the HTML import filter: it loads the filter library,\n"
         "hands it a document and shows what the filter sends back.\n"
         "\n"
         "Commands:\n" +
         CommandList() +
         "\n"
         "Options:\n"
         "  -h, --help     this text (after a command: that command's options)\n"
         "  -V, --version  the version, and the filter library this command loads\n"
         "\n" +
         FileTypesText() + "\nExit status:\n" + kMainExits + "\n" + kLibraryNote;
}

// Joins the row's help, the file types if the command takes --type, its statuses and the names of
// all commands. The exits text must end with a newline for the last line to stand apart.
std::string CommandHelp(const std::string &name) {
  const CommandInfo *c = FindCommand(name);
  if (!c) return "";
  std::string text = c->help;
  if (c->fileTypes) text += "\n" + FileTypesText();
  text += "\nExit status:\n";
  text += c->exits;
  text += "\nOther commands: " + CommandNames() + " (htmlfilter --help).\n";
  return text;
}

// Options that stand in place of a command are handled before the table is searched, so a command
// whose name starts with "-" could not be reached.
int Main(int argc, const char *const *argv, const FilterLoader &load) {
  if (argc < 2) {
    std::fprintf(stderr, "htmlfilter: no command (commands: %s; see htmlfilter --help)\n", CommandNames().c_str());
    return kExitUsage;
  }
  const std::string first = argv[1];
  if (first == "-h" || first == "--help") {
    // `htmlfilter --help COMMAND` is `htmlfilter help COMMAND`.
    const char *help[] = {argv[0], "help", argc > 2 ? argv[2] : nullptr};
    // The count leaves out the null third entry when no command follows, so HelpMain never reads
    // it. Arguments after the command name are dropped here and not reported.
    return HelpMain(argc > 2 ? 3 : 2, help, load);
  }
  if (first == "-V" || first == "--version") return VersionMain(load);
  // A lone "-" is let through on purpose of the length test and is then reported as an unknown
  // command, not as an option.
  if (first.size() > 1 && first[0] == '-') {
    std::fprintf(stderr, "htmlfilter: unknown option %s (see htmlfilter --help)\n", first.c_str());
    return kExitUsage;
  }
  const CommandInfo *c = FindCommand(first);
  if (!c) {
    std::fprintf(stderr, "htmlfilter: unknown command '%s' (commands: %s; see htmlfilter --help)\n", first.c_str(),
                 CommandNames().c_str());
    return kExitUsage;
  }
  // argv is passed on whole, so the command finds its own name in argv[1] and its options from
  // argv[2] on.
  return c->main(argc, argv, load);
}

// Takes digits only: no sign, no spaces, no trailing text. A leading zero does not mean octal, so
// "010" is 10. *value is written only on success.
bool ParseNumber(const char *text, uint32_t min, uint32_t max, uint32_t *value) {
  unsigned base = 10;
  // text[1] is read only when text[0] is '0', so an empty string is not read past its end.
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text += 2;
  }
  // Catches the empty string and also a bare "0x", whose prefix has just been skipped.
  if (!*text) return false;
  uint64_t v = 0;
  for (; *text; ++text) {
    unsigned d;
    const char c = *text;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
    else return false;
    // "0x456" goes 4, then 4 * 16 + 5 = 69, then 69 * 16 + 6 = 1110.
    v = v * base + d;
    // Testing after each digit keeps v within 32 bits before the next step, so the 64-bit product
    // cannot overflow however long the text is. With a maximum of 2048, "2049" fails on its last
    // digit.
    if (v > max) return false;
  }
  if (v < min) return false;
  *value = uint32_t(v);
  return true;
}

// Walks the arguments once, in any order of options and FILE, and leaves the checks that depend on
// several of them until after the loop.
int ParseCommandLine(int argc, const char *const *argv, CommandLine *cmd, std::string *err) {
  *cmd = CommandLine();
  if (argc < 2) {
    err->append("htmlfilter: no command (see htmlfilter --help)\n");
    return kExitUsage;
  }
  const std::string command = argv[1];
  if (command == "trace") cmd->command = Command::kTrace;
  else if (command == "check-resume") cmd->command = Command::kCheckResume;
  else {
    err->append("htmlfilter: unknown command '" + command + "' (see htmlfilter --help)\n");
    return kExitUsage;
  }
  const std::string seeHelp = " (see htmlfilter " + command + " --help)";

  bool haveFile = false;
  bool optionsEnded = false;
  bool stopGiven = false;
  for (int i = 2; i < argc; ++i) {
    // A copy, because the --name=VALUE form is cut down to its name below.
    std::string arg = argv[i];
    // "-" is the standard input; anything else that starts with - is an
    // option, known or not, until "--".
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      // An empty argument also counts as a FILE, so it uses up the one place for a name.
      if (haveFile) return Fail(err, command, "more than one FILE" + seeHelp);
      cmd->file = arg;
      haveFile = true;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // Returns at once: later arguments are not checked and FILE may be missing, but an error in an
    // earlier argument has already been reported.
    if (arg == "-h" || arg == "--help") {
      cmd->help = true;
      return 0;
    }
    // --name VALUE or --name=VALUE for the options that take a value.
    std::string value;
    bool inlineValue = false;
    // Splits at the first "=", so "--known-target=a=5" gives the value "a=5". "--chunk=512" splits
    // at 7 into "--chunk" and "512".
    const size_t eq = arg.find('=');
    if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.resize(eq);
      inlineValue = true;
    }
    // For check-resume, --known-target and --direct match neither list and are reported as unknown
    // options.
    const bool takesValue = arg == "--type" || arg == "--stop" || arg == "--chunk" ||
                            (arg == "--known-target" && cmd->command == Command::kTrace);
    const bool flag = arg == "--no-merge" || (arg == "--direct" && cmd->command == Command::kTrace);
    if (!takesValue && !flag) return Fail(err, command, "unknown option " + arg + seeHelp);
    if (flag && inlineValue) return Fail(err, command, arg + " takes no value");
    if (takesValue && !inlineValue) {
      if (i + 1 >= argc) return Fail(err, command, arg + " needs a value");
      // The next argument is taken as the value whatever it looks like, even when it starts with
      // "-". Moving i on keeps it from being read again as an option or FILE.
      value = argv[++i];
    }
    uint32_t n = 0;
    if (arg == "--type") {
      if (!ParseNumber(value.c_str(), 0, 0xFFFF, &n)) {
        return Fail(err, command, "--type: not a file type 0..0xFFFF: " + value + seeHelp);
      }
      // The range check above makes this narrowing lossless.
      cmd->options.fileType = uint16_t(n);
    } else if (arg == "--stop") {
      if (!ParseStop(value, &cmd->options)) {
        return Fail(err, command, "--stop: not a comma list of para, row, rowdesc: " + value);
      }
      stopGiven = true;
    } else if (arg == "--chunk") {
      // The limit comes from VW_HOST_READ_COUNT, but the message and the help texts spell out
      // 2048, so a new limit must be changed there too. Zero is refused.
      if (!ParseNumber(value.c_str(), 1, VW_HOST_READ_COUNT, &n)) {
        return Fail(err, command, "--chunk: not a number of bytes 1..2048: " + value);
      }
      cmd->options.chunk = n;
    } else if (arg == "--no-merge") {
      cmd->options.merge = false;
    } else if (arg == "--known-target") {
      KnownTargetOption option;
      if (!ParseKnownTarget(value, &option)) {
        return Fail(err, command, "--known-target: not FIRST[|SECOND]=TARGET with a number as TARGET: " + value);
      }
      // Each use adds an entry, kept in command-line order.
      cmd->options.knownTargets.push_back(option);
    } else {
      // Only --direct can get here, since other names were refused above. A new option needs a
      // branch of its own, or it would switch this on.
      cmd->options.direct = true;
    }
  }
  if (!haveFile) return Fail(err, command, "no FILE" + seeHelp);
  if (cmd->command == Command::kCheckResume && !stopGiven) {
    // Without stops the whole document is one read call and there is no point
    // to go back to: check at every kind of stop a host may ask for.
    cmd->options.stopPara = cmd->options.stopRow = cmd->options.stopRowDesc = true;
  }
  // Checked after the loop so that --direct may come before or after --known-target.
  if (!cmd->options.knownTargets.empty() && !cmd->options.direct) {
    return Fail(err, command, "--known-target needs --direct" + seeHelp);
  }
  return 0;
}

// Resets *option first, so a failed call leaves no values from an earlier one.
bool ParseKnownTarget(const std::string &text, KnownTargetOption *option) {
  *option = KnownTargetOption();
  // The last "=" is the separator, so the strings may contain "=" themselves: "a=b|c=7" gives
  // first "a=b", second "c" and target 7.
  const size_t eq = text.rfind('=');
  if (eq == std::string::npos || !ParseNumber(text.c_str() + eq + 1, 0, UINT32_MAX, &option->target)) return false;
  const std::string strings = text.substr(0, eq);
  const size_t bar = strings.find('|');
  // Without a bar, bar is npos and substr takes the whole text.
  option->first = strings.substr(0, bar);
  // The two strings differ when empty: "|x=5" has no first string, while "a|=5" has a second
  // string that is present but empty.
  option->hasFirst = !option->first.empty();
  if (bar != std::string::npos) {
    option->second = strings.substr(bar + 1);
    option->hasSecond = true;
  }
  return true;
}

bool ReadInput(const std::string &file, std::string *bytes, std::string *err) {
  // Binary mode keeps line ends and other bytes as they are in the file.
  FILE *in = file == "-" ? stdin : std::fopen(file.c_str(), "rb");
  if (!in) {
    err->append("htmlfilter: cannot open " + file + ": " + std::strerror(errno) + "\n");
    return false;
  }
  // Earlier content is replaced, not added to. After a read error, *bytes holds what had been read
  // so far.
  bytes->clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) bytes->append(buf, n);
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  const bool failed = std::ferror(in) != 0;
  // Saved before fclose, which may change errno.
  const int error = errno;
  // The standard input was not opened here, so it is left open.
  if (in != stdin) std::fclose(in);
  if (failed) {
    err->append("htmlfilter: cannot read " + file + ": " + std::strerror(error) + "\n");
    return false;
  }
  return true;
}

// The whole document is in memory before the filter sees it, so an unreadable FILE gives the usage
// status and no output.
int RunCommand(const CommandLine &cmd, VwGetRtnsFn getRtns, std::string *out, std::string *err) {
  std::string bytes;
  if (!ReadInput(cmd.file, &bytes, err)) return kExitUsage;
  if (cmd.command == Command::kTrace) return RunTrace(getRtns, bytes, cmd.options, out, err);
  return CheckResume(getRtns, bytes, cmd.options, out, err);
}

}  // namespace hf::host
