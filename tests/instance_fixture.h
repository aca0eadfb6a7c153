// The fixture of the tests that drive an instance directly: an opened
// instance over a document held in memory, with the output calls printed in
// the trace format and taken as text.
#pragma once
#include <gtest/gtest.h>

#include <stdint.h>

#include <string>

#include "frame/proc.h"
#include "host_stream.h"
#include "printer.h"
#include "recorder.h"

namespace hf {

class InstanceTest : public ::testing::Test {
 protected:
  void TearDown() override { Close(); }

  // Opens an instance over doc as the given file type and, unless told not
  // to, runs its section start; the output so far is dropped.
  void Open(const std::string &doc = "", uint16_t fileType = VW_FILETYPE_HTML, bool startSection = true) {
    doc_ = doc;
    host::InitMemoryStream(&host_, doc_, VW_HOST_READ_COUNT);
    proc_ = VwAllocProc();
    VwLocalUp(&host_.routines, &stream_, proc_);
    for (int slot = 1; slot <= VW_SO_SLOT_COUNT; ++slot) VwSetSoRtn(slot, host::RecordingRoutine(slot), proc_);
    VwSetUser(host::kUser1, host::kUser2, proc_);
    VwFileInfo info;
    VwStreamOpen(stream_, fileType, 0, &info, proc_);
    if (startSection) VwStreamSection(stream_, proc_);
    Take();
  }
  // Closes the open instance, if any, so that a test may open another.
  void Close() {
    if (!proc_) return;
    VwStreamClose(stream_, proc_);
    VwLocalDown(stream_, nullptr);
    VwFreeProc(proc_);
    proc_ = nullptr;
  }
  // The output calls printed since the last take.
  std::string Take() {
    printer_.Flush();
    std::string s = out_;
    out_.clear();
    return s;
  }

  std::string doc_;
  std::string out_;
  host::Printer printer_{&out_, true};
  host::Recorder rec_ = MakeRecorder(&printer_);
  host::ScopedRecorder scope_{&rec_};
  host::MemoryStream host_;
  StreamRecord *stream_ = nullptr;
  Proc *proc_ = nullptr;

 private:
  static host::Recorder MakeRecorder(host::Printer *printer) {
    host::Recorder r;
    r.printer = printer;
    return r;
  }
};

}  // namespace hf
