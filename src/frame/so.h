// Typed calls on the output routine table. Every output call of the filter
// goes through one of these helpers: each knows its slot's signature and
// appends the two user values, so no call site can get an argument count or
// type wrong. No slot is ever tested for being the empty routine.
#pragma once
#include "frame/proc.h"

namespace hf {

// Turns each output event into an indirect call through the table at p->so. A helper supplies the
// function type, the slot number and the slot's fixed arguments, and CallSlot does the cast and
// puts p->user1 and p->user2 last. Nothing is stored here, so order between calls is up to the
// callers. Most helpers discard the routine's result; the break, row and cell helpers hand it
// back.
template <typename Fn, typename... Args>
inline int32_t CallSlot(Proc *p, int slot, Args... args) {
  // Slot numbers count from 1, so slot 1 is so[0], and a slot of 0 would index before the table.
  // The compiler checks the arguments against Fn, but the cast hides whether Fn suits the slot: a
  // wrong pairing still compiles.
  return reinterpret_cast<Fn>(p->so[slot - 1])(args..., p->user1, p->user2);
}

inline void SoEmitChar(Proc *p, uint16_t ch) { CallSlot<SoEmitCharFn>(p, SO_EMITCHAR, uint32_t(ch)); }
inline void SoEmitControl(Proc *p, uint32_t code) { CallSlot<SoEmitControlFn>(p, SO_EMITCONTROL, code); }
inline void SoEmitSize(Proc *p, uint16_t size) { CallSlot<SoEmitSizeFn>(p, SO_EMITSIZE, uint32_t(size)); }
// Returns the host's answer as the 16-bit value it is defined as.
inline int16_t SoEmitBreak(Proc *p, uint32_t type, uint32_t value) {
  // Keeps the low 16 bits as a signed value: a result of 0x0001FFFF comes back as -1.
  return int16_t(CallSlot<SoEmitBreakFn>(p, SO_EMITBREAK, type, value));
}
inline void SoSectionBegin(Proc *p) { CallSlot<SoSectionBeginFn>(p, SO_SECTIONBEGIN, 0u, 0u, 0u); }
inline void SoFail(Proc *p, uint32_t code) { CallSlot<SoFailFn>(p, SO_FAIL, code); }
inline void SoFontNumber(Proc *p, uint32_t font) { CallSlot<SoFontNumberFn>(p, SO_FONTNUMBER, font); }
inline void SoFontRecord(Proc *p, const VwFontName *font) {
  CallSlot<SoFontRecordFn>(p, SO_FONTRECORD, 1u, font);
}
inline void SoRuleFrame(Proc *p, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  CallSlot<SoRuleFrameFn>(p, SO_RULEFRAME, a, b, c, d);
}
inline void SoFontTableBegin(Proc *p) { CallSlot<SoNoArgFn>(p, SO_FONTTABLEBEGIN); }
inline void SoFontTableEntry(Proc *p, uint32_t font, uint32_t family, const char *name) {
  CallSlot<SoFontTableEntryFn>(p, SO_FONTTABLEENTRY, font, family, name);
}
inline void SoFontTableEnd(Proc *p) { CallSlot<SoNoArgFn>(p, SO_FONTTABLEEND); }
inline void SoTableBegin(Proc *p) { CallSlot<SoNoArgFn>(p, SO_TABLEBEGIN); }
inline void SoTableEnd(Proc *p) { CallSlot<SoNoArgFn>(p, SO_TABLEEND); }
inline void SoGraphic(Proc *p, const void *graphic) { CallSlot<SoGraphicFn>(p, SO_GRAPHIC, graphic); }
inline void SoRule(Proc *p, const VwRuleRecord *rule, uint32_t colour, uint32_t shade, uint32_t width,
                   uint32_t thickness) {
  CallSlot<SoRuleFn>(p, SO_RULE, rule, colour, shade, width, thickness);
}
inline void SoRangeBegin(Proc *p, uint32_t code, uint32_t number, const void *record) {
  CallSlot<SoRangeBeginFn>(p, SO_RANGEBEGIN, code, number, record);
}
inline void SoRangeEnd(Proc *p, uint32_t code, uint32_t number) {
  CallSlot<SoRangeEndFn>(p, SO_RANGEEND, code, number);
}
inline void SoRegisterText(Proc *p, const uint16_t *text, uint32_t length, uint32_t *id) {
  // The constant goes between text and length, so the slot's argument order differs from the
  // helper's.
  CallSlot<SoRegisterTextFn>(p, SO_REGISTERTEXT, text, 0x30100u, length, id);
}
inline void SoNoteMark(Proc *p, uint32_t number) { CallSlot<SoNoteMarkFn>(p, SO_NOTEMARK, 1u, number); }
inline void SoTableFormat(Proc *p, const void *record) { CallSlot<SoRecordFn>(p, SO_TABLEFORMAT, record); }
inline uint32_t SoRowFormat(Proc *p, const void *row) {
  // The cast keeps the bits, so a routine result of -1 reaches the caller as 0xFFFFFFFF.
  return uint32_t(CallSlot<SoRecordFn>(p, SO_ROWFORMAT, row));
}
inline void SoTextColor(Proc *p, uint32_t kind, uint32_t colour) {
  CallSlot<SoTextColorFn>(p, SO_TEXTCOLOR, kind, colour);
}
// Takes the host's code, not the internal set number: AnnounceCharset converts first, so
// kCharsetBig5 arrives as 0x13B60000.
inline void SoCharset(Proc *p, uint32_t code) { CallSlot<SoCharsetFn>(p, SO_CHARSET, code); }
// The helper never writes *target itself; what it holds afterwards depends on the routine.
inline void SoNewTarget(Proc *p, uint32_t *target) { CallSlot<SoNewTargetFn>(p, SO_NEWTARGET, target); }
inline uint32_t SoCellFormat(Proc *p, const void *cell) {
  return uint32_t(CallSlot<SoRecordFn>(p, SO_CELLFORMAT, cell));
}
inline void SoValue(Proc *p, uint32_t code, uint32_t a, uint32_t b, uint32_t c) {
  CallSlot<SoValueFn>(p, SO_VALUE, code, a, b, c);
}

}  // namespace hf
