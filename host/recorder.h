// The recording output routines: one typed routine per slot, each checking
// the user values, printing its call as one trace line and handing back what
// the stand-in host gives (text ids, targets, row and cell ids, stops).
#pragma once
#include <stdint.h>

#include "htmlfilter.h"
#include "printer.h"

namespace hf::host {

constexpr uint32_t kUser1 = 0x11111111;
constexpr uint32_t kUser2 = 0x22222222;

// What the host hands out next; part of the host's state at a reading point.
struct Counters {
  uint32_t text = 0x1;
  uint32_t target = 0x1001;
  uint32_t row = 0x2001;
  uint32_t cell = 0x3001;
};

struct Recorder {
  Printer *printer = nullptr;
  Counters next;
  bool stopPara = false;     // SoEmitBreak type 1 returns 1
  bool stopRow = false;      // type 0x13
  bool stopRowDesc = false;  // type 0x0B
  bool endSeen = false;      // a call sent SoEmitBreak 2, 0
  bool badUser = false;      // a call got user values other than kUser1, kUser2
};

// The routine for slot 1..121 (null outside), to install with VwSetSoRtn.
VwRoutine RecordingRoutine(int slot);

// Makes `r` the recorder the routines report to and returns the previous one.
// Routines called with no recorder print a message on stderr and return 0.
Recorder *SetRecorder(Recorder *r);

// Installs `r` for the lifetime of the scope.
class ScopedRecorder {
 public:
  explicit ScopedRecorder(Recorder *r) : previous_(SetRecorder(r)) {}
  ~ScopedRecorder() { SetRecorder(previous_); }
  ScopedRecorder(const ScopedRecorder &) = delete;
  ScopedRecorder &operator=(const ScopedRecorder &) = delete;

 private:
  Recorder *previous_;
};

}  // namespace hf::host
