// The stand-in host's filter-access library: one filter instance per parse
// record, made the first time the filter asks for it and kept until the host
// releases it. The records are few and short-lived, so a list under one lock
// is all the bookkeeping there is.
#include "qrvfa.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace {

struct Context {
  void *block;
  QrvfaContextSetup setup;
  Proc *proc;
  StreamRecord *stream;
};

std::mutex g_lock;
std::vector<Context> g_contexts;

Context *Find(void *block) {
  for (Context &c : g_contexts)
    if (c.block == block) return &c;
  return nullptr;
}

template <typename Fn>
Fn Position(const QrvfaContextSetup &s, int position) {
  return reinterpret_cast<Fn>(s.Filter[position]);
}

VwParseRecord *RecordOf(void *block) {
  return reinterpret_cast<VwParseRecord *>(static_cast<unsigned char *>(block) - offsetof(VwParseRecord, Context));
}

bool MakeInstance(Context *c);

// A buffered stream record of the record's own over its host stream, for an
// instance made for another record.
bool JoinInstance(Context *c) {
  Context *owner = Find(c->setup.ShareWith);
  if (!owner || (!owner->proc && !MakeInstance(owner))) return false;
  StreamRecord *stream = nullptr;
  Position<VwLocalUpFn>(c->setup, VW_RTN_LOCALUP)(c->setup.Host, &stream, owner->proc);
  if (!stream) return false;
  RecordOf(c->block)->Stream = stream;
  c->proc = owner->proc;
  c->stream = stream;
  return true;
}

// VwAllocProc, VwLocalUp, VwSetUser and VwStreamOpen, as a host does for an
// ordinary reading, but without installing any output routine.
bool MakeInstance(Context *c) {
  const QrvfaContextSetup &s = c->setup;
  if (s.ShareWith) return JoinInstance(c);
  auto allocProc = Position<VwAllocProcFn>(s, VW_RTN_ALLOCPROC);
  auto localUp = Position<VwLocalUpFn>(s, VW_RTN_LOCALUP);
  auto localDown = Position<VwLocalDownFn>(s, VW_RTN_LOCALDOWN);
  auto freeProc = Position<VwFreeProcFn>(s, VW_RTN_FREEPROC);
  auto setUser = Position<VwSetUserFn>(s, VW_RTN_SETUSER);
  auto open = Position<VwStreamOpenFn>(s, VW_RTN_STREAMOPEN);
  if (!allocProc || !localUp || !localDown || !freeProc || !setUser || !open) return false;
  Proc *proc = allocProc();
  if (!proc) return false;
  StreamRecord *stream = nullptr;
  localUp(s.Host, &stream, proc);
  if (!stream) {
    freeProc(proc);
    return false;
  }
  setUser(s.User1, s.User2, proc);
  VwFileInfo info;
  open(stream, s.FileType, 0, &info, proc);
  RecordOf(c->block)->Stream = stream;
  c->proc = proc;
  c->stream = stream;
  return true;
}

}  // namespace

extern "C" {

VW_HOST_EXPORT int32_t QrvfaPrepareContext(void *block, const QrvfaContextSetup *setup) {
  if (!block || !setup || !setup->Filter || !setup->Host) return -1;
  std::lock_guard<std::mutex> hold(g_lock);
  if (Find(block) || (setup->ShareWith && !Find(setup->ShareWith))) return -1;
  g_contexts.push_back({block, *setup, nullptr, nullptr});
  return 0;
}

VW_HOST_EXPORT Proc *VW_CALL FASwitchFilterContext(void *block, VwRoutine *routines) {
  std::lock_guard<std::mutex> hold(g_lock);
  Context *c = Find(block);
  if (!c) return nullptr;
  if (!c->proc && !MakeInstance(c)) return nullptr;
  return c->proc;
}

VW_HOST_EXPORT void FAReleaseFilterContext(void *block) {
  std::lock_guard<std::mutex> hold(g_lock);
  Context *c = Find(block);
  if (!c) return;
  if (c->proc) {
    HostStream *host = nullptr;
    Position<VwLocalDownFn>(c->setup, VW_RTN_LOCALDOWN)(c->stream, &host);
    if (!c->setup.ShareWith) Position<VwFreeProcFn>(c->setup, VW_RTN_FREEPROC)(c->proc);
  }
  g_contexts.erase(g_contexts.begin() + (c - g_contexts.data()));
}

}  // extern "C"
