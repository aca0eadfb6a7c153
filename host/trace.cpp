// The driving sequence of the stand-in host: load the routine table, make
// an instance over the document in memory, install the recording routines,
// open, start the section and read until the end of the document, printing
// every call; and the resume check built on the same sequence.
#include "trace.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "host_stream.h"
#include "printer.h"
#include "qrvfa.h"
#include "recorder.h"

namespace hf::host {
namespace {

// Positions are u32 and host seeks take a signed offset.
constexpr size_t kMaxDocument = 0x7FFFFFFF;

// The routine table positions the host calls, in their own signatures.
struct Filter {
  VwStreamOpenFn open;
  VwStreamSectionFn section;
  VwStreamReadFn read;
  VwStreamTellFn tell;
  VwStreamSeekFn seek;
  VwGetDataFn getData;
  VwSetDataFn setData;
  VwLocalUpFn localUp;
  VwLocalDownFn localDown;
  VwAllocProcFn allocProc;
  VwFreeProcFn freeProc;
  VwSetUserFn setUser;
  VwSetSoRtnFn setSoRtn;
  VwStreamCloseFn close;
};

template <typename Fn>
bool Take(const VwRoutine *table, int position, Fn *fn) {
  *fn = reinterpret_cast<Fn>(table[position]);
  return table[position] != nullptr;
}

// Fills `table` (VW_RTN_TABLE_SIZE entries) and *f from it.
bool LoadFilter(VwGetRtnsFn getRtns, VwRoutine *table, Filter *f, std::string *err) {
  if (!getRtns || getRtns(table, 29) != table) {
    err->append("htmlfilter: VwGetRtns did not fill the routine table\n");
    return false;
  }
  const bool ok = Take(table, VW_RTN_STREAMOPEN, &f->open) && Take(table, VW_RTN_STREAMSECTION, &f->section) &&
                  Take(table, VW_RTN_STREAMREAD, &f->read) && Take(table, VW_RTN_STREAMTELL, &f->tell) &&
                  Take(table, VW_RTN_STREAMSEEK, &f->seek) && Take(table, VW_RTN_GETDATA, &f->getData) &&
                  Take(table, VW_RTN_SETDATA, &f->setData) && Take(table, VW_RTN_LOCALUP, &f->localUp) &&
                  Take(table, VW_RTN_LOCALDOWN, &f->localDown) && Take(table, VW_RTN_ALLOCPROC, &f->allocProc) &&
                  Take(table, VW_RTN_FREEPROC, &f->freeProc) && Take(table, VW_RTN_SETUSER, &f->setUser) &&
                  Take(table, VW_RTN_SETSORTN, &f->setSoRtn) && Take(table, VW_RTN_STREAMCLOSE, &f->close);
  if (!ok) err->append("htmlfilter: the routine table lacks an entry point\n");
  return ok;
}

bool CheckOptions(const std::string &bytes, const TraceOptions &o, std::string *err) {
  if (o.chunk < 1 || o.chunk > VW_HOST_READ_COUNT) {
    err->append("htmlfilter: --chunk must be 1..2048\n");
    return false;
  }
  if (bytes.size() > kMaxDocument) {
    err->append("htmlfilter: document too large\n");
    return false;
  }
  if (!o.knownTargets.empty() && !o.direct) {
    err->append("htmlfilter: --known-target needs --direct (only a direct parse has a known-target list)\n");
    return false;
  }
  return true;
}

// One instance over the document, from VwAllocProc to VwFreeProc, with the
// recording routines and the user values installed.
class Instance {
 public:
  Instance(const Filter &f, const std::string &bytes, uint32_t chunk) : f_(f) {
    InitMemoryStream(&host_, bytes, chunk);
  }
  ~Instance() {
    if (!proc_) return;
    if (opened_) f_.close(stream_, proc_);
    HostStream *host = nullptr;
    f_.localDown(stream_, &host);
    f_.freeProc(proc_);
  }
  Instance(const Instance &) = delete;
  Instance &operator=(const Instance &) = delete;

  bool Start(std::string *err) {
    proc_ = f_.allocProc();
    if (!proc_) {
      err->append("htmlfilter: VwAllocProc failed\n");
      return false;
    }
    f_.localUp(&host_.routines, &stream_, proc_);
    if (!stream_) {
      err->append("htmlfilter: VwLocalUp failed\n");
      return false;
    }
    for (int slot = 1; slot <= VW_SO_SLOT_COUNT; ++slot) f_.setSoRtn(slot, RecordingRoutine(slot), proc_);
    f_.setUser(kUser1, kUser2, proc_);
    return true;
  }
  int16_t Open(uint16_t fileType, VwFileInfo *info) {
    opened_ = true;
    return f_.open(stream_, fileType, 0, info, proc_);
  }
  int16_t Section() { return f_.section(stream_, proc_); }
  int16_t Read() { return f_.read(stream_, proc_); }
  uint32_t Tell() {
    uint32_t pos = 0;
    f_.tell(stream_, &pos);
    return pos;
  }
  int16_t Seek(uint32_t pos) { return f_.seek(stream_, &pos); }
  void GetData(void *save) { f_.getData(save, proc_); }
  void SetData(const void *save) { f_.setData(save, proc_); }

 private:
  const Filter &f_;
  MemoryStream host_;
  Proc *proc_ = nullptr;
  StreamRecord *stream_ = nullptr;
  bool opened_ = false;
};

Recorder MakeRecorder(Printer *printer, const TraceOptions &o) {
  Recorder rec;
  rec.printer = printer;
  rec.stopPara = o.stopPara;
  rec.stopRow = o.stopRow;
  rec.stopRowDesc = o.stopRowDesc;
  return rec;
}

void Result(Printer *p, int16_t r) {
  std::string *out = p->Begin();
  out->append("< ");
  AppendInt(out, uint32_t(int32_t(r)));  // sign-extended: a 16-bit -1 is 0xffffffff
}

// Read calls one document may take: every read call but the last ends at a
// stop, a table or a row, each of which takes some bytes of the document.
uint32_t ReadCap(const std::string &bytes) {
  const uint64_t cap = 4 * uint64_t(bytes.size()) + 1000;
  return cap > UINT32_MAX ? UINT32_MAX : uint32_t(cap);
}

// The output of one read call, for the rule that a read call making the same
// calls as the one before and ending at the same position cannot advance.
// The calls are kept as offsets into the growing text.
struct ReadCall {
  size_t begin = 0, end = 0;
  uint32_t pos = 0;
  bool Repeats(const std::string &text, const ReadCall &previous) const {
    return pos == previous.pos && std::string_view(text).substr(begin, end - begin) ==
                                      std::string_view(text).substr(previous.begin, previous.end - previous.begin);
  }
};

enum class ReadEnd { kEnd, kNoProgress, kCap };

// Calls VwStreamRead until a read call has sent the end of the document, with
// the driver lines when `driverLines`. Gives up when a read call repeats the
// one before it, after `maxReads` read calls, or once the text of the reading
// has grown beyond `maxText`. `atEnd(n)` runs after every read call n that
// did not end the document.
template <typename AtEnd>
ReadEnd ReadToEnd(Instance *inst, Recorder *rec, bool driverLines, uint32_t maxReads, size_t maxText, AtEnd atEnd) {
  Printer *printer = rec->printer;
  const std::string &text = *printer->Out();
  ReadCall previous;
  for (uint32_t n = 0;; ++n) {
    if (n == maxReads || text.size() > maxText) return ReadEnd::kCap;
    if (driverLines) printer->Line("> VwStreamRead");
    const size_t begin = text.size();
    rec->endSeen = false;
    const int16_t r = inst->Read();
    printer->Flush();
    const ReadCall call{begin, text.size(), inst->Tell()};
    if (driverLines) {
      Result(printer, r);
      printer->End();
    }
    if (rec->endSeen) return ReadEnd::kEnd;
    if (n > 0 && call.Repeats(text, previous)) return ReadEnd::kNoProgress;
    previous = call;
    atEnd(n);
  }
}

// A reading point kept by the resume check.
struct Point {
  std::array<uint8_t, VW_SAVEDATA_SIZE> save;
  uint32_t pos;
  Counters next;  // the host's own state at the point
  size_t offset;  // where the rest begins in the first reading's text
  uint32_t read;  // the read call that ended here, from 0
};

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    lines.push_back(text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

void ReportMismatch(std::string *out, size_t index, size_t count, const Point &pt, std::string_view expected,
                    std::string_view got) {
  const auto a = SplitLines(expected);
  const auto b = SplitLines(got);
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  out->append("check-resume: point " + std::to_string(index + 1) + " of " + std::to_string(count) +
              " (after read call " + std::to_string(pt.read + 1) + ", position ");
  AppendInt(out, pt.pos);
  out->append("): output line " + std::to_string(i + 1) + " of the rest differs\n");
  out->append("  first:   ");
  out->append(i < a.size() ? a[i] : "(none)");
  out->append("\n  resumed: ");
  out->append(i < b.size() ? b[i] : "(none)");
  out->push_back('\n');
}

// The known-target list of a direct parse, built from the options; it holds
// pointers into the options' strings.
struct KnownTargets {
  std::vector<VwKnownTarget> entries;
  VwKnownTargetList list;
  explicit KnownTargets(const std::vector<KnownTargetOption> &given) : entries(given.size()) {
    for (size_t i = 0; i < given.size(); ++i) {
      std::memset(&entries[i], 0, sizeof entries[i]);
      entries[i].First = given[i].hasFirst ? given[i].first.c_str() : nullptr;
      entries[i].Second = given[i].hasSecond ? given[i].second.c_str() : nullptr;
      entries[i].Target = given[i].target;
    }
    std::memset(&list, 0, sizeof list);
    list.EntrySize = sizeof(VwKnownTarget);
    list.CountA = 0;
    list.CountB = uint32_t(entries.size());
    list.Entries = entries.data();
  }
};

// The direct parse: one parse record over the document, its instance made
// by the stand-in filter-access library, IOInitializeHtml, IOParseHtml until
// it returns -1, IODestroyHtml, and the release of the instance.
int RunDirect(const VwRoutine *table, const std::string &bytes, const TraceOptions &options, Recorder *rec,
              std::string *err) {
  VwRoutine direct[VW_DIRECT_TABLE_SIZE] = {};
  auto doSpecial = reinterpret_cast<VwDoSpecialFn>(table[VW_RTN_DOSPECIAL]);
  if (!doSpecial || doSpecial(0, direct) != direct || !direct[VW_DIRECT_INITIALIZE] || !direct[VW_DIRECT_PARSE] ||
      !direct[VW_DIRECT_DESTROY]) {
    err->append("htmlfilter: VwDoSpecial did not give the direct parse routines\n");
    return kExitUsage;
  }
  auto initialize = reinterpret_cast<IOInitializeHtmlFn>(direct[VW_DIRECT_INITIALIZE]);
  auto parse = reinterpret_cast<IOParseHtmlFn>(direct[VW_DIRECT_PARSE]);
  auto destroy = reinterpret_cast<IODestroyHtmlFn>(direct[VW_DIRECT_DESTROY]);

  MemoryStream host;
  InitMemoryStream(&host, bytes, options.chunk);
  const KnownTargets known(options.knownTargets);
  auto record = std::make_unique<VwParseRecord>();
  std::memset(record.get(), 0, sizeof *record);
  for (int slot = 1; slot <= VW_SO_SLOT_COUNT; ++slot) record->Routines[slot - 1] = RecordingRoutine(slot);
  if (!options.knownTargets.empty()) record->KnownTargets = &known.list;
  const QrvfaContextSetup setup = {table, &host.routines, options.fileType, kUser1, kUser2, nullptr};
  if (QrvfaPrepareContext(record->Context, &setup) != 0) {
    err->append("htmlfilter: the filter-access library refused the parse record\n");
    return kExitUsage;
  }

  Printer *printer = rec->printer;
  const std::string &text = *printer->Out();
  printer->Line("> IOInitializeHtml");
  Result(printer, initialize(0, record.get()));
  printer->End();

  int status = kExitOk;
  const uint32_t maxReads = ReadCap(bytes);
  ReadCall previous;
  for (uint32_t n = 0;; ++n) {
    if (n == maxReads) {
      printer->Line("! no progress");
      status = kExitNoProgress;
      break;
    }
    printer->Line("> IOParseHtml");
    const size_t begin = text.size();
    const int16_t r = parse(0, record.get());
    printer->Flush();
    uint32_t saved;
    std::memcpy(&saved, record->Save, sizeof saved);  // the position the next call continues at
    const ReadCall call{begin, text.size(), saved};
    Result(printer, r);
    printer->End();
    if (r == -1) break;
    if (n > 0 && call.Repeats(text, previous)) {
      printer->Line("! no progress");
      status = kExitNoProgress;
      break;
    }
    previous = call;
  }
  destroy(0, record.get());
  FAReleaseFilterContext(record->Context);
  if (status == kExitOk && rec->badUser) status = kExitUserValues;
  return status;
}

}  // namespace

std::string OrdinaryAsDirect(const std::string &trace) {
  std::vector<std::string> lines;
  size_t lastResult = std::string::npos;
  for (const std::string_view line : SplitLines(trace)) {
    if (line.substr(0, 15) == "> VwStreamOpen " || line.substr(0, 11) == "< 0x0 info " ||
        line == "SoSectionBegin 0x0 0x0 0x0" || line == "SoEmitBreak 0x2 0x0")
      continue;
    if (line == "> VwStreamSection") {
      lines.emplace_back("> IOInitializeHtml");
    } else if (line == "> VwStreamRead") {
      lines.emplace_back("> IOParseHtml");
    } else if (line == "< 0x0") {
      lastResult = lines.size();
      lines.emplace_back("< 0x1");
    } else {
      lines.emplace_back(line);
    }
  }
  if (lastResult != std::string::npos) lines[lastResult] = "< 0xffffffff";
  std::string out;
  for (const std::string &line : lines) out += line + "\n";
  return out;
}

int RunTrace(VwGetRtnsFn getRtns, const std::string &bytes, const TraceOptions &options, std::string *out,
             std::string *err) {
  Filter f;
  VwRoutine table[VW_RTN_TABLE_SIZE] = {};
  if (!CheckOptions(bytes, options, err) || !LoadFilter(getRtns, table, &f, err)) return kExitUsage;

  Printer printer(out, options.merge);
  Recorder rec = MakeRecorder(&printer, options);
  ScopedRecorder scope(&rec);
  if (options.direct) return RunDirect(table, bytes, options, &rec, err);

  Instance inst(f, bytes, options.chunk);
  if (!inst.Start(err)) return kExitUsage;

  std::string *line = printer.Begin();
  line->append("> VwStreamOpen ");
  AppendInt(line, options.fileType);
  printer.End();
  VwFileInfo info;
  std::memset(&info, 0, sizeof info);
  const int16_t opened = inst.Open(options.fileType, &info);
  Result(&printer, opened);
  line = printer.Out();
  line->append(" info ");
  AppendInt(line, info.Code);
  line->push_back(' ');
  AppendInt(line, info.Charset);
  line->push_back(' ');
  AppendBytes(line, info.Name, strnlen(info.Name, sizeof info.Name));
  printer.End();

  printer.Line("> VwStreamSection");
  Result(&printer, inst.Section());
  printer.End();

  int status = kExitOk;
  const ReadEnd end = ReadToEnd(&inst, &rec, true, ReadCap(bytes), SIZE_MAX, [](uint32_t) {});
  if (end != ReadEnd::kEnd) {
    printer.Line("! no progress");
    status = kExitNoProgress;
  }
  if (status == kExitOk && rec.badUser) status = kExitUserValues;
  return status;
}

int CheckResume(VwGetRtnsFn getRtns, const std::string &bytes, const TraceOptions &options, std::string *out,
                std::string *err) {
  if (!err) err = out;
  Filter f;
  VwRoutine table[VW_RTN_TABLE_SIZE] = {};
  if (!CheckOptions(bytes, options, err) || !LoadFilter(getRtns, table, &f, err)) return kExitUsage;

  std::string first;
  Printer printer(&first, options.merge);
  Recorder rec = MakeRecorder(&printer, options);
  ScopedRecorder scope(&rec);

  Instance inst(f, bytes, options.chunk);
  if (!inst.Start(err)) return kExitUsage;
  VwFileInfo info;
  std::memset(&info, 0, sizeof info);
  inst.Open(options.fileType, &info);
  inst.Section();
  printer.Flush();
  first.clear();  // only what the read calls send is compared

  std::vector<Point> points;
  const ReadEnd end = ReadToEnd(&inst, &rec, false, ReadCap(bytes), SIZE_MAX, [&](uint32_t n) {
    Point &pt = points.emplace_back();
    inst.GetData(pt.save.data());
    pt.pos = inst.Tell();
    pt.next = rec.next;
    pt.offset = first.size();
    pt.read = n;
  });
  if (end != ReadEnd::kEnd) {
    out->append("check-resume: no progress in the first reading\n");
    return kExitNoProgress;
  }
  const uint32_t reads = points.empty() ? 1 : points.back().read + 2;

  for (size_t k = 0; k < points.size(); ++k) {
    const Point &pt = points[k];
    std::string again;
    Printer resumed(&again, options.merge);
    rec.printer = &resumed;
    rec.next = pt.next;
    inst.SetData(pt.save.data());
    if (inst.Seek(pt.pos) != 0) {
      out->append("check-resume: point " + std::to_string(k + 1) + ": VwStreamSeek to ");
      AppendInt(out, pt.pos);
      out->append(" failed\n");
      return kExitMismatch;
    }
    const std::string_view expected = std::string_view(first).substr(pt.offset);
    // The resumed reading may take a few read calls more than the first
    // before it is cut off; beyond the expected text it cannot match.
    const uint32_t maxReads = reads - pt.read + 16;
    const ReadEnd resumedEnd = ReadToEnd(&inst, &rec, false, maxReads, expected.size(), [](uint32_t) {});
    rec.printer = &printer;  // `resumed` ends with this iteration
    if (resumedEnd == ReadEnd::kNoProgress) {
      out->append("check-resume: point " + std::to_string(k + 1) + ": no progress\n");
      return kExitNoProgress;
    }
    if (again != expected) {
      ReportMismatch(out, k, points.size(), pt, expected, again);
      return kExitMismatch;
    }
  }
  out->append("check-resume: " + std::to_string(points.size()) + (points.size() == 1 ? " point" : " points") +
              ", all match\n");
  if (rec.badUser) {
    out->append("check-resume: output routines got wrong user values\n");
    return kExitUserValues;
  }
  return kExitOk;
}

}  // namespace hf::host
