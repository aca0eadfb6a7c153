// Emission: what every layer above puts on the host besides formatting.
// Document characters, Unicode code points, literal strings and the
// paragraph break, with the last emitted character and the paragraph bits
// they keep; the three paragraph closing rules; texts registered with the
// host; the description of link and image targets with the caller's known
// targets; and the announcement of an image. The element stack, the
// formatting levels, lists and the tag handlers all use these; they call
// nothing above the lexer.
#pragma once
#include <stdint.h>

#include "frame/proc.h"
#include "frame/so.h"

namespace hf {

// --- Text ------------------------------------------------------------------

// A decoded document character of 0x100 or above: So slot 1, or as Unicode
// under the single-byte Windows code pages.
void EmitWideChar(uint16_t c, Proc *proc);
// A decoded document character (So slot 1, or as Unicode under the
// single-byte Windows code pages for characters of 0x100 and above).
inline void EmitChar(uint16_t c, Proc *proc) {
  if (c < 0x100) SoEmitChar(proc, c);
  else EmitWideChar(c, proc);
}
// A character given as a Unicode code point, bracketed by So slot 90 calls
// when the announced set is not Unicode. Marks the paragraph as holding text.
void EmitUnicodeChar(uint16_t c, Proc *proc);
// A tab (So slot 2 with 1) in text: it counts as text and as a space for
// the blanks that follow.
void EmitTab(Proc *proc);
// A literal 8-bit string; a line feed in it is a paragraph end.
void EmitString(const char *text, Proc *proc);

// --- Paragraphs ------------------------------------------------------------

// So slot 5 (1, 0); outside tables a host answer of 1 requests a stop and is
// returned.
int16_t ParagraphBreak(Proc *proc);
// The closing rules shared by the tag handlers and lists.
void EndParagraphIfText(Proc *proc);     // paragraph holds text: one break
void EndParagraphIfOpen(Proc *proc);     // holds text or is open: one break
void CloseParagraphWithGap(Proc *proc);  // text: two breaks; open: one

// --- Registered texts and targets --------------------------------------------

// Registers an 8-bit text with the host (So slot 51); the host's id, or -1
// for an empty text or when no temporary block can be had.
int32_t RegisterString(const char *text, Proc *proc);

// Kinds of target that DescribeTarget names.
enum TargetKind : uint32_t {
  kTargetAddress = 0x80,  // an address: a link's href, an image's source
  kTargetNamed = 0x200,   // a named place: an anchor name, an id
};

// So slot 96, then So slot 99 (0xC1, kind, string id, 0) and (0xC2, 0, 0, 0).
// Returns what the host wrote for the target.
uint32_t DescribeTarget(uint32_t kind, uint32_t stringId, Proc *proc);

// The entry of the caller's known-target list (direct parse only) one of
// whose strings contains `text`; the first in list order, or null without a
// list or a match. An empty text matches nothing.
bool FindKnownTarget(const char *text, const Proc *proc, VwKnownTarget *found);

// --- Images ------------------------------------------------------------------

// Border of an image without a border attribute (two pixels).
constexpr int32_t kDefaultImageBorder = 30;

// Announces an image whose source is still text (So slot 45): a source the
// caller's known-target list holds (a "cid:" prefix aside) takes that entry's
// target, any other is registered and described as an address. With an
// alternative-text id (-1 none), a border (a linked image with a non-zero
// border is framed in the link colour) and a size (0 = none). A blank after
// the image is kept.
void AnnounceGraphic(const char *source, int32_t altId, int32_t border, int32_t width, int32_t height,
                     Proc *proc);
// The same for a source registered already, with the host string id
// `stringId`: always described as an address.
void AnnounceGraphicById(int32_t stringId, int32_t altId, int32_t border, int32_t width, int32_t height,
                         Proc *proc);

}  // namespace hf
