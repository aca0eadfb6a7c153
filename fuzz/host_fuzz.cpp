// Fuzz target that is the host: it drives the exported entry points (or the
// direct parse interface) with a stream and output routines of its own, and
// the first input bytes choose how that host behaves; the rest is the
// document.
//
// A host that answers soundly (its stream delivers the document, its ids
// count up) must get a reading that ends with the document break (or the
// direct parse's -1) within a bounded number of read calls, a reading
// resumed from every kept point that repeats what the straight reading
// produced after it, no failure report, and no block left allocated.
// A host that answers oddly (1 from every break, the same id for every row,
// cell, text and target, a stream whose reads fail, stop early or claim more
// bytes than asked, seeks or tells that fail), or an allocation layer that
// fails once or for good, must still get readings that end, and no block
// left; over a sound stream, a failed allocation that changes the reading
// must be reported with SoFail 0. The sanitizers look after every read and
// write.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frame/alloc.h"
#include "htmlfilter.h"
#include "qrvfa.h"
#include "slot_table.h"
#include "support/files.h"

namespace {

constexpr uint32_t kUser1 = 0x5A5A0001, kUser2 = 0xA5A50002;

// Header bytes.
//   0: file type (bits 0-3), direct parse interface (bit 4), kept points
//      restored last first (bit 5), allocation failure (bits 6-7: none,
//      the n-th once, every one from the n-th on, none)
//   1: the host's chunk, 1..255 bytes or 2048 for 0 (at least
//      kLargeChunk for a document longer than kSmallDocument)
//   2: the host's answers: 1 from paragraph (bit 0), row (bit 1) and row
//      description (bit 2) breaks, 1 from every break (bit 3); row and cell
//      ids (bits 4-5) and text ids and targets (bits 6-7): counting up, all
//      0, all 0xFFFFFFFF, all 1
//   3: which read-call ends are kept for resuming: end n is kept when bit
//      n mod 8 is set (at most kMaxPoints of them, and only while the
//      rests of the document after them fit in the work budget)
//   4: stream fault (bits 0-2), see StreamFault
//   5: the host call (from 1) at which the stream fault begins
//   6: the allocation that fails (from 1)
constexpr size_t kHeader = 7;
constexpr size_t kMaxPoints = 8;

// The work of one input stays within a budget of bytes read, so that a unit
// slower than the fuzzer's timeout is a slow reading, not a busy host: the
// straight reading reads the document, the clean reading that a failing
// allocation is compared with reads it again, and every resumed point reads
// the rest again; tiny chunks multiply the host calls of each reading.
// Chunk boundaries show as well in short documents.
constexpr size_t kSmallDocument = 16 * 1024;
constexpr uint32_t kLargeChunk = 64;
constexpr uint64_t kWorkBudget = 96 * 1024;

enum class AllocFault { kNone, kOnce, kFrom };
enum class IdAnswer { kCount, kZero, kAllOnes, kOne };

// What the host stream does wrong, from the k-th call of its kind on.
enum StreamFault : uint8_t {
  kSound = 0,
  kReadErrors = 1,      // every read from the k-th returns -1 (and a count of garbage)
  kReadStops = 2,       // every read from the k-th delivers 0 bytes
  kReadClaimsMore = 3,  // the k-th read claims more bytes than asked for
  kSeekFails = 4,       // every seek from the k-th fails
  kTellFails = 5,       // every tell from the k-th fails
  kReadErrorOnce = 6,   // only the k-th read fails
  kEveryKth = 7,        // every k-th call of each kind fails
};

struct Setup {
  uint16_t fileType = VW_FILETYPE_HTML;
  bool direct = false;
  bool reverse = false;
  AllocFault alloc = AllocFault::kNone;
  uint32_t chunk = VW_HOST_READ_COUNT;
  bool stopPara = false, stopRow = false, stopRowDesc = false, stopAll = false;
  IdAnswer rowIds = IdAnswer::kCount, textIds = IdAnswer::kCount;
  uint8_t keep = 0;
  uint8_t fault = kSound;
  uint32_t faultAt = 1;
  uint32_t allocAt = 1;

  // A host whose every answer is one a sound host gives: its readings can be
  // compared with each other.
  bool Sound() const {
    return fault == kSound && alloc == AllocFault::kNone && !stopAll && rowIds == IdAnswer::kCount &&
           textIds == IdAnswer::kCount;
  }
};

Setup SetupFrom(const uint8_t *d) {
  Setup s;
  s.fileType = hf::test::kFileTypes[d[0] & 0x0F];
  s.direct = (d[0] & 0x10) != 0;
  s.reverse = (d[0] & 0x20) != 0;
  const unsigned alloc = d[0] >> 6;
  s.alloc = alloc == 1 ? AllocFault::kOnce : alloc == 2 ? AllocFault::kFrom : AllocFault::kNone;
  s.chunk = d[1] ? d[1] : VW_HOST_READ_COUNT;
  s.stopPara = (d[2] & 0x01) != 0;
  s.stopRow = (d[2] & 0x02) != 0;
  s.stopRowDesc = (d[2] & 0x04) != 0;
  s.stopAll = (d[2] & 0x08) != 0;
  s.rowIds = IdAnswer((d[2] >> 4) & 3);
  s.textIds = IdAnswer((d[2] >> 6) & 3);
  s.keep = d[3];
  s.fault = d[4] & 7;
  s.faultAt = uint32_t(d[5]) + 1;
  s.allocAt = uint32_t(d[6]) + 1;
  return s;
}

// ---------------------------------------------------------------------------
// The host's state: what the output routines log and hand back.

struct Counters {
  uint32_t text = 0x1, target = 0x1001, row = 0x2001, cell = 0x3001;
};

struct HostState {
  const Setup *setup = nullptr;
  std::string log;      // every output call, its arguments and the records it points to
  Counters next;
  bool ended = false;   // SoEmitBreak (2, 0) came
  bool failed = false;  // SoFail came
};

HostState *g_host = nullptr;

[[noreturn]] void Finding(const char *what, const std::string &detail = "") {
  const Setup &s = *g_host->setup;
  std::fprintf(stderr,
               "host_fuzz: %s\n  type 0x%x%s, chunk %u, stops %d%d%d%s, ids %d/%d, keep 0x%02x%s, stream fault %u "
               "from %u, allocation fault %d at %u\n%s\n",
               what, unsigned(s.fileType), s.direct ? " (direct)" : "", unsigned(s.chunk), s.stopPara, s.stopRow,
               s.stopRowDesc, s.stopAll ? " (every break)" : "", int(s.rowIds), int(s.textIds), unsigned(s.keep),
               s.reverse ? " (last first)" : "", unsigned(s.fault), unsigned(s.faultAt), int(s.alloc),
               unsigned(s.allocAt), detail.c_str());
  std::abort();
}

HostState &Enter(uint32_t u1, uint32_t u2) {
  if (u1 != kUser1 || u2 != kUser2) Finding("an output routine got other user values");
  return *g_host;
}

void Put(std::string &log, uint32_t v) { log.append(reinterpret_cast<const char *>(&v), sizeof v); }

template <typename... V>
void Call(uint8_t slot, V... values) {
  std::string &log = g_host->log;
  log.push_back(char(slot));
  (Put(log, uint32_t(values)), ...);
}

// The bytes of a record the filter points to: the sanitizers check that
// they are all there, and the log compares them.
void Record(const void *record, size_t size) {
  std::string &log = g_host->log;
  if (!record) {
    log.push_back('0');
    return;
  }
  log.push_back('*');
  log.append(static_cast<const char *>(record), size);
}

uint32_t Answer(IdAnswer mode, uint32_t *counter) {
  switch (mode) {
    case IdAnswer::kZero: return 0;
    case IdAnswer::kAllOnes: return 0xFFFFFFFFu;
    case IdAnswer::kOne: return 1;
    case IdAnswer::kCount: break;
  }
  return (*counter)++;
}

int32_t VW_CALL EmitChar(uint32_t ch, uint32_t u1, uint32_t u2) {
  Enter(u1, u2);
  Call(SO_EMITCHAR, ch);
  return 0;
}

int32_t VW_CALL EmitControl(uint32_t code, uint32_t u1, uint32_t u2) {
  Enter(u1, u2);
  Call(SO_EMITCONTROL, code);
  return 0;
}

int32_t VW_CALL EmitSize(uint32_t size, uint32_t u1, uint32_t u2) {
  Enter(u1, u2);
  Call(SO_EMITSIZE, size);
  return 0;
}

int32_t VW_CALL EmitBreak(uint32_t type, uint32_t value, uint32_t u1, uint32_t u2) {
  HostState &h = Enter(u1, u2);
  const Setup &s = *h.setup;
  Call(SO_EMITBREAK, type, value);
  if (type == SO_BREAK_DOCUMENT && value == 0) h.ended = true;
  if (s.stopAll) return 1;
  return (type == SO_BREAK_PARAGRAPH && s.stopPara) || (type == SO_BREAK_ROW && s.stopRow) ||
                 (type == SO_BREAK_ROWDESC && s.stopRowDesc)
             ? 1
             : 0;
}

int32_t VW_CALL SectionBegin(uint32_t a, uint32_t b, uint32_t c, uint32_t u1, uint32_t u2) {
  Enter(u1, u2);
  Call(SO_SECTIONBEGIN, a, b, c);
  return 0;
}

int32_t VW_CALL Fail(uint32_t code, uint32_t u1, uint32_t u2) {
  HostState &h = Enter(u1, u2);
  Call(SO_FAIL, code);
  h.failed = true;
  return 0;
}

int32_t VW_CALL FontNumber(uint32_t font, uint32_t u1, uint32_t u2) {
  Enter(u1, u2);
  Call(SO_FONTNUMBER, font);
  return 0;
}

int32_t VW_CALL FontRecord(uint32_t one, const VwFontName *font, uint32_t u1, uint32_t u2) {
  Enter(u1, u2);
  Call(SO_FONTRECORD, one);
  Record(font, sizeof *font);
  if (font && !memchr(font->Name, 0, sizeof font->Name)) Finding("a font-name record without its NUL");
  return 0;
}

int32_t VW_CALL RuleFrame(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t u1, uint32_t u2) {
  Enter(u1, u2);
  Call(SO_RULEFRAME, a, b, c, d);
  return 0;
}

int32_t NoArg(uint8_t slot, uint32_t u1, uint32_t u2) {
  Enter(u1, u2);
  Call(slot);
  return 0;
}

int32_t VW_CALL FontTableBegin(uint32_t u1, uint32_t u2) { return NoArg(SO_FONTTABLEBEGIN, u1, u2); }
int32_t VW_CALL FontTableEnd(uint32_t u1, uint32_t u2) { return NoArg(SO_FONTTABLEEND, u1, u2); }
int32_t VW_CALL TableBegin(uint32_t u1, uint32_t u2) { return NoArg(SO_TABLEBEGIN, u1, u2); }
int32_t VW_CALL TableEnd(uint32_t u1, uint32_t u2) { return NoArg(SO_TABLEEND, u1, u2); }

int32_t VW_CALL FontTableEntry(uint32_t font, uint32_t family, const char *name, uint32_t u1, uint32_t u2) {
  Enter(u1, u2);
  Call(SO_FONTTABLEENTRY, font, family);
  if (!name) Finding("a font-table entry without a name");
  Record(name, std::strlen(name));  // the sanitizers check the NUL is there
  return 0;
}

int32_t VW_CALL Graphic(const void *graphic, uint32_t u1, uint32_t u2) {
  Enter(u1, u2);
  Call(SO_GRAPHIC);
  Record(graphic, sizeof(VwGraphicRecord));
  return 0;
}

int32_t VW_CALL Rule(const VwRuleRecord *rule, uint32_t colour, uint32_t shade, uint32_t width, uint32_t thickness,
                     uint32_t u1, uint32_t u2) {
  Enter(u1, u2);
  Call(SO_RULE, colour, shade, width, thickness);
  Record(rule, sizeof *rule);
  return 0;
}

int32_t VW_CALL RangeBegin(uint32_t code, uint32_t number, const void *record, uint32_t u1, uint32_t u2) {
  Enter(u1, u2);
  Call(SO_RANGEBEGIN, code, number);
  switch (code) {
    case SO_RANGE_PROPERTY:
    case SO_RANGE_PROPERTYNAME: Record(record, sizeof(uint32_t)); break;
    case SO_RANGE_LINK:
    case SO_RANGE_BOOKMARK: Record(record, sizeof(VwLinkRecord)); break;
    default: Record(nullptr, 0); break;
  }
  return 0;
}

int32_t VW_CALL RangeEnd(uint32_t code, uint32_t number, uint32_t u1, uint32_t u2) {
  Enter(u1, u2);
  Call(SO_RANGEEND, code, number);
  return 0;
}

// Registered texts come out of the attribute buffer, so no longer one is real.
constexpr uint32_t kMaxRegisteredLength = 0x10000;

int32_t VW_CALL RegisterText(const uint16_t *text, uint32_t flags, uint32_t length, uint32_t *id, uint32_t u1,
                             uint32_t u2) {
  HostState &h = Enter(u1, u2);
  Call(SO_REGISTERTEXT, flags, length);
  if (length > kMaxRegisteredLength) Finding("a registered text longer than any buffer", std::to_string(length));
  if (length && !text) Finding("a registered text without its characters");
  Record(text, size_t(length) * 2);
  const uint32_t value = Answer(h.setup->textIds, &h.next.text);
  if (id) *id = value;
  return 0;
}

int32_t VW_CALL NoteMark(uint32_t a, uint32_t number, uint32_t u1, uint32_t u2) {
  Enter(u1, u2);
  Call(SO_NOTEMARK, a, number);
  return 0;
}

int32_t VW_CALL TableFormat(const void *record, uint32_t u1, uint32_t u2) {
  Enter(u1, u2);
  Call(SO_TABLEFORMAT);
  Record(record, sizeof(VwTableFormat));
  return 0;
}

int32_t VW_CALL RowFormat(const void *record, uint32_t u1, uint32_t u2) {
  HostState &h = Enter(u1, u2);
  Call(SO_ROWFORMAT);
  Record(record, sizeof(VwRowFormat));
  return int32_t(Answer(h.setup->rowIds, &h.next.row));
}

int32_t VW_CALL CellFormat(const void *record, uint32_t u1, uint32_t u2) {
  HostState &h = Enter(u1, u2);
  Call(SO_CELLFORMAT);
  Record(record, sizeof(VwCellFormat));
  return int32_t(Answer(h.setup->rowIds, &h.next.cell));
}

int32_t VW_CALL TextColor(uint32_t kind, uint32_t colour, uint32_t u1, uint32_t u2) {
  Enter(u1, u2);
  Call(SO_TEXTCOLOR, kind, colour);
  return 0;
}

int32_t VW_CALL Charset(uint32_t code, uint32_t u1, uint32_t u2) {
  Enter(u1, u2);
  Call(SO_CHARSET, code);
  return 0;
}

int32_t VW_CALL NewTarget(uint32_t *target, uint32_t u1, uint32_t u2) {
  HostState &h = Enter(u1, u2);
  Call(SO_NEWTARGET);
  const uint32_t value = Answer(h.setup->textIds, &h.next.target);
  if (target) *target = value;
  return 0;
}

int32_t VW_CALL Value(uint32_t code, uint32_t a, uint32_t b, uint32_t c, uint32_t u1, uint32_t u2) {
  Enter(u1, u2);
  Call(SO_VALUE, code, a, b, c);
  return 0;
}

// A slot the filter never calls.
template <int Slot>
int32_t VW_CALL Unexpected() {
  Finding("the filter called an output slot it never calls", "slot " + std::to_string(Slot));
}

template <int... I>
void FillUnexpected(VwRoutine *slot, std::integer_sequence<int, I...>) {
  ((slot[I + 1] = reinterpret_cast<VwRoutine>(&Unexpected<I + 1>)), ...);
}

// The host's routines by slot number (1..121): the slots the filter calls,
// from the one list of them, and a finding for every other.
const VwRoutine *Routines() {
  static const struct Table {
    VwRoutine slot[VW_SO_SLOT_COUNT + 1] = {};
    Table() {
      FillUnexpected(slot, std::make_integer_sequence<int, VW_SO_SLOT_COUNT>());
      HF_HOST_SLOTS(HF_HOST_FILL_SLOT)
    }
  } table;
  return table.slot + 1;  // slot 1 first
}

// ---------------------------------------------------------------------------
// The host stream over the document, with its faults.

struct FuzzStream {
  HostStream routines;  // first, so the object is a HostStream to the filter
  const uint8_t *data = nullptr;
  uint32_t size = 0, pos = 0, chunk = VW_HOST_READ_COUNT;
  uint8_t fault = kSound;
  uint32_t faultAt = 1;
  uint32_t reads = 0, seeks = 0, tells = 0;  // calls so far, of each kind

  // Whether the n-th call of one kind (from 1) fails as `kind` does.
  bool Faulty(uint8_t kind, uint32_t n) const {
    if (fault == kEveryKth) return n % faultAt == 0;
    if (fault != kind) return false;
    return kind == kReadClaimsMore || kind == kReadErrorOnce ? n == faultAt : n >= faultAt;
  }
};

FuzzStream *Self(HostStream *s) { return reinterpret_cast<FuzzStream *>(s); }

void VW_CALL NeverCalled() { Finding("the filter called a host stream routine it never calls"); }

int32_t VW_CALL StreamRead(HostStream *self, void *buffer, uint32_t count, uint32_t *got) {
  FuzzStream *s = Self(self);
  const uint32_t n = ++s->reads;
  if (!buffer || !got) Finding("a host read without a buffer or a count");
  if (count != VW_HOST_READ_COUNT) Finding("a host read of other than 2048 bytes", std::to_string(count));
  if (s->Faulty(kReadErrors, n) || s->Faulty(kReadErrorOnce, n) || (s->fault == kEveryKth && s->Faulty(kEveryKth, n))) {
    *got = 0xFFFFFFFFu;  // a failed read's count means nothing
    return -1;
  }
  if (s->Faulty(kReadStops, n)) {
    *got = 0;
    return 0;
  }
  uint32_t take = s->size - s->pos;
  if (take > count) take = count;
  if (take > s->chunk) take = s->chunk;
  std::memcpy(buffer, s->data + s->pos, take);
  s->pos += take;
  // Claiming more than was asked for (but only where there were bytes to
  // read, so that the document stays finite).
  *got = take && s->Faulty(kReadClaimsMore, n) ? count + 1 + (n & 0xFFFF) * 1000u : take;
  return 0;
}

int32_t VW_CALL StreamSeek(HostStream *self, int32_t origin, int32_t offset) {
  FuzzStream *s = Self(self);
  const uint32_t n = ++s->seeks;
  if (origin != VW_SEEK_SET && origin != VW_SEEK_END) Finding("a host seek of another origin", std::to_string(origin));
  if (s->Faulty(kSeekFails, n)) return -1;
  const int64_t target = (origin == VW_SEEK_SET ? 0 : int64_t(s->size)) + offset;
  if (target < 0 || target > int64_t(s->size)) return -1;
  s->pos = uint32_t(target);
  return 0;
}

int32_t VW_CALL StreamTell(HostStream *self, uint32_t *pos) {
  FuzzStream *s = Self(self);
  const uint32_t n = ++s->tells;
  if (!pos) Finding("a host tell without a place for the position");
  if (s->Faulty(kTellFails, n)) {
    *pos = 0xDEADBEEFu;
    return -1;
  }
  *pos = s->pos;
  return 0;
}

void InitStream(FuzzStream *s, const std::string &doc, const Setup &setup) {
  s->routines.Unused1 = &NeverCalled;
  s->routines.Read = &StreamRead;
  s->routines.Unused3 = &NeverCalled;
  s->routines.Seek = &StreamSeek;
  s->routines.Tell = &StreamTell;
  s->data = reinterpret_cast<const uint8_t *>(doc.data());
  s->size = uint32_t(doc.size());
  s->chunk = setup.chunk;
  s->fault = setup.fault;
  s->faultAt = setup.faultAt;
}

// ---------------------------------------------------------------------------
// The readings.

// A kept point: the save record, the stream position (in the direct parse,
// the first u32 of the record), the host's counters, and where the rest of
// the straight reading's log begins.
struct Point {
  uint8_t save[VW_SAVEDATA_SIZE];
  uint32_t pos = 0;
  Counters next;
  size_t offset = 0;
  uint32_t call = 0;  // the read call that ended here, from 0
};

// Read calls a reading may take: every read call but the last ends at a stop,
// a table, a row or a row description, each of which takes some bytes.
uint32_t ReadCap(size_t size) { return uint32_t(4 * size + 64); }

// One way of driving the filter: the ordinary entry points or the direct
// parse interface.
class Reader {
 public:
  virtual ~Reader() = default;
  // False when the host could not start (no instance, no stream record).
  virtual bool Start() = 0;
  // One read call; true when it ended the document.
  virtual bool Read() = 0;
  virtual void Keep(Point *p) = 0;
  virtual void Restore(const Point &p) = 0;
  // Whether the host got an instance to read with (the first allocations
  // make it).
  virtual bool HasInstance() const = 0;
};

class Ordinary : public Reader {
 public:
  Ordinary(const std::string &doc, const Setup &s) : setup_(s) { InitStream(&host_, doc, s); }
  ~Ordinary() override {
    if (!proc_) return;
    if (stream_) {
      VwStreamClose(stream_, proc_);
      VwLocalDown(stream_, nullptr);
    }
    VwFreeProc(proc_);
  }
  bool Start() override {
    proc_ = VwAllocProc();
    if (!proc_) return false;
    VwLocalUp(&host_.routines, &stream_, proc_);
    if (!stream_) return false;
    const VwRoutine *slots = Routines();
    for (int slot = 1; slot <= VW_SO_SLOT_COUNT; ++slot) VwSetSoRtn(slot, slots[slot - 1], proc_);
    VwSetUser(kUser1, kUser2, proc_);
    VwFileInfo info;
    std::memset(&info, 0, sizeof info);
    VwStreamOpen(stream_, setup_.fileType, 0, &info, proc_);
    if (!memchr(info.Name, 0, sizeof info.Name)) Finding("the file-info name without its NUL");
    VwStreamSection(stream_, proc_);
    return true;
  }
  bool Read() override {
    g_host->ended = false;
    const int16_t r = VwStreamRead(stream_, proc_);
    if (r != 0) Finding("VwStreamRead returned other than 0", std::to_string(r));
    return g_host->ended;
  }
  void Keep(Point *p) override {
    VwGetData(p->save, proc_);
    VwStreamTell(stream_, &p->pos);
  }
  void Restore(const Point &p) override {
    VwSetData(p.save, proc_);
    const int16_t r = VwStreamSeek(stream_, &p.pos);
    // A position the stream once reached is one it reaches again.
    if (r != 0 && setup_.fault == kSound) Finding("VwStreamSeek failed on a sound stream");
  }

  bool HasInstance() const override { return proc_ && stream_; }

 private:
  const Setup &setup_;
  FuzzStream host_;
  Proc *proc_ = nullptr;
  StreamRecord *stream_ = nullptr;
};

class Direct : public Reader {
 public:
  Direct(const std::string &doc, const Setup &s) : setup_(s), record_(new VwParseRecord) {
    InitStream(&host_, doc, s);
    std::memset(record_.get(), 0, sizeof *record_);
    std::memcpy(record_->Routines, Routines(), sizeof record_->Routines);
  }
  ~Direct() override {
    if (!prepared_) return;
    IODestroyHtml(0, record_.get());
    FAReleaseFilterContext(record_->Context);
  }
  bool Start() override {
    VwGetRtns(table_, 29);
    const QrvfaContextSetup setup = {table_, &host_.routines, setup_.fileType, kUser1, kUser2, nullptr};
    if (QrvfaPrepareContext(record_->Context, &setup) != 0) Finding("the filter-access library refused the record");
    prepared_ = true;
    // Without an instance (a failed allocation) the parse has nothing to
    // read and its first IOParseHtml returns -1.
    initialized_ = IOInitializeHtml(0, record_.get()) == 1;
    return true;
  }
  bool Read() override {
    g_host->ended = false;
    const int16_t r = IOParseHtml(0, record_.get());
    if (g_host->ended) Finding("the direct parse sent the end-of-document break");
    if (r != 1 && r != -1) Finding("IOParseHtml returned other than 1 or -1", std::to_string(r));
    return r == -1;
  }
  void Keep(Point *p) override {
    std::memcpy(p->save, record_->Save, sizeof p->save);
    std::memcpy(&p->pos, record_->Save, sizeof p->pos);
  }
  void Restore(const Point &p) override { std::memcpy(record_->Save, p.save, sizeof p.save); }
  bool HasInstance() const override { return initialized_; }

 private:
  const Setup &setup_;
  FuzzStream host_;
  VwRoutine table_[VW_RTN_TABLE_SIZE] = {};  // the filter-access library keeps its address
  std::unique_ptr<VwParseRecord> record_;
  bool prepared_ = false;
  bool initialized_ = false;
};

std::unique_ptr<Reader> MakeReader(const std::string &doc, const Setup &s) {
  if (s.direct) return std::make_unique<Direct>(doc, s);
  return std::make_unique<Ordinary>(doc, s);
}

// Where two logs part, for the report.
std::string Parting(const std::string &expected, const std::string &got) {
  size_t i = 0;
  while (i < expected.size() && i < got.size() && expected[i] == got[i]) ++i;
  return "logs of " + std::to_string(expected.size()) + " and " + std::to_string(got.size()) +
         " bytes part at byte " + std::to_string(i);
}

// The log of a reading to the end with nothing failing, for comparing a
// reading in which an allocation fails with it.
std::string CleanLog(const std::string &doc, const Setup &failing) {
  Setup s = failing;
  s.alloc = AllocFault::kNone;
  HostState host;
  host.setup = &s;
  g_host = &host;
  {
    std::unique_ptr<Reader> reader = MakeReader(doc, s);
    if (reader->Start())
      for (uint32_t calls = 0; calls < ReadCap(doc.size()) && !reader->Read(); ++calls) {
      }
  }
  g_host = nullptr;
  return host.log;
}

void Drive(const std::string &doc, const Setup &s) {
  // With a stream that does not fail, a failed allocation that changes the
  // reading must be reported.
  const bool compare = s.alloc != AllocFault::kNone && s.fault == kSound && 2 * doc.size() <= kWorkBudget;
  const uint64_t resumeBudget = kWorkBudget - std::min<uint64_t>(kWorkBudget, doc.size() * (compare ? 2 : 1));
  const std::string clean = compare ? CleanLog(doc, s) : std::string();
  HostState host;
  host.setup = &s;
  g_host = &host;
  const int64_t live = hf::LiveBlocks();
  if (s.alloc == AllocFault::kOnce) hf::FailAllocationAt(s.allocAt);
  if (s.alloc == AllocFault::kFrom) hf::FailAllocationsFrom(s.allocAt);
  {
    std::unique_ptr<Reader> reader = MakeReader(doc, s);
    if (reader->Start()) {
      const uint32_t cap = ReadCap(doc.size());
      std::vector<Point> points;
      uint64_t resumeBytes = 0;  // the rests of the document after the kept points
      uint32_t calls = 0;
      for (;; ++calls) {
        if (calls == cap) Finding("the reading did not end", std::to_string(cap) + " read calls");
        if (reader->Read()) break;
        if (points.size() < kMaxPoints && ((s.keep >> (calls & 7)) & 1) && resumeBytes <= resumeBudget) {
          Point &p = points.emplace_back();
          reader->Keep(&p);
          p.next = host.next;
          p.offset = host.log.size();
          p.call = calls;
          resumeBytes += p.pos < doc.size() ? doc.size() - p.pos : 0;
          if (resumeBytes > resumeBudget) points.pop_back();
        }
      }
      if (s.Sound() && host.failed) Finding("a failure reported with no allocation failing");
      if (compare && reader->HasInstance() && !host.failed && host.log != clean)
        Finding("a failed allocation changed the reading without SoFail 0", Parting(clean, host.log));
      const std::string straight = host.log;

      for (size_t k = 0; k < points.size(); ++k) {
        const Point &p = points[s.reverse ? points.size() - 1 - k : k];
        host.log.clear();
        host.next = p.next;
        host.failed = false;
        reader->Restore(p);
        const std::string expected = straight.substr(p.offset);
        // The resumed reading takes the read calls the straight one took
        // after the point; a few more only when it has gone wrong, and with
        // odd answers it must still end within the cap.
        const uint32_t resumeCap = s.Sound() ? calls - p.call + 16 : cap;
        uint32_t n = 0;
        for (;; ++n) {
          if (n == resumeCap)
            Finding("a resumed reading did not end", "point after read call " + std::to_string(p.call + 1));
          if (reader->Read()) break;
          if (s.Sound() && host.log.size() > expected.size()) break;  // it cannot match any more
        }
        if (s.Sound() && host.log != expected)
          Finding("a resumed reading differs from the straight one",
                "point after read call " + std::to_string(p.call + 1) + " of " + std::to_string(calls + 1) + ": " +
                    Parting(expected, host.log));
      }
    }
  }
  hf::FailAllocationAt(0);
  if (hf::LiveBlocks() != live) Finding("blocks left allocated after the reading");
  g_host = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < kHeader) return 0;
  Setup s = SetupFrom(data);
  const std::string doc(reinterpret_cast<const char *>(data + kHeader), size - kHeader);
  if (doc.size() > kSmallDocument && s.chunk < kLargeChunk) s.chunk += kLargeChunk;
  Drive(doc, s);
  return 0;
}
