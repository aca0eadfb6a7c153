// The exported entry points of the frame: identity, instance lifecycle, the
// output routine table, stream open and close, and the save record copies.
// The reading entry points live with the reading loop, the stream positions
// with the buffered stream, the direct parse routines (and VwDoSpecial, which
// hands them out) in direct.cpp.
#include <cstring>

#include "frame/alloc.h"
#include "frame/arrays.h"
#include "frame/proc.h"
#include "input/stream.h"
#include "state/levels.h"
#include "tables/tables.h"

namespace hf {
namespace {

// VwGetInfo copies this array out whole, so a caller asking for the types needs room for
// VW_FILETYPE_COUNT 16-bit values.
constexpr uint16_t kFileTypes[VW_FILETYPE_COUNT] = {
    VW_FILETYPE_HTML,         VW_FILETYPE_HTML_CE,        VW_FILETYPE_HTML_SJIS,     VW_FILETYPE_HTML_EUCJP,
    VW_FILETYPE_HTML_JIS,     VW_FILETYPE_HTML_BIG5,      VW_FILETYPE_HTML_CNEUC,    VW_FILETYPE_HTML_GB,
    VW_FILETYPE_HTML_KOREAN,  VW_FILETYPE_HTML_CP1251,    VW_FILETYPE_HTML_KOI8R,    VW_FILETYPE_WORD2000,
    VW_FILETYPE_EXCEL2000,    VW_FILETYPE_POWERPOINT2000, VW_FILETYPE_XML_HTML,      VW_FILETYPE_HTML_UTF16,
};

// The empty routine is the exported one; it is the default of every slot.
VwRoutine EmptyRoutinePointer() { return reinterpret_cast<VwRoutine>(&VwStreamReadRecord); }

// Leaves no slot null, so output calls can go through the pointers untested.
void ResetSlots(Proc *proc) {
  for (auto &slot : proc->so) slot = EmptyRoutinePointer();
}

// The type argument at each call fixes how many bytes reach the caller's buffer (two for uint16_t,
// four for uint32_t), and the copy asks no alignment of it.
template <typename T>
void PutValue(void *buffer, T value) {
  std::memcpy(buffer, &value, sizeof value);
}

}  // namespace
}  // namespace hf

using namespace hf;

extern "C" {

VW_EXPORT int32_t VW_CALL VwStreamReadRecord(void) { return 0; }
VW_EXPORT int32_t VW_CALL VwGetSectionDataFunc(void) { return 0; }
VW_EXPORT int32_t VW_CALL VwSetSectionDataFunc(void) { return 0; }

// Position is the whole contract: callers find a routine by its index alone. The version tells how
// long the caller's table is: below 19 entries 0 to 17 are written, from 19 also 18, from 22 up to
// 21, and from 29 up to 32.
VW_EXPORT VwRoutine *VW_CALL VwGetRtns(VwRoutine *table, uint16_t version) {
  if (!table) return table;
  const VwRoutine rtns[15] = {
      reinterpret_cast<VwRoutine>(&VwStreamOpen), reinterpret_cast<VwRoutine>(&VwStreamSection),
      reinterpret_cast<VwRoutine>(&VwStreamRead), reinterpret_cast<VwRoutine>(&VwStreamTell),
      reinterpret_cast<VwRoutine>(&VwStreamSeek), reinterpret_cast<VwRoutine>(&VwGetInfo),
      reinterpret_cast<VwRoutine>(&VwGetData),    reinterpret_cast<VwRoutine>(&VwSetData),
      reinterpret_cast<VwRoutine>(&VwLocalUp),    reinterpret_cast<VwRoutine>(&VwLocalDown),
      reinterpret_cast<VwRoutine>(&VwAllocProc),  reinterpret_cast<VwRoutine>(&VwFreeProc),
      reinterpret_cast<VwRoutine>(&VwSetUser),    reinterpret_cast<VwRoutine>(&VwSetSoRtn),
      reinterpret_cast<VwRoutine>(&VwStreamClose),
  };
  for (int i = 0; i < 15; ++i) table[i] = rtns[i];
  table[15] = nullptr;
  table[16] = nullptr;
  table[17] = reinterpret_cast<VwRoutine>(&VwStreamReadRecord);
  if (version >= 19) table[18] = reinterpret_cast<VwRoutine>(&VwDoSpecial);
  if (version >= 22)
    for (int i = 19; i <= 21; ++i) table[i] = nullptr;
  if (version >= 29)
    for (int i = 22; i <= 32; ++i) table[i] = nullptr;
  return table;
}

// Returns 1 once the value is written, and 0 with the buffer untouched for an unknown code. No
// buffer size is passed, so the caller must know the width that each code writes.
VW_EXPORT int32_t VW_CALL VwGetInfo(void *buffer, uint16_t code) {
  if (!buffer) return 0;
  switch (code) {
    case VW_INFO_SAVEDATA_SIZE: PutValue<uint16_t>(buffer, VW_SAVEDATA_SIZE); return 1;
    case VW_INFO_PROC_HEAD_SIZE: PutValue<uint16_t>(buffer, 3488); return 1;
    case VW_INFO_3: PutValue<uint16_t>(buffer, 7456); return 1;
    case VW_INFO_4: PutValue<uint16_t>(buffer, 400); return 1;
    case VW_INFO_5: PutValue<uint16_t>(buffer, 440); return 1;
    case VW_INFO_FILETYPE_COUNT: PutValue<uint16_t>(buffer, VW_FILETYPE_COUNT); return 1;
    case VW_INFO_FILETYPES: std::memcpy(buffer, kFileTypes, sizeof kFileTypes); return 1;
    // The lengths include the NUL: 11 characters plus one here, 8 plus one for the time.
    case VW_INFO_BUILD_DATE: std::memcpy(buffer, "Feb  3 2007", 12); return 1;
    case VW_INFO_BUILD_TIME: std::memcpy(buffer, "21:18:28", 9); return 1;
    case VW_INFO_10: PutValue<uint16_t>(buffer, 0); return 1;
    case VW_INFO_11: PutValue<uint16_t>(buffer, 0); return 1;
    case VW_INFO_12: PutValue<uint32_t>(buffer, 0x12345678u); return 1;
    case VW_INFO_13: PutValue<uint32_t>(buffer, 0); return 1;
    default: return 0;
  }
}

VW_EXPORT Proc *VW_CALL VwAllocProc(void) {
  auto *proc = static_cast<Proc *>(MemAlloc(sizeof(Proc)));
  if (!proc) return nullptr;
  proc->self = proc;
  ResetSlots(proc);
  return proc;
}

// Releases the instance block only. The arrays hang off it, so VwStreamClose has to come first.
VW_EXPORT void VW_CALL VwFreeProc(Proc *proc) {
  if (proc) MemFree(proc->self);
}

// Installed output routines are dropped here, so VwSetSoRtn must be called afterwards. The result
// is just the instance passed in; whether there is a stream shows only in *out.
VW_EXPORT Proc *VW_CALL VwLocalUp(HostStream *host, StreamRecord **out, Proc *proc) {
  StreamRecord *s = host ? CreateStream(host) : nullptr;
  if (out) *out = s;
  if (proc) ResetSlots(proc);
  return proc;
}

VW_EXPORT HostStream *VW_CALL VwLocalDown(StreamRecord *stream, HostStream **out) {
  // Read before DestroyStream, which ends the record that holds it.
  HostStream *host = stream ? stream->host : nullptr;
  DestroyStream(stream);
  if (out) *out = host;
  return host;
}

// Slots count from 1, so slot 1 is so[0]. The routine comes back even when the slot is out of
// range and nothing was stored.
VW_EXPORT VwRoutine VW_CALL VwSetSoRtn(int32_t slot, VwRoutine routine, Proc *proc) {
  if (!routine) routine = EmptyRoutinePointer();
  if (!proc || slot < 1 || slot > VW_SO_SLOT_COUNT) return routine;
  if (slot == 119 || slot == 120) return routine;  // accepted, stored nowhere
  proc->so[slot - 1] = routine;
  return routine;
}

VW_EXPORT void VW_CALL VwSetUser(uint32_t user1, uint32_t user2, Proc *proc) {
  if (!proc) return;
  proc->user1 = user1;
  proc->user2 = user2;
}

VW_EXPORT int16_t VW_CALL VwStreamOpen(StreamRecord *stream, uint16_t fileType, uint32_t ignored,
                                       VwFileInfo *info, Proc *proc) {
  if (!proc) return -1;
  FreeLevelIndex(proc);  // it indexed the previous stream's pool
  // Everything before the routine table starts afresh.
  std::memset(proc, 0, offsetof(Proc, so));
  if (info) {
    info->Code = 120;
    info->Charset = VW_HOST_CHARSET_UNICODE;
    std::memset(info->Name, 0, sizeof info->Name);
    std::memcpy(info->Name, "Internet HTML", 14);
  }
  proc->stream = stream;
  InitTables(proc);
  // Has to follow the clearing, since ArrayAppend refuses an element size of 0. With step 4 the
  // capacity runs 4, 8, 12, then 18, as half of 12 exceeds the step.
  InitArray(&proc->levelPool, sizeof(FormatLevel), 4);
  // The memo lies past the cleared range, and its entries would name levels of the old pool.
  ForgetLevelMemo(proc);
  InitArray(&proc->fontNames, sizeof(VwFontName), 1);
  proc->fileType = fileType;
  ReleaseArrays(proc);
  return 0;
}

// Empties the instance but keeps it, ready for another VwStreamOpen; the stream record itself is
// left to VwLocalDown.
VW_EXPORT int16_t VW_CALL VwStreamClose(StreamRecord *stream, Proc *proc) {
  if (!proc) return 0;
  FreeTables(proc);
  FreeArray(&proc->levelPool);
  FreeLevelIndex(proc);
  FreeArray(&proc->fontNames);
  return 0;
}

VW_EXPORT int16_t VW_CALL VwGetData(void *buffer, Proc *proc) {
  if (buffer && proc) std::memcpy(buffer, &proc->save, sizeof(SaveData));
  return 0;
}

// The restored element entries hold level numbers, which mean something only while this instance's
// level pool still has those records.
VW_EXPORT int16_t VW_CALL VwSetData(const void *buffer, Proc *proc) {
  if (buffer && proc) std::memcpy(&proc->save, buffer, sizeof(SaveData));
  return 0;
}

}  // extern "C"
