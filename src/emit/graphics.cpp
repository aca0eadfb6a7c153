// The announcement of an image: the filter never reads image data; it hands
// the host a graphic record with the size, the borders, the alternative text
// and a target naming where the image comes from, and the host fetches and
// places the image itself.
#include <cstring>

#include "emit/emit.h"
#include "frame/so.h"

namespace hf {
namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
// Under a known-target list, sources given as content-id references name
// the caller's parts without this prefix.
constexpr char kContentIdPrefix[] = "cid:";
constexpr size_t kContentIdLength = sizeof kContentIdPrefix - 1;

void SendGraphic(uint32_t target, int32_t altId, int32_t border, int32_t width, int32_t height, Proc *proc) {
  VwGraphicRecord g;
  std::memset(&g, 0, sizeof g);
  g.Size = sizeof g;
  g.AltGiven = altId != -1 ? 4 : 0;
  g.One = 1;
  if (width != 0 && height != 0) {
    g.Height = g.Height2 = height;
    g.Width = g.Width2 = width;
  } else {
    g.NoSize = 4;  // one size alone is no size
  }
  // A linked image is framed in the link colour; any other has no border.
  const uint32_t frame = uint16_t(border);
  const bool framed = frame != 0 && (proc->save.modeFlags & kModeLink);
  for (VwGraphicBorder &side : g.Borders) {
    if (framed) {
      side.Width = frame;
      side.Colour = proc->save.linkColor;
    } else {
      side.NoBorder = 1;
    }
  }
  g.Target = target;
  g.Minus1 = kNone;
  g.AltId = uint32_t(altId);
  SoGraphic(proc, &g);
  proc->save.lastChar = 1;  // neither blank nor line start: a blank after it is kept
}

}  // namespace

void AnnounceGraphic(const char *source, int32_t altId, int32_t border, int32_t width, int32_t height,
                     Proc *proc) {
  uint32_t target = 0;
  const char *name = source;
  if (std::strncmp(name, kContentIdPrefix, kContentIdLength) == 0) name += kContentIdLength;
  VwKnownTarget known;
  if (FindKnownTarget(name, proc, &known)) target = known.Target;
  // A source the caller does not hold is an address as written, "cid:"
  // included, even when the registration fails.
  if (target == 0) target = DescribeTarget(kTargetAddress, uint32_t(RegisterString(source, proc)), proc);
  SendGraphic(target, altId, border, width, height, proc);
}

void AnnounceGraphicById(int32_t stringId, int32_t altId, int32_t border, int32_t width, int32_t height,
                         Proc *proc) {
  const uint32_t target = DescribeTarget(kTargetAddress, uint32_t(stringId), proc);
  SendGraphic(target, altId, border, width, height, proc);
}

}  // namespace hf
