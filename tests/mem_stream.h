// A host stream over bytes held in memory, for unit tests, benchmarks and
// fuzz targets: reads of at most `chunk` bytes, seeks from the beginning or
// the end, tell, counters of the host calls, and failures on request. Also
// a small fixture that opens an instance over such a stream.
#pragma once
#include <stdint.h>

#include <cstring>
#include <string>
#include <utility>

#include "frame/proc.h"
#include "htmlfilter.h"

namespace hf::test {

struct MemStream {
  // What the filter is given: the routines, followed by the way back here.
  struct Handle {
    HostStream routines;
    MemStream *self;
  } handle;
  std::string bytes;
  uint32_t pos = 0;
  uint32_t chunk = VW_HOST_READ_COUNT;  // most bytes one read delivers (0 taken as 1)
  // Host calls made so far.
  int reads = 0, seeks = 0, tells = 0;
  // Calls that fail from now on.
  bool failReads = false, failSeeks = false;

  explicit MemStream(std::string data = {}, uint32_t chunkSize = VW_HOST_READ_COUNT)
      : bytes(std::move(data)), chunk(chunkSize) {
    handle.routines = {};
    handle.routines.Read = &Read;
    handle.routines.Seek = &SeekFn;
    handle.routines.Tell = &TellFn;
    handle.self = this;
  }
  MemStream(const MemStream &) = delete;
  MemStream &operator=(const MemStream &) = delete;

  static MemStream *Self(HostStream *h) { return reinterpret_cast<Handle *>(h)->self; }

  static int32_t VW_CALL Read(HostStream *h, void *buffer, uint32_t count, uint32_t *got) {
    MemStream *m = Self(h);
    ++m->reads;
    *got = 0;
    if (m->failReads) return -1;
    uint32_t n = count < (m->chunk ? m->chunk : 1) ? count : (m->chunk ? m->chunk : 1);
    const uint32_t left = m->pos < m->bytes.size() ? uint32_t(m->bytes.size() - m->pos) : 0;
    if (n > left) n = left;
    if (n) std::memcpy(buffer, m->bytes.data() + m->pos, n);
    m->pos += n;
    *got = n;
    return 0;
  }
  static int32_t VW_CALL SeekFn(HostStream *h, int32_t origin, int32_t offset) {
    MemStream *m = Self(h);
    ++m->seeks;
    if (m->failSeeks) return -1;
    const int64_t base = origin == VW_SEEK_END ? int64_t(m->bytes.size()) : 0;
    const int64_t to = base + offset;
    if (to < 0) return -1;
    m->pos = uint32_t(to);
    return 0;
  }
  static int32_t VW_CALL TellFn(HostStream *h, uint32_t *pos) {
    MemStream *m = Self(h);
    ++m->tells;
    *pos = m->pos;
    return 0;
  }
  HostStream *host() { return &handle.routines; }
};

// An instance reading `bytes` as file type `fileType`: VwAllocProc,
// VwLocalUp, VwStreamOpen, and the stream stored in the instance. The
// character set is left to the caller (SelectInitialCharset, or the fields).
struct ProcFixture {
  MemStream mem;
  StreamRecord *stream = nullptr;
  Proc *proc = nullptr;

  explicit ProcFixture(std::string bytes, uint16_t fileType = VW_FILETYPE_HTML,
                       uint32_t chunk = VW_HOST_READ_COUNT)
      : mem(std::move(bytes), chunk) {
    proc = VwAllocProc();
    VwLocalUp(mem.host(), &stream, proc);
    VwFileInfo info;
    VwStreamOpen(stream, fileType, 0, &info, proc);
    proc->stream = stream;
  }
  ~ProcFixture() {
    VwStreamClose(stream, proc);
    HostStream *h = nullptr;
    VwLocalDown(stream, &h);
    VwFreeProc(proc);
  }
  ProcFixture(const ProcFixture &) = delete;
  ProcFixture &operator=(const ProcFixture &) = delete;

  // Decoding fixed by hand: the current and base set, and the UTF-16 order.
  void SetCharset(uint16_t charset, uint16_t utf16Order = 0) {
    proc->baseCharset = charset;
    proc->save.charset = charset;
    proc->utf16Order = utf16Order;
  }
};

}  // namespace hf::test
