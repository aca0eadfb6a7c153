// Inside the tag semantics: the handler tables through which the dispatcher
// and the end-tag handler reach a tag's handler, the handlers of the tags
// in this folder (each end beside its start, in the file named), and the
// small helpers they share. Lists keep their own handlers (lists/lists.h).
// Every handler takes the tag's token and the instance, like the table
// entries; a null entry means the tag does nothing there.
#pragma once
#include <stdint.h>

#include <array>

#include "frame/check.h"
#include "frame/proc.h"
#include "lexer/vocab.h"

namespace hf {

// --- Handler tables (handlers.cpp) -------------------------------------------

using StartHandler = void (*)(TokenRecord *, Proc *);
using EndHandler = void (*)(TokenRecord *, Proc *);

using StartTable = std::array<StartHandler, kTagCount>;
using EndTable = std::array<EndHandler, kTagCount>;
// Built at compile time (handlers.cpp); read through the two below.
extern const StartTable kStartHandlers;
extern const EndTable kEndHandlers;

// The start-tag handler of a tag id; null for tags without one. The
// dispatcher and the end-tag handler pass only ids of the vocabulary.
inline StartHandler StartHandlerFor(uint8_t tag) { return HF_ALWAYS(tag < kTagCount) ? kStartHandlers[tag] : nullptr; }
// The end-tag handler of a tag id; null for tags without one.
inline EndHandler EndHandlerFor(uint8_t tag) { return HF_ALWAYS(tag < kTagCount) ? kEndHandlers[tag] : nullptr; }

// --- Helpers (dispatch.cpp, helpers.cpp) -------------------------------------

// The generic path of the character formatting tags, for handlers that end
// in it: the style number from the tag table when the token has none yet,
// then MakeTagLevel.
void ApplyGenericPath(TokenRecord *token, Proc *proc);
// A copy of the live style row `style` with `align` in its alignment field,
// made into the token's formatting level.
void MakeAlignedLevel(TokenRecord *token, uint8_t style, uint8_t align, Proc *proc);
// Whether a span colour is in force at the host. Kept in the save record so
// that a reading resumed at a saved point restores it.
bool SpanColourActive(Proc *proc);
void SetSpanColourActive(bool active, Proc *proc);
// With a `src` value: registers it and shows the image before a heading's or
// note's text; false when the tag has no `src`.
bool ShowSourceImage(Proc *proc);

// --- Blocks, headings, definition lists, forms (blocks.cpp) ------------------
void StartParagraph(TokenRecord *token, Proc *proc);
void EndParagraph(TokenRecord *token, Proc *proc);
void StartLineBreak(TokenRecord *token, Proc *proc);
void StartHeading(TokenRecord *token, Proc *proc);
void EndHeading(TokenRecord *token, Proc *proc);
void StartDivision(TokenRecord *token, Proc *proc);
void StartCenter(TokenRecord *token, Proc *proc);
void EndCenter(TokenRecord *token, Proc *proc);
void StartAddress(TokenRecord *token, Proc *proc);
void EndBlock(TokenRecord *token, Proc *proc);  // address, div
void StartBlockquote(TokenRecord *token, Proc *proc);
void EndBlockquote(TokenRecord *token, Proc *proc);
void StartLine(TokenRecord *token, Proc *proc);
void EndLine(TokenRecord *token, Proc *proc);
void StartRule(TokenRecord *token, Proc *proc);
void StartNote(TokenRecord *token, Proc *proc);
void EndNote(TokenRecord *token, Proc *proc);
void StartDefinitionList(TokenRecord *token, Proc *proc);
void EndDefinitionList(TokenRecord *token, Proc *proc);
void StartDefinitionTerm(TokenRecord *token, Proc *proc);
void StartDefinition(TokenRecord *token, Proc *proc);
void StartListHeader(TokenRecord *token, Proc *proc);
void StartSelect(TokenRecord *token, Proc *proc);
void EndSelect(TokenRecord *token, Proc *proc);
void StartForm(TokenRecord *token, Proc *proc);
void StartOption(TokenRecord *token, Proc *proc);
void EndFormOrOption(TokenRecord *token, Proc *proc);
void StartInput(TokenRecord *token, Proc *proc);

// --- Characters, fonts, colours (format.cpp) ---------------------------------
void StartBaseFont(TokenRecord *token, Proc *proc);
void StartFont(TokenRecord *token, Proc *proc);
void StartSpan(TokenRecord *token, Proc *proc);
void EndSpan(TokenRecord *token, Proc *proc);
void StartQuotation(TokenRecord *token, Proc *proc);
void EndQuotation(TokenRecord *token, Proc *proc);
void StartBody(TokenRecord *token, Proc *proc);
void EndBody(TokenRecord *token, Proc *proc);

// --- Links, bookmarks, link paragraphs (links.cpp) ---------------------------
void StartAnchor(TokenRecord *token, Proc *proc);
void EndAnchor(TokenRecord *token, Proc *proc);
void StartMap(TokenRecord *token, Proc *proc);
void EndMap(TokenRecord *token, Proc *proc);
void StartArea(TokenRecord *token, Proc *proc);
void StartInclude(TokenRecord *token, Proc *proc);
void StartFrame(TokenRecord *token, Proc *proc);

// --- Images and embedded objects (images.cpp) --------------------------------
void StartImg(TokenRecord *token, Proc *proc);
void StartImage(TokenRecord *token, Proc *proc);
void StartFigure(TokenRecord *token, Proc *proc);
void StartApplet(TokenRecord *token, Proc *proc);
void EndApplet(TokenRecord *token, Proc *proc);

// --- Head, document properties, script, style, comment (head.cpp) -----------
void StartHtml(TokenRecord *token, Proc *proc);  // html, htmlplus
void EndHtml(TokenRecord *token, Proc *proc);
void StartHead(TokenRecord *token, Proc *proc);
void EndHead(TokenRecord *token, Proc *proc);
void StartMeta(TokenRecord *token, Proc *proc);
void StartBase(TokenRecord *token, Proc *proc);
void StartLink(TokenRecord *token, Proc *proc);
void StartScript(TokenRecord *token, Proc *proc);
void EndScript(TokenRecord *token, Proc *proc);
void StartStyleSheet(TokenRecord *token, Proc *proc);
void EndStyleSheet(TokenRecord *token, Proc *proc);
void StartTitle(TokenRecord *token, Proc *proc);
// Closes an open title's property range (title end tag, body).
void CloseTitle(Proc *proc);
void EndTitle(TokenRecord *token, Proc *proc);
void StartComment(TokenRecord *token, Proc *proc);
void EndComment(TokenRecord *token, Proc *proc);

// --- Framesets and footnotes (frames.cpp) -------------------------------------
void StartFrameset(TokenRecord *token, Proc *proc);
void EndFrameset(TokenRecord *token, Proc *proc);
void StartNoframes(TokenRecord *token, Proc *proc);
void EndNoframes(TokenRecord *token, Proc *proc);
void StartFootnote(TokenRecord *token, Proc *proc);
void EndFootnote(TokenRecord *token, Proc *proc);

// --- Tables, rows, cells and captions (tables.cpp) ---------------------------
void StartTableTag(TokenRecord *token, Proc *proc);
void EndTableTag(TokenRecord *token, Proc *proc);
void StartTableRow(TokenRecord *token, Proc *proc);
void EndTableRow(TokenRecord *token, Proc *proc);
void StartTableCell(TokenRecord *token, Proc *proc);  // td, th
void EndTableCell(TokenRecord *token, Proc *proc);
void StartCaption(TokenRecord *token, Proc *proc);
void EndCaption(TokenRecord *token, Proc *proc);
void EndText(TokenRecord *token, Proc *proc);

}  // namespace hf
