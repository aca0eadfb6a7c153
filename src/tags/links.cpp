// Links and bookmarks: the empty bookmark range by which a tag with an `id`
// marks its place. The anchor tags and their ranges join it here.
#include "emit/emit.h"
#include "frame/arrays.h"
#include "frame/check.h"
#include "frame/so.h"
#include "lexer/values.h"
#include "lexer/vocab.h"
#include "tags/tags.h"

namespace hf {

// A tag with an id value marks its place with an empty bookmark range.
void MakeIdBookmark(Proc *proc) {
  // The read loop holds the buffer for the whole call. An empty id names
  // nothing: like every empty value, it counts as absent.
  char *value = AttributeBuffer(proc);
  if (HF_NEVER(!value) || !ReadValue(kAttrId, value, kBufferLimit, proc)) return;
  const uint16_t number = ++proc->save.bookmarkId;
  const uint32_t nameId = uint32_t(RegisterString(value, proc));
  DescribeTarget(kTargetNamed, nameId, proc);
  const VwLinkRecord record = {0, nameId, 0};
  SoRangeBegin(proc, SO_RANGE_BOOKMARK, number, &record);
  SoRangeEnd(proc, SO_RANGE_BOOKMARK, number);
}

}  // namespace hf
