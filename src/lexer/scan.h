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

enum ScanOutcome : uint8_t { kScanUnknown, kScanFails, kScanSucceeds };

// The scanner's configuration for a construct of `kind` whose "<" ends at
// stream position `pos`: `textLen` characters of tag text so far, of at most
// `limit`.
ScanShadow InitialScan(MarkupKind kind, uint16_t textLen, uint16_t limit, uint32_t pos, Proc *proc);

// Before the reader reads the construct: what the memory already tells.
// kScanFails means the construct runs to the end of the input.
ScanOutcome PredictScan(const ScanShadow &start, Proc *proc);

// After the reader met the end of the input inside the construct.
void LearnScanFailure(const ScanShadow &start, Proc *proc);

// The instance's memory of failed scans, emptied when the stream changed.
ScanMemo &ScanMemoOf(Proc *proc);

// Self-check of the fuzz build: the scanner alone must agree with the reader
// (and with every prediction) on whether the construct closed and where it
// ended (`end`, the stream position after it). Elsewhere it does nothing.
#ifdef HF_SCAN_SELF_CHECK
void CheckScanPrediction(const ScanShadow &start, bool closed, uint32_t end, Proc *proc);
#else
inline void CheckScanPrediction(const ScanShadow &, bool, uint32_t, Proc *) {}
#endif

}  // namespace hf
