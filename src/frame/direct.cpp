// The direct parse interface: another component of the host runs the parser
// on an HTML stream within its own output context. The caller keeps the
// reading state in a parse record of its own; every call switches to the
// instance that the host's filter-access library gives for that record,
// installs the record's output routines, loads the record's save record,
// works, and writes the state back, so that several records can be read
// alternately. These routines run section start and the read loop, so they
// sit with the exported entry points at the top of the layers.
#include <cstring>

#include "frame/proc.h"
#include "input/stream.h"
#include "reader/reader.h"

namespace hf {
namespace {

constexpr uint32_t kUnreachable = 0xFFFFFFFFu;

VwRoutine EmptyRoutinePointer() { return reinterpret_cast<VwRoutine>(&VwStreamReadRecord); }

// The instance behind the record, with the record's routines installed and
// the whole record copied into it; null when the record has none.
Proc *SwitchContext(VwParseRecord *record) {
  if (!record) return nullptr;
  if (record->HostA == 0) record->HostA = record->HostB = record->HostDefault;
  Proc *proc = FASwitchFilterContext(record->Context, record->Routines);
  if (!proc) return nullptr;
  // Every call goes through the installed pointer, so a slot the caller
  // left empty gets the empty routine.
  for (int i = 0; i < VW_SO_SLOT_COUNT; ++i) proc->so[i] = record->Routines[i] ? record->Routines[i] : EmptyRoutinePointer();
  std::memcpy(&proc->hostParseArea, record, sizeof *record);
  return proc;
}

void LoadState(Proc *proc, const VwParseRecord *record) { std::memcpy(&proc->save, record->Save, sizeof proc->save); }

void StoreState(VwParseRecord *record, const Proc *proc) { std::memcpy(record->Save, &proc->save, sizeof proc->save); }

}  // namespace
}  // namespace hf

using namespace hf;

extern "C" {

VW_EXPORT int16_t VW_CALL IOInitializeHtml(uint32_t ignored, VwParseRecord *record) {
  Proc *proc = SwitchContext(record);
  if (!proc || !record->Stream) return 0;  // nothing to read
  proc->directParse = 1;
  proc->stream = record->Stream;
  SectionStart(record->Stream, proc);
  proc->save.directParsePos = TellPosition(proc);
  StoreState(record, proc);
  return 1;
}

VW_EXPORT int16_t VW_CALL IOParseHtml(uint32_t ignored, VwParseRecord *record) {
  Proc *proc = SwitchContext(record);
  if (!proc || !record->Stream) return -1;  // nothing to read: the end for the caller
  // An instance that IOInitializeHtml never prepared (it had none to give
  // then, memory being short) has had no section start and would be read
  // as an ordinary one, never returning -1: the parse ends here instead.
  if (!proc->directParse) return -1;
  LoadState(proc, record);
  proc->stream = record->Stream;
  if (SeekPosition(proc, proc->save.directParsePos) == kUnreachable) return -1;
  const int16_t result = VwStreamRead(record->Stream, proc);
  proc->save.directParsePos = TellPosition(proc);
  StoreState(record, proc);
  return result == -1 ? -1 : 1;
}

VW_EXPORT void VW_CALL IODestroyHtml(uint32_t ignored, VwParseRecord *record) {
  Proc *proc = SwitchContext(record);
  if (!proc) return;
  LoadState(proc, record);
  VwStreamClose(record->Stream, proc);
}

VW_EXPORT VwRoutine *VW_CALL VwDoSpecial(uint32_t ignored, VwRoutine *table) {
  if (!table) return table;
  table[VW_DIRECT_INITIALIZE] = reinterpret_cast<VwRoutine>(&IOInitializeHtml);
  table[VW_DIRECT_PARSE] = reinterpret_cast<VwRoutine>(&IOParseHtml);
  table[VW_DIRECT_DESTROY] = reinterpret_cast<VwRoutine>(&IODestroyHtml);
  return table;
}

}  // extern "C"
