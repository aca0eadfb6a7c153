// The rows of the corpus benchmark. The peers are driven as a host that
// wants the document's text would drive them: libxml2's HTML parser with
// a SAX characters callback (which also takes ignorable blanks and CDATA
// blocks), fed as one chunk or in 4 KiB chunks through its push interface,
// and building its tree; gumbo building its tree, walked once for its text. Errors are
// not reported, the network is never used.
#include "peers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "count_host.h"
#include "htmlfilter.h"
#include "render_driver.h"
#include "support/files.h"

#ifdef HF_HAVE_LIBXML2
#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#endif
#ifdef HF_HAVE_GUMBO
#include <gumbo.h>
#endif

namespace hf::bench {
namespace {

namespace fs = std::filesystem;

bool IsPageName(const fs::path &p) {
  std::string ext = p.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".html" || ext == ".htm";
}

// ---------------------------------------------------------------------------
// The filter, one instance for every page, as a host reading a library.

struct FilterRow {
  host::FilterRoutines f;
  Proc *proc = nullptr;
  ~FilterRow() {
    if (proc) f.freeProc(proc);
  }
};

// ---------------------------------------------------------------------------
// The reference rows.

// One call of the counting host's character routine per byte, through a
// pointer the compiler cannot see through: what it costs a filter to hand
// the host every character one call at a time.
uint64_t IndirectCallPerByte(const std::vector<std::string> &pages) {
  SoEmitCharFn volatile routine = reinterpret_cast<SoEmitCharFn>(host::CountingRoutine(SO_EMITCHAR));
  const SoEmitCharFn emit = routine;
  host::CallCounts counts;
  uint32_t u1, u2;
  host::CountUserValues(&counts, &u1, &u2);
  for (const std::string &p : pages) {
    for (unsigned char c : p) emit(c, u1, u2);
  }
  return counts.calls;
}

// memchr for every "<": the least a reader of markup must do.
uint64_t MemchrLessThan(const std::vector<std::string> &pages) {
  uint64_t found = 0;
  for (const std::string &p : pages) {
    const char *at = p.data(), *end = p.data() + p.size();
    while (at < end) {
      const void *lt = std::memchr(at, '<', size_t(end - at));
      if (!lt) break;
      ++found;
      at = static_cast<const char *>(lt) + 1;
    }
  }
  return found;
}

// ---------------------------------------------------------------------------
// libxml2

#ifdef HF_HAVE_LIBXML2
struct XmlCounts {
  uint64_t characters = 0;
};

void XmlCharacters(void *user, const xmlChar *, int length) {
  static_cast<XmlCounts *>(user)->characters += uint64_t(length);
}
void XmlQuiet(void *, const char *, ...) {}
void XmlQuietStructured(void *, xmlErrorPtr) {}

constexpr int kXmlOptions = HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;

htmlSAXHandler XmlSax() {
  htmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.characters = &XmlCharacters;
  sax.ignorableWhitespace = &XmlCharacters;
  sax.cdataBlock = &XmlCharacters;
  sax.warning = &XmlQuiet;
  sax.error = &XmlQuiet;
  sax.fatalError = &XmlQuiet;
  return sax;
}

void XmlSetUp() {
  static const bool done = [] {
    xmlInitParser();
    xmlSetGenericErrorFunc(nullptr, &XmlQuiet);
    xmlSetStructuredErrorFunc(nullptr, &XmlQuietStructured);
    return true;
  }();
  (void)done;
}

// The push parser over each page, in chunks of `chunk` bytes (0: the page
// as one chunk).
uint64_t XmlSaxPages(const std::vector<std::string> &pages, size_t chunk) {
  XmlSetUp();
  htmlSAXHandler sax = XmlSax();
  XmlCounts counts;
  for (const std::string &p : pages) {
    htmlParserCtxtPtr ctxt = htmlCreatePushParserCtxt(&sax, &counts, nullptr, 0, nullptr, XML_CHAR_ENCODING_NONE);
    if (!ctxt) continue;
    htmlCtxtUseOptions(ctxt, kXmlOptions);
    if (chunk == 0) {
      htmlParseChunk(ctxt, p.data(), int(p.size()), 1);
    } else {
      for (size_t at = 0; at < p.size(); at += chunk) {
        htmlParseChunk(ctxt, p.data() + at, int(std::min(chunk, p.size() - at)), 0);
      }
      htmlParseChunk(ctxt, nullptr, 0, 1);
    }
    htmlFreeParserCtxt(ctxt);
  }
  return counts.characters;
}

// The tree of each page, built and freed.
uint64_t XmlTreePages(const std::vector<std::string> &pages) {
  XmlSetUp();
  uint64_t documents = 0;
  for (const std::string &p : pages) {
    htmlDocPtr doc = htmlReadMemory(p.data(), int(p.size()), nullptr, nullptr, kXmlOptions);
    if (!doc) continue;
    ++documents;
    xmlFreeDoc(doc);
  }
  return documents;
}
#endif

// ---------------------------------------------------------------------------
// gumbo

#ifdef HF_HAVE_GUMBO
// The bytes of text under `root`, walked without recursion (gumbo nests as
// deep as the page does).
uint64_t GumboText(const GumboNode *root) {
  uint64_t text = 0;
  std::vector<const GumboNode *> stack{root};
  while (!stack.empty()) {
    const GumboNode *node = stack.back();
    stack.pop_back();
    switch (node->type) {
      case GUMBO_NODE_DOCUMENT:
      case GUMBO_NODE_ELEMENT:
      case GUMBO_NODE_TEMPLATE: {
        const GumboVector &children =
            node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
        for (unsigned i = children.length; i-- > 0;) stack.push_back(static_cast<const GumboNode *>(children.data[i]));
        break;
      }
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_CDATA:
      case GUMBO_NODE_WHITESPACE:
        text += std::strlen(node->v.text.text);
        break;
      default:
        break;
    }
  }
  return text;
}

uint64_t GumboPages(const std::vector<std::string> &pages) {
  uint64_t text = 0;
  for (const std::string &p : pages) {
    GumboOutput *out = gumbo_parse_with_options(&kGumboDefaultOptions, p.data(), p.size());
    if (!out) continue;
    text += GumboText(out->document);
    gumbo_destroy_output(&kGumboDefaultOptions, out);
  }
  return text;
}
#endif

}  // namespace

std::string PagesFolder(const std::string &given) {
  if (!given.empty()) return given;
  if (const char *env = std::getenv("HF_CORPUS")) return env;
  std::error_code ec;
  if (fs::is_directory(HF_BENCH_CORPUS, ec)) return HF_BENCH_CORPUS;
  return HF_BENCH_DATA;
}

std::vector<std::string> LoadPages(const std::string &root) {
  std::error_code ec;
  std::vector<fs::path> files;
  if (fs::is_regular_file(root, ec)) files.push_back(root);
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file() && IsPageName(it->path())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> pages;
  for (const fs::path &p : files) pages.push_back(test::ReadFile(p).value_or(""));
  return pages;
}

bool MakeRows(std::vector<Row> *rows, std::string *err) {
  rows->clear();
  auto filter = std::make_shared<FilterRow>();
  if (!host::LoadFilterRoutines(&VwGetRtns, &filter->f, err)) return false;
  filter->proc = filter->f.allocProc();
  if (!filter->proc) {
    *err = "the filter could not allocate an instance";
    return false;
  }
  rows->push_back({"filter", "htmlfilter, counting host", "calls", [filter](const std::vector<std::string> &pages) {
                     host::CallCounts counts;
                     std::string why;
                     for (const std::string &p : pages) {
                       if (!host::CountDocument(filter->f, filter->proc, p, VW_FILETYPE_HTML, VW_HOST_READ_COUNT,
                                                &counts, &why)) {
                         std::fprintf(stderr, "the filter stopped advancing: %s\n", why.c_str());
                         std::abort();
                       }
                     }
                     return counts.calls;
                   }});
#ifdef HF_HAVE_LIBXML2
  rows->push_back({"libxml2-sax", "libxml2 HTML SAX, one chunk", "characters",
                   [](const std::vector<std::string> &pages) { return XmlSaxPages(pages, 0); }});
  rows->push_back({"libxml2-sax-4k", "libxml2 HTML SAX, 4 KiB chunks", "characters",
                   [](const std::vector<std::string> &pages) { return XmlSaxPages(pages, 4096); }});
  rows->push_back({"libxml2-tree", "libxml2 HTML to a tree", "documents", &XmlTreePages});
#endif
#ifdef HF_HAVE_GUMBO
  rows->push_back({"gumbo", "gumbo to a tree and a walk", "characters", &GumboPages});
#endif
  rows->push_back({"indirect-call", "one indirect call per byte", "calls", &IndirectCallPerByte});
  rows->push_back({"memchr", "memchr for \"<\"", "\"<\"", &MemchrLessThan});
  return true;
}

std::string PeersBuilt() {
  std::string built;
#ifdef HF_HAVE_LIBXML2
  built += std::string("libxml2 ") + LIBXML_DOTTED_VERSION;
#else
  built += "libxml2 not built (no libxml2-dev)";
#endif
#ifdef HF_HAVE_GUMBO
  built += ", gumbo";
#ifdef HF_GUMBO_VERSION
  built += std::string(" ") + HF_GUMBO_VERSION;
#endif
#else
  built += ", gumbo not built (no libgumbo-dev)";
#endif
  return built;
}

}  // namespace hf::bench
