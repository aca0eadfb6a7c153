// The forwarding routines of CallSink. Every routine finds its sink through
// the user values, copies the records it is handed (a null pointer gives a
// zeroed record) and calls the sink's method.
#include "call_sink.h"

#include <cstring>
#include <utility>

#include "slot_table.h"

namespace hf::host {
namespace {

// Longest font name read from a pointer without a length, and longest
// registered text taken; anything longer is cut there.
constexpr size_t kMaxName = 4096;
// Counted in 16-bit units, not bytes, so a sink is never told of more than 131,072 bytes of text.
constexpr uint32_t kMaxTextLength = 0x10000;

// Counts the call as well as finding the sink, so a routine must come through here exactly once
// per call. The result is null when the user values name no sink, which is why each routine tests
// it before use.
CallSink *Sink(uint32_t u1, uint32_t u2) {
  CallSink *sink = NamedByUserValues<CallSink>(u1, u2);
  if (sink) ++sink->calls;
  return sink;
}

// The size comes from the destination array, not from the caller: an array of 3 fields reads 12
// bytes. `from` must have that many readable bytes, but as memcpy does the reading it need not be
// aligned.
template <size_t N>
void Copy(uint32_t (&to)[N], const void *from) {
  if (from) std::memcpy(to, from, sizeof to);
  else std::memset(to, 0, sizeof to);
}

// A name with no terminator within `limit` gives `limit` itself. Null is tested first because
// strnlen may not be handed one.
size_t NameLength(const char *name, size_t limit) { return name ? strnlen(name, limit) : 0; }

int32_t VW_CALL EmitChar(uint32_t ch, uint32_t u1, uint32_t u2) {
  // Only the low 16 bits are passed on: 0x12345 reaches the sink as 0x2345.
  if (CallSink *s = Sink(u1, u2)) s->Char(ch & 0xFFFF);
  return 0;
}
int32_t VW_CALL EmitControl(uint32_t code, uint32_t u1, uint32_t u2) {
  if (CallSink *s = Sink(u1, u2)) s->Control(code);
  return 0;
}
int32_t VW_CALL EmitSize(uint32_t size, uint32_t u1, uint32_t u2) {
  if (CallSink *s = Sink(u1, u2)) s->Size(size);
  return 0;
}
int32_t VW_CALL EmitBreak(uint32_t type, uint32_t value, uint32_t u1, uint32_t u2) {
  CallSink *s = Sink(u1, u2);
  if (!s) return 0;
  const int32_t r = s->Break(type, value);
  // Set only after Break has returned, so the sink still has to exist then, and this call's own
  // flag is not yet visible inside Break. A document break with a nonzero value does not count as
  // the end.
  if (type == SO_BREAK_DOCUMENT && value == 0) s->documentEnded = true;
  return r;
}
int32_t VW_CALL SectionBegin(uint32_t, uint32_t, uint32_t, uint32_t u1, uint32_t u2) {
  if (CallSink *s = Sink(u1, u2)) s->SectionBegin();
  return 0;
}
int32_t VW_CALL Fail(uint32_t code, uint32_t u1, uint32_t u2) {
  if (CallSink *s = Sink(u1, u2)) s->Fail(code);
  return 0;
}
int32_t VW_CALL FontNumber(uint32_t font, uint32_t u1, uint32_t u2) {
  if (CallSink *s = Sink(u1, u2)) s->FontNumber(font);
  return 0;
}
int32_t VW_CALL FontRecord(uint32_t, const VwFontName *font, uint32_t u1, uint32_t u2) {
  if (CallSink *s = Sink(u1, u2)) {
    // The name's array bounds the search, so a name that fills it without a terminator is passed
    // with the array's full size. The sink must go by the length, not look for a zero.
    s->FontRecord(font ? font->Name : nullptr, font ? strnlen(font->Name, sizeof font->Name) : 0);
  }
  return 0;
}
int32_t VW_CALL RuleFrame(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t u1, uint32_t u2) {
  if (CallSink *s = Sink(u1, u2)) s->RuleFrame(a, b, c, d);
  return 0;
}
int32_t VW_CALL FontTableBegin(uint32_t u1, uint32_t u2) {
  if (CallSink *s = Sink(u1, u2)) s->FontTableBegin();
  return 0;
}
int32_t VW_CALL FontTableEntry(uint32_t font, uint32_t family, const char *name, uint32_t u1, uint32_t u2) {
  if (CallSink *s = Sink(u1, u2)) s->FontTableEntry(font, family, name, NameLength(name, kMaxName));
  return 0;
}
int32_t VW_CALL FontTableEnd(uint32_t u1, uint32_t u2) {
  if (CallSink *s = Sink(u1, u2)) s->FontTableEnd();
  return 0;
}
int32_t VW_CALL TableBegin(uint32_t u1, uint32_t u2) {
  if (CallSink *s = Sink(u1, u2)) s->TableBegin();
  return 0;
}
int32_t VW_CALL TableEnd(uint32_t u1, uint32_t u2) {
  if (CallSink *s = Sink(u1, u2)) s->TableEnd();
  return 0;
}
// The record is not read; the sink learns only that the call came.
int32_t VW_CALL TableFormat(const void *, uint32_t u1, uint32_t u2) {
  if (CallSink *s = Sink(u1, u2)) s->TableFormat();
  return 0;
}
int32_t VW_CALL Graphic(const void *record, uint32_t u1, uint32_t u2) {
  if (CallSink *s = Sink(u1, u2)) {
    uint32_t copy[kGraphicFields];
    Copy(copy, record);
    s->Graphic(copy);
  }
  return 0;
}
int32_t VW_CALL Rule(const VwRuleRecord *rule, uint32_t colour, uint32_t shade, uint32_t width,
                     uint32_t thickness, uint32_t u1, uint32_t u2) {
  if (CallSink *s = Sink(u1, u2)) {
    VwRuleRecord copy;
    if (rule) std::memcpy(&copy, rule, sizeof copy);
    else std::memset(&copy, 0, sizeof copy);
    s->Rule(copy, colour, shade, width, thickness);
  }
  return 0;
}
int32_t VW_CALL RangeBegin(uint32_t code, uint32_t number, const void *record, uint32_t u1, uint32_t u2) {
  CallSink *s = Sink(u1, u2);
  if (!s) return 0;
  // Stays 0 for codes whose record is not understood here, so their pointer is never read.
  size_t fields = 0;
  if (code == SO_RANGE_LINK || code == SO_RANGE_BOOKMARK) fields = kLinkFields;
  else if (code == SO_RANGE_PROPERTY || code == SO_RANGE_PROPERTYNAME) fields = 1;
  uint32_t copy[kLinkFields] = {};
  // A bookmark's record leaves its third field unset: only two are read.
  if (record && fields) std::memcpy(copy, record, (code == SO_RANGE_BOOKMARK ? 2 : fields) * 4);
  // Null tells the sink that no record was read, unlike the other record calls, where a missing
  // record arrives as zeros.
  s->RangeBegin(code, number, record && fields ? copy : nullptr);
  return 0;
}
int32_t VW_CALL RangeEnd(uint32_t code, uint32_t number, uint32_t u1, uint32_t u2) {
  if (CallSink *s = Sink(u1, u2)) s->RangeEnd(code, number);
  return 0;
}
int32_t VW_CALL RegisterText(const uint16_t *text, uint32_t, uint32_t length, uint32_t *id, uint32_t u1,
                             uint32_t u2) {
  CallSink *s = Sink(u1, u2);
  if (!s) return 0;
  // Comes before the sink is called, so a null text always goes with length 0, whatever length the
  // caller gave.
  if (!text) length = 0;
  if (length > kMaxTextLength) length = kMaxTextLength;
  const uint32_t value = s->RegisterText(text, length);
  if (id) *id = value;
  return 0;
}
int32_t VW_CALL NoteMark(uint32_t a, uint32_t number, uint32_t u1, uint32_t u2) {
  if (CallSink *s = Sink(u1, u2)) s->NoteMark(a, number);
  return 0;
}
int32_t VW_CALL RowFormat(const void *record, uint32_t u1, uint32_t u2) {
  CallSink *s = Sink(u1, u2);
  if (!s) return 0;
  uint32_t copy[kRowFields];
  Copy(copy, record);
  // The sink's number travels back as the return value, whereas RegisterText and NewTarget hand
  // theirs back through a pointer.
  return int32_t(s->RowFormat(copy));
}
int32_t VW_CALL CellFormat(const void *record, uint32_t u1, uint32_t u2) {
  CallSink *s = Sink(u1, u2);
  if (!s) return 0;
  uint32_t copy[kCellFields];
  Copy(copy, record);
  return int32_t(s->CellFormat(copy));
}
int32_t VW_CALL TextColor(uint32_t kind, uint32_t colour, uint32_t u1, uint32_t u2) {
  if (CallSink *s = Sink(u1, u2)) s->TextColor(kind, colour);
  return 0;
}
int32_t VW_CALL Charset(uint32_t code, uint32_t u1, uint32_t u2) {
  if (CallSink *s = Sink(u1, u2)) s->Charset(code);
  return 0;
}
int32_t VW_CALL NewTarget(uint32_t *target, uint32_t u1, uint32_t u2) {
  CallSink *s = Sink(u1, u2);
  // Without a sink the caller's target is still written, as 0.
  const uint32_t value = s ? s->NewTarget() : 0;
  if (target) *target = value;
  return 0;
}
int32_t VW_CALL Value(uint32_t code, uint32_t a, uint32_t b, uint32_t c, uint32_t u1, uint32_t u2) {
  if (CallSink *s = Sink(u1, u2)) s->Value(code, a, b, c);
  return 0;
}

// Does not look for a sink, so calls to slots left with this routine are missing from the sink's
// count.
int32_t VW_CALL Ignored() { return 0; }

// The cast drops the parameter list, so nothing checks that a routine suits its slot; the caller
// must call it with the routine's real signature.
template <typename Fn>
VwRoutine AsRoutine(Fn fn) {
  return reinterpret_cast<VwRoutine>(fn);
}

// One entry larger than the slot count so that slot numbers, which start at 1, index it directly;
// entry 0 stays null.
struct Table {
  VwRoutine slot[VW_SO_SLOT_COUNT + 1] = {};
  Table() {
    // Must run before the list below, as it would otherwise overwrite the routines the list puts
    // in.
    for (int i = 1; i <= VW_SO_SLOT_COUNT; ++i) slot[i] = AsRoutine(&Ignored);
    HF_HOST_SLOTS(HF_HOST_FILL_SLOT)
  }
};

}  // namespace

VwRoutine SinkRoutine(int slot) {
  // Built once, on the first call, and shared by every sink: the routines hold no sink of their
  // own but find it on each call.
  static const Table table;
  if (slot < 1 || slot > VW_SO_SLOT_COUNT) return nullptr;
  return table.slot[slot];
}

// The counterpart of Sink: both values must be passed back unchanged and in this order with each
// call, and the sink must outlive the last of them.
void SinkUserValues(CallSink *sink, uint32_t *user1, uint32_t *user2) { UserValuesOf(sink, user1, user2); }

}  // namespace hf::host
