// The handler tables: for every tag id, the handler of its start tag and of
// its end tag, built at compile time. Tags without an entry do nothing in
// the dispatcher or the end-tag handler.
#include <array>

#include "frame/check.h"
#include "lexer/vocab.h"
#include "lists/lists.h"
#include "tags/handlers.h"

namespace hf {
namespace {

// Table entries are called with a token and the instance, but StartListItem takes only the
// instance, so this adapter drops the token to fit the StartHandler type.
void StartItemTag(TokenRecord *, Proc *proc) { StartListItem(proc); }

// The empty braces set each slot to null, and the lines below fill slots by tag id, so their order
// is free. A second assignment to the same id would silently replace the first.
constexpr StartTable MakeStartTable() {
  StartTable t{};
  t[kTagA] = StartAnchor;
  t[kTagAddress] = StartAddress;
  t[kTagApplet] = StartApplet;
  t[kTagArea] = StartArea;
  t[kTagBase] = StartBase;
  t[kTagBasefont] = StartBaseFont;
  t[kTagBlockquote] = StartBlockquote;
  t[kTagBody] = StartBody;
  t[kTagBr] = StartLineBreak;
  t[kTagCenter] = StartCenter;
  t[kTagComment] = StartComment;
  t[kTagDd] = StartDefinition;
  t[kTagDir] = StartList;
  t[kTagDiv] = StartDivision;
  t[kTagDl] = StartDefinitionList;
  t[kTagDt] = StartDefinitionTerm;
  t[kTagFig] = StartFigure;
  t[kTagFont] = StartFont;
  t[kTagFootnote] = StartFootnote;
  t[kTagForm] = StartForm;
  t[kTagFrame] = StartFrame;
  t[kTagFrameset] = StartFrameset;
  // One handler serves all six headings; the loop needs the ids from kTagH1 to kTagH6 to be
  // consecutive, as any id between them would get it too.
  for (uint8_t tag = kTagH1; tag <= kTagH6; ++tag) t[tag] = StartHeading;
  t[kTagHead] = StartHead;
  t[kTagHr] = StartRule;
  t[kTagHtml] = StartHtml;
  t[kTagHtmlplus] = StartHtml;
  t[kTagImage] = StartImage;
  t[kTagImg] = StartImg;
  t[kTagInc] = StartInclude;
  t[kTagInput] = StartInput;
  t[kTagL] = StartLine;
  t[kTagLh] = StartListHeader;
  t[kTagLi] = StartItemTag;
  t[kTagLink] = StartLink;
  t[kTagMap] = StartMap;
  t[kTagMenu] = StartList;
  t[kTagMeta] = StartMeta;
  t[kTagNoframes] = StartNoframes;
  t[kTagNote] = StartNote;
  t[kTagOl] = StartList;
  t[kTagOption] = StartOption;
  t[kTagP] = StartParagraph;
  t[kTagQ] = StartQuotation;
  t[kTagScript] = StartScript;
  t[kTagSelect] = StartSelect;
  t[kTagSpan] = StartSpan;
  t[kTagStyle] = StartStyleSheet;
  t[kTagTable] = StartTableTag;
  t[kTagTd] = StartTableCell;
  t[kTagTh] = StartTableCell;
  t[kTagTitle] = StartTitle;
  t[kTagTr] = StartTableRow;
  t[kTagCaption] = StartCaption;
  t[kTagUl] = StartList;
  return t;
}

// Not a mirror of the start table: br, font and li have a start entry only, while kTagText has an
// end entry only.
constexpr EndTable MakeEndTable() {
  EndTable t{};
  t[kTagA] = EndAnchor;
  t[kTagAddress] = EndBlock;
  t[kTagApplet] = EndApplet;
  t[kTagBlockquote] = EndBlockquote;
  t[kTagBody] = EndBody;
  t[kTagCenter] = EndCenter;
  t[kTagComment] = EndComment;
  t[kTagDir] = EndMenuOrDir;
  t[kTagDiv] = EndBlock;
  t[kTagDl] = EndDefinitionList;
  t[kTagForm] = EndFormOrOption;
  // Closes the hidden body region that StartFootnote leaves open; without this entry the text
  // after the footnote would stay inside it.
  t[kTagFootnote] = EndFootnote;
  t[kTagFrameset] = EndFrameset;
  for (uint8_t tag = kTagH1; tag <= kTagH6; ++tag) t[tag] = EndHeading;
  t[kTagHead] = EndHead;
  t[kTagHtml] = EndHtml;
  t[kTagHtmlplus] = EndHtml;
  t[kTagL] = EndLine;
  t[kTagMap] = EndMap;
  t[kTagMenu] = EndMenuOrDir;
  t[kTagNoframes] = EndNoframes;
  t[kTagNote] = EndNote;
  t[kTagOl] = EndOrderedList;
  t[kTagOption] = EndFormOrOption;
  t[kTagP] = EndParagraph;
  t[kTagQ] = EndQuotation;
  t[kTagScript] = EndScript;
  t[kTagSelect] = EndSelect;
  // StartSpan sends its colour without making a level, so this entry is what puts TextColor back
  // at the host.
  t[kTagSpan] = EndSpan;
  t[kTagStyle] = EndStyleSheet;
  t[kTagTable] = EndTableTag;
  t[kTagTd] = EndTableCell;
  t[kTagText] = EndText;
  t[kTagTh] = EndTableCell;
  t[kTagTitle] = EndTitle;
  t[kTagTr] = EndTableRow;
  t[kTagCaption] = EndCaption;
  t[kTagUl] = EndUnorderedList;
  return t;
}

// One entry per tag id of the vocabulary, and the last id is the last tag.
static_assert(MakeStartTable().size() == kTagCount && MakeEndTable().size() == kTagCount);
// Adding an id after kTagXmp, or changing kTagCount alone, stops the build here.
static_assert(kTagXmp == kTagCount - 1);

}  // namespace

// A constexpr object at namespace scope has internal linkage by default; the extern declaration in
// handlers.h, seen first, makes this one visible to other sources.
constexpr StartTable kStartHandlers = MakeStartTable();
constexpr EndTable kEndHandlers = MakeEndTable();

}  // namespace hf
