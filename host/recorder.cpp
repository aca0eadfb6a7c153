// The recording output routines of all 121 slots. Each slot has a routine of
// its own signature; the slots the filter never calls print SlotN. Routines
// get only the user values, so the recorder of the running trace is found
// through a thread-local pointer.
#include "recorder.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "slot_table.h"

namespace hf::host {
namespace {

// Turns each output call into trace text and an answer for the filter. A typed routine fetches the
// running recorder through Enter, opens its line with Start, adds its arguments and closes the
// line with End or EndWithValue; characters go to Printer::Char instead. Ids handed back come from
// the recorder's counters, so they depend on the order of calls. SetRecorder has to run on the
// same thread as the filter, since each thread has its own pointer. RecordingRoutine hands out the
// routines from one shared table.
thread_local Recorder *g_recorder = nullptr;

// Longest text printed from a pointer without a length (font-table names) and
// longest SoRegisterText text; a longer length is a fault printed as such.
constexpr size_t kMaxName = 4096;
// Counted in 16-bit units. A length of exactly 0x10000 is still printed; from 0x10001 on the text
// is not read.
constexpr uint32_t kMaxRegisteredLength = 0x10000;

// The recorder for one call, after the user-value check; null when none is set.
Recorder *Enter(uint32_t u1, uint32_t u2) {
  Recorder *r = g_recorder;
  if (!r) {
    std::fputs("host: output routine called outside a trace\n", stderr);
    return nullptr;
  }
  if (u1 != kUser1 || u2 != kUser2) {
    // The mismatch is noted on a line of its own and in badUser, but the call is still recorded
    // and answered, so the trace goes on.
    r->badUser = true;
    std::string *out = r->printer->Begin();
    out->append("! user values ");
    AppendInt(out, u1);
    out->push_back(' ');
    AppendInt(out, u2);
    r->printer->End();
  }
  return r;
}

// Starts the line NAME followed by the integer arguments.
template <typename... V>
std::string *Start(Recorder *r, const char *name, V... values) {
  // Begin closes an open character run first. The line is left unfinished for the caller to extend
  // and end; Start(r, "SoEmitBreak", 2, 0) leaves SoEmitBreak 0x2 0x0.
  std::string *out = r->printer->Begin();
  out->append(name);
  ((out->push_back(' '), AppendInt(out, uint32_t(values))), ...);
  return out;
}

// The whole body of a routine whose arguments are all integers and whose answer is always 0.
template <typename... V>
int32_t Plain(uint32_t u1, uint32_t u2, const char *name, V... values) {
  Recorder *r = Enter(u1, u2);
  if (!r) return 0;
  Start(r, name, values...);
  r->printer->End();
  return 0;
}

// The value printed here must be the one the filter receives, so callers compute it once and use
// it for both.
void EndWithValue(Recorder *r, std::string *out, uint32_t value) {
  out->append(" -> ");
  AppendInt(out, value);
  r->printer->End();
}

int32_t VW_CALL EmitChar(uint32_t ch, uint32_t u1, uint32_t u2) {
  Recorder *r = Enter(u1, u2);
  // This bypasses Start, whose Begin would end the open run and so defeat the merging.
  if (r) r->printer->Char(ch);
  return 0;
}

int32_t VW_CALL EmitControl(uint32_t code, uint32_t u1, uint32_t u2) {
  return Plain(u1, u2, "SoEmitControl", code);
}

int32_t VW_CALL EmitSize(uint32_t size, uint32_t u1, uint32_t u2) {
  return Plain(u1, u2, "SoEmitSize", size);
}

int32_t VW_CALL EmitBreak(uint32_t type, uint32_t value, uint32_t u1, uint32_t u2) {
  Recorder *r = Enter(u1, u2);
  if (!r) return 0;
  // A stop flag changes the answer only for its own break type. With stopRow set, type 0x13 prints
  // its two arguments and then -> 0x1, and the filter gets 1; the other types still get 0.
  const bool stop = (type == SO_BREAK_PARAGRAPH && r->stopPara) || (type == SO_BREAK_ROW && r->stopRow) ||
                    (type == SO_BREAK_ROWDESC && r->stopRowDesc);
  // A document break with a value other than 0 is printed but does not count as the end.
  if (type == SO_BREAK_DOCUMENT && value == 0) r->endSeen = true;
  std::string *out = Start(r, "SoEmitBreak", type, value);
  if (stop) EndWithValue(r, out, 1);
  else r->printer->End();
  return stop ? 1 : 0;
}

int32_t VW_CALL SectionBegin(uint32_t a, uint32_t b, uint32_t c, uint32_t u1, uint32_t u2) {
  return Plain(u1, u2, "SoSectionBegin", a, b, c);
}

int32_t VW_CALL Fail(uint32_t code, uint32_t u1, uint32_t u2) { return Plain(u1, u2, "SoFail", code); }

int32_t VW_CALL FontNumber(uint32_t font, uint32_t u1, uint32_t u2) {
  return Plain(u1, u2, "SoFontNumber", font);
}

int32_t VW_CALL FontRecord(uint32_t one, const VwFontName *font, uint32_t u1, uint32_t u2) {
  Recorder *r = Enter(u1, u2);
  if (!r) return 0;
  std::string *out = Start(r, "SoFontRecord", one);
  out->push_back(' ');
  // The sizeof bound ends the search at the end of the field when the name has no zero byte.
  if (font) AppendBytes(out, font->Name, strnlen(font->Name, sizeof font->Name));
  else out->append("null");
  r->printer->End();
  return 0;
}

int32_t VW_CALL RuleFrame(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t u1, uint32_t u2) {
  return Plain(u1, u2, "SoRuleFrame", a, b, c, d);
}

int32_t VW_CALL FontTableBegin(uint32_t u1, uint32_t u2) { return Plain(u1, u2, "SoFontTableBegin"); }
int32_t VW_CALL FontTableEnd(uint32_t u1, uint32_t u2) { return Plain(u1, u2, "SoFontTableEnd"); }
int32_t VW_CALL TableBegin(uint32_t u1, uint32_t u2) { return Plain(u1, u2, "SoTableBegin"); }
int32_t VW_CALL TableEnd(uint32_t u1, uint32_t u2) { return Plain(u1, u2, "SoTableEnd"); }

int32_t VW_CALL FontTableEntry(uint32_t font, uint32_t family, const char *name, uint32_t u1, uint32_t u2) {
  Recorder *r = Enter(u1, u2);
  if (!r) return 0;
  std::string *out = Start(r, "SoFontTableEntry", font, family);
  out->push_back(' ');
  // strnlen must not be given a null pointer, so null is passed on with length 0 and AppendBytes
  // prints it as null.
  AppendBytes(out, name, name ? strnlen(name, kMaxName) : 0);
  r->printer->End();
  return 0;
}

// A line NAME {FIELDS}, with ` -> VALUE` when the routine hands one back.
int32_t RecordLine(uint32_t u1, uint32_t u2, const char *name, const void *record, size_t fields,
                   uint32_t Counters::*counter) {
  Recorder *r = Enter(u1, u2);
  if (!r) return 0;
  std::string *out = Start(r, name);
  out->push_back(' ');
  AppendRecord(out, record, fields);
  if (!counter) {
    r->printer->End();
    return 0;
  }
  // The member pointer picks which counter to use, so rows and cells are numbered apart: the first
  // row gets 0x2001, the next 0x2002, whatever cells come between. A null record uses up an id as
  // well.
  const uint32_t id = (r->next.*counter)++;
  EndWithValue(r, out, id);
  return int32_t(id);
}

int32_t VW_CALL Graphic(const void *graphic, uint32_t u1, uint32_t u2) {
  return RecordLine(u1, u2, "SoGraphic", graphic, 40, nullptr);
}

int32_t VW_CALL TableFormat(const void *record, uint32_t u1, uint32_t u2) {
  return RecordLine(u1, u2, "SoTableFormat", record, 20, nullptr);
}

int32_t VW_CALL RowFormat(const void *record, uint32_t u1, uint32_t u2) {
  return RecordLine(u1, u2, "SoRowFormat", record, 8, &Counters::row);
}

int32_t VW_CALL CellFormat(const void *record, uint32_t u1, uint32_t u2) {
  return RecordLine(u1, u2, "SoCellFormat", record, 32, &Counters::cell);
}

int32_t VW_CALL Rule(const VwRuleRecord *rule, uint32_t colour, uint32_t shade, uint32_t width,
                     uint32_t thickness, uint32_t u1, uint32_t u2) {
  Recorder *r = Enter(u1, u2);
  if (!r) return 0;
  std::string *out = Start(r, "SoRule");
  out->push_back(' ');
  AppendRecord(out, rule, 8);
  for (uint32_t v : {colour, shade, width, thickness}) {
    out->push_back(' ');
    AppendInt(out, v);
  }
  r->printer->End();
  return 0;
}

// The record of SoRangeBegin has as many fields as its range code says; for a
// code without a record only a null pointer is expected, and anything else
// shows as {?} since its size is unknown.
int32_t VW_CALL RangeBegin(uint32_t code, uint32_t number, const void *record, uint32_t u1, uint32_t u2) {
  Recorder *r = Enter(u1, u2);
  if (!r) return 0;
  std::string *out = Start(r, "SoRangeBegin", code, number);
  out->push_back(' ');
  size_t fields = 0;
  switch (code) {
    case SO_RANGE_PROPERTY:
    case SO_RANGE_PROPERTYNAME: fields = 1; break;
    case SO_RANGE_LINK: fields = 3; break;
    case SO_RANGE_BOOKMARK: fields = 2; break;
    default: break;
  }
  // With a null pointer the field count does not matter, because AppendRecord prints null before
  // reading anything. A link record is read as 3 fields, 12 bytes.
  if (!record || fields) AppendRecord(out, record, fields);
  else out->append("{?}");
  r->printer->End();
  return 0;
}

int32_t VW_CALL RangeEnd(uint32_t code, uint32_t number, uint32_t u1, uint32_t u2) {
  return Plain(u1, u2, "SoRangeEnd", code, number);
}

int32_t VW_CALL RegisterText(const uint16_t *text, uint32_t flags, uint32_t length, uint32_t *id, uint32_t u1,
                             uint32_t u2) {
  Recorder *r = Enter(u1, u2);
  if (!r) return 0;
  std::string *out = Start(r, "SoRegisterText");
  out->push_back(' ');
  // Even when the text is skipped, the flags and length are printed and an id is given, so later
  // ids keep their sequence.
  if (length > kMaxRegisteredLength) out->append("(too long)");
  else AppendText16(out, text, length);
  out->push_back(' ');
  AppendInt(out, flags);
  out->push_back(' ');
  AppendInt(out, length);
  const uint32_t value = r->next.text++;
  // The id goes back through the pointer while the return value stays 0, unlike row and cell ids,
  // which are returned. Without a pointer the id is still used up.
  if (id) *id = value;
  EndWithValue(r, out, value);
  return 0;
}

int32_t VW_CALL NoteMark(uint32_t a, uint32_t number, uint32_t u1, uint32_t u2) {
  return Plain(u1, u2, "SoNoteMark", a, number);
}

int32_t VW_CALL TextColor(uint32_t kind, uint32_t colour, uint32_t u1, uint32_t u2) {
  return Plain(u1, u2, "SoTextColor", kind, colour);
}

int32_t VW_CALL Charset(uint32_t code, uint32_t u1, uint32_t u2) { return Plain(u1, u2, "SoCharset", code); }

int32_t VW_CALL NewTarget(uint32_t *target, uint32_t u1, uint32_t u2) {
  Recorder *r = Enter(u1, u2);
  if (!r) return 0;
  const uint32_t value = r->next.target++;
  if (target) *target = value;
  EndWithValue(r, Start(r, "SoNewTarget"), value);
  return 0;
}

int32_t VW_CALL Value(uint32_t code, uint32_t a, uint32_t b, uint32_t c, uint32_t u1, uint32_t u2) {
  return Plain(u1, u2, "SoValue", code, a, b, c);
}

// A slot the filter never calls: its arguments are unknown, so neither they
// nor the user values can be looked at.
template <int Slot>
int32_t VW_CALL OtherSlot() {
  Recorder *r = g_recorder;
  if (!r) return 0;
  std::string *out = r->printer->Begin();
  out->append("Slot");
  // The slot number is decimal, unlike the hex arguments of other lines: slot 12 prints Slot12.
  out->append(std::to_string(Slot));
  r->printer->End();
  return 0;
}

// Drops the signature so that routines of different types fit in one array; the table only stores
// the pointers.
template <typename Fn>
VwRoutine AsRoutine(Fn fn) {
  return reinterpret_cast<VwRoutine>(fn);
}

template <int... I>
constexpr auto MakeOthers(std::integer_sequence<int, I...>) {
  // The sequence counts from 0 but slots count from 1, so index 0 holds OtherSlot<1>.
  return std::array<VwRoutine, sizeof...(I)>{AsRoutine(&OtherSlot<I + 1>)...};
}

// Indexed directly by slot number, which leaves entry 0 null. The SlotN routines go in first so
// that the slot list after them can overwrite the slots that have a typed routine.
struct Table {
  VwRoutine slot[VW_SO_SLOT_COUNT + 1] = {};
  Table() {
    const auto others = MakeOthers(std::make_integer_sequence<int, VW_SO_SLOT_COUNT>());
    for (int i = 1; i <= VW_SO_SLOT_COUNT; ++i) slot[i] = others[i - 1];
    HF_HOST_SLOTS(HF_HOST_FILL_SLOT)
  }
};

}  // namespace

VwRoutine RecordingRoutine(int slot) {
  // Built on the first call; C++ makes that initialisation happen once even with several threads,
  // and the table is only read afterwards.
  static const Table table;
  if (slot < 1 || slot > VW_SO_SLOT_COUNT) return nullptr;
  return table.slot[slot];
}

// Affects the calling thread only. Returning the old pointer lets nested scopes put it back, and
// null removes the recorder.
Recorder *SetRecorder(Recorder *r) {
  Recorder *previous = g_recorder;
  g_recorder = r;
  return previous;
}

}  // namespace hf::host
