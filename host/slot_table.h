// The output slots the filter calls, each with its routine type and the name
// the host's routine for it has: one list, so that every set of output
// routines (recording, forwarding to a sink, counting) fills its table the
// same way. A routine set defines one function of each name below with the
// slot's signature, then puts HF_HOST_SLOTS(HF_HOST_FILL_SLOT) in the
// constructor of its table (an array `slot` indexed by slot number).
#pragma once

#include "htmlfilter.h"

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
