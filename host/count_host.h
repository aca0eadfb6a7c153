// The counting host: output routines that only count the calls they get,
// per slot, and hand back ids as a real host would (a new text id for every
// registered text, a new target, row and cell id for each request), so that
// the filter does all of its work while the host costs next to nothing.
// Benchmarks drive the filter with it; `htmlfilter bench` prints its counts.
#pragma once
#include <stdint.h>

#include <string>

#include "htmlfilter.h"
#include "render_driver.h"

namespace hf::host {

struct CallCounts {
  uint64_t slot[VW_SO_SLOT_COUNT + 1] = {};  // calls per slot
  uint64_t calls = 0;                        // all of them
  uint32_t nextText = 1, nextTarget = 0x1001, nextRow = 0x2001, nextCell = 0x3001;
  bool documentEnded = false;  // SoEmitBreak 2, 0 has been called
};

// The counting routine for slot 1..121 (null outside), to install with
// VwSetSoRtn; the instance's user values must name the counts (CountUserValues).
VwRoutine CountingRoutine(int slot);
void CountUserValues(CallCounts *counts, uint32_t *user1, uint32_t *user2);

// Reads `bytes` as `fileType` on `proc` (an instance of `f`'s filter, used for
// one document after another) with the counting routines, the host handing
// out at most `chunk` bytes per read. Adds to *counts; false with a reason
// in *err when the reading could not start or stopped advancing.
bool CountDocument(const FilterRoutines &f, Proc *proc, const std::string &bytes, uint16_t fileType,
                   uint32_t chunk, CallCounts *counts, std::string *err);

}  // namespace hf::host
