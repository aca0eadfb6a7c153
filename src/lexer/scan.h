// The markup scanner: where a tag, comment or declaration ends, decided one
// character at a time in a small state, with a memory of the scans that
// failed (read to the end of the input without closing). The token reader
// asks it before reading a construct whether the construct is already known
// to run to the end, and tells it when one did, so that unterminated markup,
// which is read again as text, costs linear time.
#pragma once
#include <stdint.h>

#include "frame/proc.h"

namespace hf {

// What a "<" starts, decided by the reader from the characters after it.
enum MarkupKind : uint8_t {
  kMarkupText,  // the "<" starts nothing
  kMarkupStartTag,
  kMarkupEndTag,
  kMarkupPi,
  kMarkupLiteralBang,  // "<!--" in the literal modes: the token is "<!--" alone
  kMarkupComment,
  kMarkupDeclaration,
};

// The modes in which "<!--" is a token of its own and the comment's body is
// read as text.
constexpr uint32_t kLiteralCommentModes = kModeListing | kModeXmp | kModePlaintext | kModeTitle;

// Brackets of a declaration count up to this depth; deeper ones are taken as
// ordinary characters, so the scanner's state stays small. The declaration
// reader counts the same way.
constexpr uint8_t kMaxDeclarationDepth = 4;

inline uint8_t NextDeclarationDepth(uint8_t depth) { return depth < kMaxDeclarationDepth ? depth + 1 : depth; }

// The scanner's states (ScanShadow::sub). Each mirrors a point in one of the
// readers of token.cpp: ScanStep (scan.cpp) names which.
enum ScanSub : uint8_t {
  kSubTerm,            // the construct has ended (after its ">")
  kSubTagName,         // reading the tag name
  kSubEndSlash,        // the "/" of an end tag
  kSubAfterName,       // blanks after the tag name
  kSubAttr,            // where an attribute name may start
  kSubAttrName,        // inside an attribute name
  kSubAfterEmptyName,  // blanks after an empty attribute name
  kSubAfterAttrName,   // blanks after an attribute name
  kSubAfterEq,         // blanks after "="
  kSubValue,           // inside an unquoted value
  kSubQuoted,          // inside a quoted value
  kSubAfterValue,      // blanks after a value
  kSubUntilGt,         // everything up to the next ">"
  kSubBang1,           // the "!--" of a comment
  kSubBang2,
  kSubBang3,
  kSubComment,         // comment body, before its first "--"
  kSubCommentDash,     // a "-" of the comment body was read
  kSubDecl,            // declaration, outside quotes
  kSubDeclQuoted,      // declaration, inside quotes
  kSubNoClose,         // shadows only: no "]" follows, so no bracket closes
};

enum ScanOutcome : uint8_t { kScanUnknown, kScanFails, kScanSucceeds };

// The scanner's configuration for a construct of `kind` whose "<" ends at
// stream position `pos`: `textLen` characters of tag text so far, of at most
// `limit`.
inline ScanShadow InitialScan(MarkupKind kind, uint16_t textLen, uint16_t limit, uint32_t pos, Proc *proc) {
  ScanShadow st{};
  st.pos = pos;
  st.charset = proc->save.charset;
  st.utf16Order = proc->utf16Order;
  st.nameLen = textLen;
  st.limit = limit;
  switch (kind) {
    case kMarkupStartTag: st.sub = kSubTagName; break;
    case kMarkupEndTag: st.sub = kSubEndSlash; break;
    case kMarkupPi: st.sub = kSubUntilGt; break;
    case kMarkupComment: st.sub = kSubBang1; break;
    case kMarkupDeclaration: st.sub = kSubDecl; break;
    default: st.sub = kSubTerm; break;  // nothing to scan
  }
  return st;
}

// PredictScan where failed scans are remembered behind this point.
ScanOutcome PredictFromMemo(const ScanShadow &start, Proc *proc);

// Before the reader reads the construct: what the memory already tells.
// kScanFails means the construct runs to the end of the input. Without
// failed scans behind this point (the usual case, ScanMemoSilent), nothing,
// and the memory is left as it is.
inline bool ScanMemoSilent(uint32_t pos, const Proc *proc) {
  const ScanMemo &m = proc->scanMemo;
  return m.count == 0 || m.stream != proc->stream || pos < m.regionStart;
}
inline ScanOutcome PredictScan(const ScanShadow &start, Proc *proc) {
  if (ScanMemoSilent(start.pos, proc)) return kScanUnknown;
  return PredictFromMemo(start, proc);
}

// PredictScan for a construct of `kind` (InitialScan's arguments), with the
// scanner's configuration made only when failed scans lie behind this point.
inline ScanOutcome PredictScan(MarkupKind kind, uint16_t textLen, uint16_t limit, uint32_t pos, Proc *proc) {
  if (ScanMemoSilent(pos, proc)) return kScanUnknown;
  return PredictFromMemo(InitialScan(kind, textLen, limit, pos, proc), proc);
}

// After the reader met the end of the input inside the construct.
void LearnScanFailure(const ScanShadow &start, Proc *proc);

// The instance's memory of failed scans, emptied when the stream changed.
ScanMemo &ScanMemoOf(Proc *proc);

// Empties the memory, as a new one for `stream`: of the look-ahead's start
// bits only the words that can be set are cleared, not all 8 KB.
void ResetScanMemo(ScanMemo &m, const StreamRecord *stream);

// Self-check of the fuzz build: the scanner alone must agree with the reader
// (and with every prediction) on whether the construct closed and where it
// ended (`end`, the stream position after it). Elsewhere it does nothing.
#ifdef HF_SCAN_SELF_CHECK
void CheckScanPrediction(const ScanShadow &start, bool closed, uint32_t end, Proc *proc);
#else
inline void CheckScanPrediction(const ScanShadow &, bool, uint32_t, Proc *) {}
#endif

}  // namespace hf
