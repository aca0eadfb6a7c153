// The `text` command: its options and its renderer.
#include "text_cli.h"

#include <memory>

#include "cli.h"

namespace hf::host {

// The width range is also spelled out in the --width error, while the check uses kMinTextWidth and
// kMaxTextWidth; change them together.
const char kTextUsage[] =
    "usage: htmlfilter text [--type ID] [--width N] [--ansi] [--hidden] FILE\n"
    "       htmlfilter text [OPTIONS] [--jobs N] --out DIR FILE|DIR...\n"
    "\n"
    "Renders what the filter sends as UTF-8 text: paragraphs wrapped to the width,\n"
    "lists, tables drawn with box-drawing characters, images as [image: ALT], links\n"
    "numbered with their addresses listed at the end, document properties as a\n"
    "header, footnotes after the text.\n"
    "\n"
    "Options:\n"
    "  --type ID     file type to open the document as, one of the file types\n"
    "                below (default 0x44D)\n"
    "  --width N     line width in columns, 10..10000 (default 78)\n"
    "  --ansi        bold, italic, underline, strike-through and colours as\n"
    "                terminal escape codes\n"
    "  --hidden      also show hidden regions (comments, noframes)\n"
    "  --out DIR     convert every document found (folders recursively) into DIR,\n"
    "                keeping relative paths, as NAME.txt\n"
    "  --jobs N      documents converted at once with --out (default: the cores)\n"
    "  -h, --help    this text\n"
    "FILE may be - for the standard input.\n";

// Both functions capture the pointer, so `options` must outlive the returned command and its
// copies. Options have to be taken before `make` is called, because each renderer copies the
// values as they stand then.
RenderCommand TextCommand(TextOptions *options) {
  RenderCommand cmd;
  cmd.name = "text";
  cmd.extension = ".txt";
  cmd.flags = {"--ansi", "--hidden"};
  cmd.valued = {"--width"};
  cmd.option = [options](const std::string &option, const std::string &value, std::string *err) {
    if (option == "--ansi") {
      options->ansi = true;
    } else if (option == "--hidden") {
      options->hidden = true;
    } else {
      // Whatever is not one of the two flags is taken as --width, the one entry in `valued`;
      // another option with a value needs its own branch before this. A refused number leaves the
      // width as it was.
      uint32_t n = 0;
      if (!ParseNumber(value.c_str(), kMinTextWidth, kMaxTextWidth, &n)) {
        *err = "--width: not a number of columns 10..10000: " + value;
        return kExitUsage;
      }
      options->width = n;
    }
    return 0;
  };
  cmd.make = [options](TextOutput *out) -> std::unique_ptr<CallReader> {
    return std::make_unique<TextRenderer>(*options, out);
  };
  return cmd;
}

int RenderText(VwGetRtnsFn getRtns, const std::string &bytes, uint16_t fileType, const TextOptions &options,
               std::string *out, std::string *err) {
  // TextCommand wants options it may change, so it gets a copy, which lives until RenderBytes
  // returns.
  TextOptions o = options;
  return RenderBytes(getRtns, bytes, fileType, TextCommand(&o), out, err);
}

int TextMain(int argc, const char *const *argv, const std::function<VwGetRtnsFn(std::string *)> &load) {
  // Starts with the defaults, is filled through the command's `option` function, and stays alive
  // for the whole run: `--ansi --width 40` leaves ansi true and width 40 for the renderers.
  TextOptions options;
  return RenderMain(argc, argv, load, TextCommand(&options));
}

}  // namespace hf::host
