// The driving sequence for renderers, and the host stream over a file.
#include "render_driver.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hf::host {
namespace {

// Stores the entry even when it is null and reports whether it was there. The cast checks nothing,
// so each position must be paired with the member that has its signature.
template <typename Fn>
bool Take(const VwRoutine *table, int position, Fn *fn) {
  *fn = reinterpret_cast<Fn>(table[position]);
  return table[position] != nullptr;
}

FileStream *Self(HostStream *s) { return reinterpret_cast<FileStream *>(s); }

void VW_CALL NotCalled() {}

// Reads at most up to `size`, and running out is a short count, not an error: with size 100 and
// pos 90, a request for 64 gives 10, and the next gives 0.
int32_t VW_CALL FileRead(HostStream *self, void *buffer, uint32_t count, uint32_t *got) {
  FileStream *s = Self(self);
  uint32_t want = s->size - s->pos;
  if (want > count) want = count;
  uint32_t n = 0;
  while (buffer && n < want) {
    // The offset is passed explicitly, so the descriptor's own file position is neither used nor
    // moved; `pos` alone says where the stream stands.
    const ssize_t r = pread(s->fd, static_cast<char *>(buffer) + n, want - n, off_t(s->pos) + n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;  // an error or a file that shrank: the data ends here
    n += uint32_t(r);
  }
  s->pos += n;
  if (got) *got = n;
  return 0;
}

int32_t VW_CALL FileSeek(HostStream *self, int32_t origin, int32_t offset) {
  FileStream *s = Self(self);
  int64_t base;
  if (origin == VW_SEEK_SET) base = 0;
  else if (origin == VW_SEEK_END) base = s->size;
  else return -1;
  // Summed in 64 bits so that no offset can wrap. With size 100, -10 from the end gives 90; the
  // end itself is allowed, one past it is refused and `pos` stays.
  const int64_t target = base + offset;
  if (target < 0 || target > int64_t(s->size)) return -1;
  s->pos = uint32_t(target);
  return 0;
}

int32_t VW_CALL FileTell(HostStream *self, uint32_t *pos) {
  if (!pos) return -1;
  *pos = Self(self)->pos;
  return 0;
}

}  // namespace

// The table starts zeroed, so an entry left unfilled reads as null. The chain stops at the first
// null entry, so after false *f may be only partly filled.
bool LoadFilterRoutines(VwGetRtnsFn getRtns, FilterRoutines *f, std::string *err) {
  VwRoutine table[VW_RTN_TABLE_SIZE] = {};
  if (!getRtns || getRtns(table, 29) != table) {
    err->append("VwGetRtns did not fill the routine table");
    return false;
  }
  const bool ok = Take(table, VW_RTN_STREAMOPEN, &f->open) && Take(table, VW_RTN_STREAMSECTION, &f->section) &&
                  Take(table, VW_RTN_STREAMREAD, &f->read) && Take(table, VW_RTN_STREAMTELL, &f->tell) &&
                  Take(table, VW_RTN_LOCALUP, &f->localUp) && Take(table, VW_RTN_LOCALDOWN, &f->localDown) &&
                  Take(table, VW_RTN_ALLOCPROC, &f->allocProc) && Take(table, VW_RTN_FREEPROC, &f->freeProc) &&
                  Take(table, VW_RTN_SETUSER, &f->setUser) && Take(table, VW_RTN_SETSORTN, &f->setSoRtn) &&
                  Take(table, VW_RTN_STREAMCLOSE, &f->close);
  if (!ok) err->append("the filter's routine table lacks an entry point");
  return ok;
}

void InitFileStream(FileStream *s, int fd, uint32_t size) {
  s->routines.Unused1 = &NotCalled;
  s->routines.Read = &FileRead;
  s->routines.Unused3 = &NotCalled;
  s->routines.Seek = &FileSeek;
  s->routines.Tell = &FileTell;
  s->fd = fd;
  s->size = size;
  s->pos = 0;
}

// Keeps a reference to `f`, which must outlive the instance. A failed allocation shows in ok() and
// makes Read return false.
FilterInstance::FilterInstance(const FilterRoutines &f) : f_(f) { proc_ = f_.allocProc(); }

FilterInstance::~FilterInstance() {
  if (proc_) f_.freeProc(proc_);
}

bool DriveReading(const FilterRoutines &f, Proc *proc, HostStream *host, uint32_t size, uint16_t fileType,
                  const ReadingHost &reading, std::string *err) {
  if (!proc) {
    err->append("the filter could not allocate an instance");
    return false;
  }
  StreamRecord *stream = nullptr;
  f.localUp(host, &stream, proc);
  if (!stream) {
    err->append("the filter could not set up its stream");
    return false;
  }
  // Installed anew for every document, because `proc` is reused while the user values name this
  // reading's sink.
  for (int slot = 1; slot <= VW_SO_SLOT_COUNT; ++slot) f.setSoRtn(slot, reading.routine(slot), proc);
  f.setUser(reading.user1, reading.user2, proc);
  VwFileInfo info;
  std::memset(&info, 0, sizeof info);
  f.open(stream, fileType, 0, &info, proc);
  f.section(stream, proc);

  // Every read call but the last ends at a stop or a table, each of which
  // takes some of the document; a read call that neither moves nor calls
  // anything has stopped advancing.
  const uint64_t maxReads = 4 * uint64_t(size) + 1000;
  bool ended = false;
  uint32_t lastPos = 0;
  for (uint64_t n = 0; n < maxReads; ++n) {
    const uint64_t callsBefore = *reading.calls;
    f.read(stream, proc);
    // Tested before the stall check, since the read that ends the document counts as success
    // whether or not the position moved.
    if (*reading.documentEnded) {
      ended = true;
      break;
    }
    uint32_t pos = 0;
    f.tell(stream, &pos);
    // The first read has no earlier position to compare with, hence n > 0. Later, a changed
    // position or a new call is enough to go on.
    if (n > 0 && pos == lastPos && *reading.calls == callsBefore) break;
    lastPos = pos;
  }
  // Reached from every way out of the loop, so a stalled document is also closed and taken down
  // before the instance is used again.
  f.close(stream, proc);
  HostStream *back = nullptr;
  f.localDown(stream, &back);
  if (!ended) err->append("the filter stopped advancing before the end of the document");
  return ended;
}

bool FilterInstance::Read(HostStream *host, uint32_t size, uint16_t fileType, CallSink *sink, std::string *err) {
  // Holds pointers into the sink, so the loop sees changes made during a read call. The sink's
  // documentEnded must start false, or the first read would end the document.
  ReadingHost reading{&SinkRoutine, 0, 0, &sink->documentEnded, &sink->calls};
  SinkUserValues(sink, &reading.user1, &reading.user2);
  return DriveReading(f_, proc_, host, size, fileType, reading, err);
}

}  // namespace hf::host
