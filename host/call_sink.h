// A host's view of one document's output calls: one method per slot that
// the filter calls, with the arguments decoded and every record copied out
// of the filter's memory. Renderers derive from CallSink; the routine table
// below forwards the filter's calls to the sink named by the instance's two
// user values, so a host keeps no global state and one sink per thread works.
// Tests drive a sink directly with synthetic call sequences.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "htmlfilter.h"

namespace hf::host {

// Record sizes in u32 fields, as the routines copy them.
constexpr size_t kGraphicFields = 40;
constexpr size_t kRowFields = 8;
constexpr size_t kCellFields = 32;
constexpr size_t kLinkFields = 3;

class CallSink {
 public:
  virtual ~CallSink() = default;

  virtual void Char(uint32_t unit) {}
  virtual void Control(uint32_t code) {}
  virtual void Size(uint32_t halfPoints) {}
  // The result goes back to the filter: 1 asks it to end the read call.
  virtual int32_t Break(uint32_t type, uint32_t value) { return 0; }
  virtual void SectionBegin() {}
  virtual void Fail(uint32_t code) {}
  virtual void FontNumber(uint32_t font) {}
  virtual void FontRecord(const char *name, size_t length) {}
  virtual void RuleFrame(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {}
  virtual void FontTableBegin() {}
  virtual void FontTableEntry(uint32_t font, uint32_t family, const char *name, size_t length) {}
  virtual void FontTableEnd() {}
  virtual void TableBegin() {}
  virtual void TableEnd() {}
  virtual void TableFormat() {}
  virtual void Graphic(const uint32_t (&record)[kGraphicFields]) {}
  virtual void Rule(const VwRuleRecord &rule, uint32_t colour, uint32_t shade, uint32_t width, uint32_t thickness) {}
  // `record` holds kLinkFields values for links and bookmarks, one (the
  // property id) for properties and their labels; null without a record.
  virtual void RangeBegin(uint32_t code, uint32_t number, const uint32_t *record) {}
  virtual void RangeEnd(uint32_t code, uint32_t number) {}
  // Returns the text's id.
  virtual uint32_t RegisterText(const uint16_t *text, uint32_t length) { return 0; }
  virtual void NoteMark(uint32_t a, uint32_t number) {}
  // Return the row's and the cell's ids.
  virtual uint32_t RowFormat(const uint32_t (&row)[kRowFields]) { return 0; }
  virtual uint32_t CellFormat(const uint32_t (&cell)[kCellFields]) { return 0; }
  virtual void TextColor(uint32_t kind, uint32_t colour) {}
  virtual void Charset(uint32_t code) {}
  // Returns the value the filter stores as the new target.
  virtual uint32_t NewTarget() { return 0; }
  virtual void Value(uint32_t code, uint32_t a, uint32_t b, uint32_t c) {}

  // Kept by the routines: the end-of-document break has been forwarded, and
  // how many calls reached the sink (a read call that makes none and does
  // not move has stopped advancing).
  bool documentEnded = false;
  uint64_t calls = 0;
};

// The routine for slot 1..121 that forwards to the sink named by the user
// values (null outside 1..121); to install with VwSetSoRtn. Slots the filter
// never calls get a routine that does nothing.
VwRoutine SinkRoutine(int slot);

// The two user values that name `sink`: its address, low half first.
void SinkUserValues(CallSink *sink, uint32_t *user1, uint32_t *user2);

}  // namespace hf::host
