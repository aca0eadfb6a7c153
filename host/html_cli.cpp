// The `html` command: its help and its renderer.
#include "html_cli.h"

#include <memory>

#include "html_render.h"

namespace hf::host {

// Ties the shared rendering code to HTML. HtmlCommand describes the command once, and both the
// in-memory path (RenderBytes) and the command line (RenderMain) are given that description, so
// they build pages with the same renderer. The help is plain text that nothing here checks against
// the options or default type really in use.
const char kHtmlUsage[] =
    "usage: htmlfilter html [--type ID] FILE\n"
    "       htmlfilter html [--type ID] [--jobs N] --out DIR FILE|DIR...\n"
    "\n"
    "Rebuilds the document from what the filter sends as one standalone HTML5 page\n"
    "(UTF-8, inline CSS, no scripts, no external references): paragraphs with their\n"
    "alignment and indents, fonts, sizes and character formatting, rules, list\n"
    "labels, tables with the described column widths, spans, borders and\n"
    "backgrounds, links (http, https, mailto, ftp, relative and fragment addresses\n"
    "only), bookmarks, image placeholders with their alternative text, footnotes\n"
    "after the text, document properties in the page's head. Every text and value\n"
    "is escaped, so the page holds nothing of the input's markup, scripts or styles:\n"
    "the command also normalises untrusted HTML.\n"
    "\n"
    "Options:\n"
    "  --type ID     file type to open the document as, one of the file types\n"
    "                below (default 0x44D)\n"
    "  --out DIR     convert every document found (folders recursively) into DIR,\n"
    "                keeping relative paths, as NAME.html\n"
    "  --jobs N      documents converted at once with --out (default: the cores)\n"
    "  -h, --help    this text\n"
    "FILE may be - for the standard input.\n";

RenderCommand HtmlCommand() {
  RenderCommand cmd;
  cmd.name = "html";
  cmd.extension = ".html";
  // Each call makes a new renderer, because its open tables, links and used ids belong to one
  // document. It keeps `out` as a bare pointer, so the output must outlive the reading.
  cmd.make = [](TextOutput *out) -> std::unique_ptr<CallReader> { return std::make_unique<HtmlRenderer>(out); };
  return cmd;
}

// The status and any message in *err come unchanged from RenderBytes.
int RenderHtml(VwGetRtnsFn getRtns, const std::string &bytes, uint16_t fileType, std::string *out,
               std::string *err) {
  return RenderBytes(getRtns, bytes, fileType, HtmlCommand(), out, err);
}

// `load` is passed on without being called, so RenderMain decides if and when the filter is
// loaded.
int HtmlMain(int argc, const char *const *argv, const std::function<VwGetRtnsFn(std::string *)> &load) {
  return RenderMain(argc, argv, load, HtmlCommand());
}

}  // namespace hf::host
