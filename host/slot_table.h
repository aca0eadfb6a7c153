// The output slots the filter calls, each with its routine type and the name
// the host's routine for it has: one list, so that every set of output
// routines (recording, forwarding to a sink, counting) fills its table the
// same way. A routine set defines one function of each name below with the
// slot's signature, then puts HF_HOST_SLOTS(HF_HOST_FILL_SLOT) in the
// constructor of its table (an array `slot` indexed by slot number).
#pragma once
#include <stdint.h>

#include "htmlfilter.h"

namespace hf::host {

// The two user values that name a host object (its address, low half first),
// and the object they name: how every routine set finds its state.
inline void UserValuesOf(const void *object, uint32_t *user1, uint32_t *user2) {
  const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(object));
  *user1 = uint32_t(address);
  *user2 = uint32_t(address >> 32);
}
template <typename T>
T *NamedByUserValues(uint32_t user1, uint32_t user2) {
  const uintptr_t address = uintptr_t(user1) | (sizeof(uintptr_t) > 4 ? uintptr_t(uint64_t(user2) << 32) : 0);
  return reinterpret_cast<T *>(address);
}

}  // namespace hf::host

#define HF_HOST_SLOTS(X)                               \
  X(SO_EMITCHAR, SoEmitCharFn, EmitChar)               \
  X(SO_EMITCONTROL, SoEmitControlFn, EmitControl)      \
  X(SO_EMITSIZE, SoEmitSizeFn, EmitSize)               \
  X(SO_EMITBREAK, SoEmitBreakFn, EmitBreak)            \
  X(SO_SECTIONBEGIN, SoSectionBeginFn, SectionBegin)   \
  X(SO_FAIL, SoFailFn, Fail)                           \
  X(SO_FONTNUMBER, SoFontNumberFn, FontNumber)         \
  X(SO_FONTRECORD, SoFontRecordFn, FontRecord)         \
  X(SO_RULEFRAME, SoRuleFrameFn, RuleFrame)            \
  X(SO_FONTTABLEBEGIN, SoNoArgFn, FontTableBegin)      \
  X(SO_FONTTABLEENTRY, SoFontTableEntryFn, FontTableEntry) \
  X(SO_FONTTABLEEND, SoNoArgFn, FontTableEnd)          \
  X(SO_TABLEBEGIN, SoNoArgFn, TableBegin)              \
  X(SO_TABLEEND, SoNoArgFn, TableEnd)                  \
  X(SO_GRAPHIC, SoGraphicFn, Graphic)                  \
  X(SO_RULE, SoRuleFn, Rule)                           \
  X(SO_RANGEBEGIN, SoRangeBeginFn, RangeBegin)         \
  X(SO_RANGEEND, SoRangeEndFn, RangeEnd)               \
  X(SO_REGISTERTEXT, SoRegisterTextFn, RegisterText)   \
  X(SO_NOTEMARK, SoNoteMarkFn, NoteMark)               \
  X(SO_TABLEFORMAT, SoRecordFn, TableFormat)           \
  X(SO_ROWFORMAT, SoRecordFn, RowFormat)               \
  X(SO_TEXTCOLOR, SoTextColorFn, TextColor)            \
  X(SO_CHARSET, SoCharsetFn, Charset)                  \
  X(SO_NEWTARGET, SoNewTargetFn, NewTarget)            \
  X(SO_CELLFORMAT, SoRecordFn, CellFormat)             \
  X(SO_VALUE, SoValueFn, Value)

// The static_cast checks that the routine has the slot's signature.
#define HF_HOST_FILL_SLOT(number, type, name) \
  slot[number] = reinterpret_cast<VwRoutine>(static_cast<type>(&name));
