// The counting routines, one per output slot, each finding its counts through
// the user values; and the host's calling order over a document in memory.
#include "count_host.h"

#include "host_stream.h"
#include "slot_table.h"

namespace hf::host {
namespace {

// Counts one call of slot S; the counts may be missing when a host forgot
// its user values, and then nothing is counted.
template <int S>
inline CallCounts *Count(uint32_t u1, uint32_t u2) {
  // Returns the counts as well as counting, so that the routines that hand out ids can go on with
  // the same object, or see that there is none.
  CallCounts *c = NamedByUserValues<CallCounts>(u1, u2);
  if (c) {
    ++c->slot[S];
    // CountDocument gives DriveReading a pointer to this total, so it has to rise with each
    // counted call.
    ++c->calls;
  }
  return c;
}

// The routines, named as in slot_table.h: the ones that hand nothing back
// only count.
int32_t VW_CALL EmitChar(uint32_t, uint32_t u1, uint32_t u2) {
  // The parameters must match the slot's signature, unused ones included, because the user values
  // come last and are found by position.
  Count<SO_EMITCHAR>(u1, u2);
  return 0;
}
int32_t VW_CALL EmitControl(uint32_t, uint32_t u1, uint32_t u2) {
  Count<SO_EMITCONTROL>(u1, u2);
  return 0;
}
int32_t VW_CALL EmitSize(uint32_t, uint32_t u1, uint32_t u2) {
  Count<SO_EMITSIZE>(u1, u2);
  return 0;
}
int32_t VW_CALL Fail(uint32_t, uint32_t u1, uint32_t u2) {
  Count<SO_FAIL>(u1, u2);
  return 0;
}
int32_t VW_CALL FontNumber(uint32_t, uint32_t u1, uint32_t u2) {
  Count<SO_FONTNUMBER>(u1, u2);
  return 0;
}
int32_t VW_CALL Charset(uint32_t, uint32_t u1, uint32_t u2) {
  Count<SO_CHARSET>(u1, u2);
  return 0;
}
int32_t VW_CALL FontTableBegin(uint32_t u1, uint32_t u2) {
  Count<SO_FONTTABLEBEGIN>(u1, u2);
  return 0;
}
int32_t VW_CALL FontTableEnd(uint32_t u1, uint32_t u2) {
  Count<SO_FONTTABLEEND>(u1, u2);
  return 0;
}
int32_t VW_CALL TableBegin(uint32_t u1, uint32_t u2) {
  Count<SO_TABLEBEGIN>(u1, u2);
  return 0;
}
int32_t VW_CALL TableEnd(uint32_t u1, uint32_t u2) {
  Count<SO_TABLEEND>(u1, u2);
  return 0;
}
int32_t VW_CALL Graphic(const void *, uint32_t u1, uint32_t u2) {
  Count<SO_GRAPHIC>(u1, u2);
  return 0;
}
int32_t VW_CALL TableFormat(const void *, uint32_t u1, uint32_t u2) {
  Count<SO_TABLEFORMAT>(u1, u2);
  return 0;
}
int32_t VW_CALL RangeEnd(uint32_t, uint32_t, uint32_t u1, uint32_t u2) {
  Count<SO_RANGEEND>(u1, u2);
  return 0;
}
int32_t VW_CALL NoteMark(uint32_t, uint32_t, uint32_t u1, uint32_t u2) {
  Count<SO_NOTEMARK>(u1, u2);
  return 0;
}
int32_t VW_CALL TextColor(uint32_t, uint32_t, uint32_t u1, uint32_t u2) {
  Count<SO_TEXTCOLOR>(u1, u2);
  return 0;
}

// Returns 0 for every break, so this host never asks for a read call to end early.
int32_t VW_CALL EmitBreak(uint32_t type, uint32_t value, uint32_t u1, uint32_t u2) {
  CallCounts *c = Count<SO_EMITBREAK>(u1, u2);
  // Only a document break with value 0 sets the flag; other breaks are just counted. DriveReading
  // sees it through the pointer set up in CountDocument.
  if (c && type == SO_BREAK_DOCUMENT && value == 0) c->documentEnded = true;
  return 0;
}
int32_t VW_CALL SectionBegin(uint32_t, uint32_t, uint32_t, uint32_t u1, uint32_t u2) {
  Count<SO_SECTIONBEGIN>(u1, u2);
  return 0;
}
int32_t VW_CALL FontRecord(uint32_t, const VwFontName *, uint32_t u1, uint32_t u2) {
  Count<SO_FONTRECORD>(u1, u2);
  return 0;
}
int32_t VW_CALL RuleFrame(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t u1, uint32_t u2) {
  Count<SO_RULEFRAME>(u1, u2);
  return 0;
}
int32_t VW_CALL FontTableEntry(uint32_t, uint32_t, const char *, uint32_t u1, uint32_t u2) {
  Count<SO_FONTTABLEENTRY>(u1, u2);
  return 0;
}
int32_t VW_CALL Rule(const VwRuleRecord *, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t u1, uint32_t u2) {
  Count<SO_RULE>(u1, u2);
  return 0;
}
int32_t VW_CALL RangeBegin(uint32_t, uint32_t, const void *, uint32_t u1, uint32_t u2) {
  Count<SO_RANGEBEGIN>(u1, u2);
  return 0;
}
int32_t VW_CALL RegisterText(const uint16_t *, uint32_t, uint32_t, uint32_t *id, uint32_t u1, uint32_t u2) {
  CallCounts *c = Count<SO_REGISTERTEXT>(u1, u2);
  // Ids are consecutive, the old counter value being handed out before it is raised. Without
  // counts the id is still written, as 0, so the filter does not read an unset value.
  if (id) *id = c ? c->nextText++ : 0;
  return 0;
}
int32_t VW_CALL RowFormat(const void *, uint32_t u1, uint32_t u2) {
  CallCounts *c = Count<SO_ROWFORMAT>(u1, u2);
  // Here the id is the return value itself, unlike text ids and targets, which go out through a
  // pointer. Rows and cells have separate counters.
  return c ? int32_t(c->nextRow++) : 0;
}
int32_t VW_CALL CellFormat(const void *, uint32_t u1, uint32_t u2) {
  CallCounts *c = Count<SO_CELLFORMAT>(u1, u2);
  return c ? int32_t(c->nextCell++) : 0;
}
int32_t VW_CALL NewTarget(uint32_t *target, uint32_t u1, uint32_t u2) {
  CallCounts *c = Count<SO_NEWTARGET>(u1, u2);
  // The new target is stored through the pointer; the routine's own result stays 0.
  if (target) *target = c ? c->nextTarget++ : 0;
  return 0;
}
int32_t VW_CALL Value(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t u1, uint32_t u2) {
  Count<SO_VALUE>(u1, u2);
  return 0;
}
int32_t VW_CALL Ignored() { return 0; }

// Every slot the filter calls has its counting routine; the others get one
// that does nothing, so that a call on a slot the filter never uses cannot
// fault.
struct Table {
  // Indexed by slot number directly, hence one entry more than there are slots; entry 0 stays
  // null.
  VwRoutine slot[VW_SO_SLOT_COUNT + 1] = {};
  Table() {
    // The default goes in first and the slots the filter calls are then overwritten; the other
    // order would wipe out the counting routines.
    for (int i = 1; i <= VW_SO_SLOT_COUNT; ++i) slot[i] = reinterpret_cast<VwRoutine>(&Ignored);
    HF_HOST_SLOTS(HF_HOST_FILL_SLOT)
  }
};

}  // namespace

VwRoutine CountingRoutine(int slot) {
  // Built on the first call, which C++ makes safe across threads, and only read afterwards.
  static const Table table;
  if (slot < 1 || slot > VW_SO_SLOT_COUNT) return nullptr;
  return table.slot[slot];
}

// The values carry the object's address, so counts must outlive any use of them.
void CountUserValues(CallCounts *counts, uint32_t *user1, uint32_t *user2) { UserValuesOf(counts, user1, user2); }

bool CountDocument(const FilterRoutines &f, Proc *proc, const std::string &bytes, uint16_t fileType,
                   uint32_t chunk, CallCounts *counts, std::string *err) {
  MemoryStream host;
  InitMemoryStream(&host, bytes, chunk);
  // The user values start as 0 and are filled in on the next line; the two pointers let the
  // reading loop watch the counts change.
  ReadingHost reading{&CountingRoutine, 0, 0, &counts->documentEnded, &counts->calls};
  CountUserValues(counts, &reading.user1, &reading.user2);
  // Only this flag is cleared. Counts and ids carry on, so one CallCounts can total several
  // documents, but a flag left from the previous one would look like an end already reached.
  counts->documentEnded = false;
  return DriveReading(f, proc, &host.routines, uint32_t(bytes.size()), fileType, reading, err);
}

}  // namespace hf::host
