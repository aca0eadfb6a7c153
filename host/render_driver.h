// Drives the filter over one document for a CallSink: the host calling
// order from VwLocalUp to VwLocalDown on an instance the caller owns, with
// the sink named by the user values. Also the host stream over an open file,
// read in place, so that a document is never held in memory as a whole.
#pragma once
#include <stdint.h>

#include <string>

#include "call_sink.h"
#include "htmlfilter.h"

namespace hf::host {

// The routine-table positions a host calls.
struct FilterRoutines {
  VwStreamOpenFn open = nullptr;
  VwStreamSectionFn section = nullptr;
  VwStreamReadFn read = nullptr;
  VwStreamTellFn tell = nullptr;
  VwLocalUpFn localUp = nullptr;
  VwLocalDownFn localDown = nullptr;
  VwAllocProcFn allocProc = nullptr;
  VwFreeProcFn freeProc = nullptr;
  VwSetUserFn setUser = nullptr;
  VwSetSoRtnFn setSoRtn = nullptr;
  VwStreamCloseFn close = nullptr;
};

// Fills *f from the filter's routine table; false with a message.
bool LoadFilterRoutines(VwGetRtnsFn getRtns, FilterRoutines *f, std::string *err);

// The host stream object over a file descriptor (positioned reads; the
// descriptor stays the caller's).
struct FileStream {
  HostStream routines;  // first, so the object is a HostStream to the filter
  int fd = -1;
  uint32_t size = 0;
  uint32_t pos = 0;
};
void InitFileStream(FileStream *s, int fd, uint32_t size);

// Largest document: positions are u32 and host seeks take a signed offset.
constexpr uint64_t kMaxDocumentSize = 0x7FFFFFFF;

// What a reading installs and watches: the routine of every slot, the user
// values naming the host's object, and two things its routines keep there:
// that the end-of-document break came, and how many calls came.
struct ReadingHost {
  VwRoutine (*routine)(int slot) = nullptr;
  uint32_t user1 = 0, user2 = 0;
  const bool *documentEnded = nullptr;
  const uint64_t *calls = nullptr;
};

// The host calling order from VwLocalUp to VwLocalDown over `stream`
// (`size` bytes) on `proc`, opened as `fileType`: true when the filter ended
// the document; false with the reason when the instance or its stream could
// not be had or the reading stopped advancing.
bool DriveReading(const FilterRoutines &f, Proc *proc, HostStream *stream, uint32_t size, uint16_t fileType,
                  const ReadingHost &host, std::string *err);

// One filter instance, allocated once and used for one document after
// another (one per thread in the many-documents mode).
class FilterInstance {
 public:
  explicit FilterInstance(const FilterRoutines &f);
  ~FilterInstance();
  FilterInstance(const FilterInstance &) = delete;
  FilterInstance &operator=(const FilterInstance &) = delete;

  bool ok() const { return proc_ != nullptr; }

  // Reads the document of `stream` (`size` bytes) into `sink`, opened as
  // `fileType`. True when the filter ended the document; false with the
  // reason when the instance could not be set up or the reading stopped
  // advancing.
  bool Read(HostStream *stream, uint32_t size, uint16_t fileType, CallSink *sink, std::string *err);

 private:
  const FilterRoutines &f_;
  Proc *proc_ = nullptr;
};

}  // namespace hf::host
