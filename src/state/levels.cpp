// Formatting levels: the interned pool, the merge of a style record into a
// level, and the transition between two levels that sends the host exactly
// their differences (attributes, size, alignment, layout, font, colour, modes,
// indents). Also the alignment calls and the paragraph indents.
#include "state/levels.h"

#include "emit/emit.h"
#include "frame/alloc.h"
#include "frame/arrays.h"
#include "frame/check.h"
#include "frame/so.h"
#include "lexer/token.h"
#include "lexer/values.h"
#include "lexer/vocab.h"
#include "state/stack.h"

namespace hf {
namespace {

constexpr uint32_t kAttrOnShift = 16;
constexpr uint32_t kAttrOffMask = 0x3FF;
constexpr int kAttributeKinds = 10;

// Second argument of So slot 99 code 8 for each attribute, in the order in
// which transitions send them (bit n off, bit n + 16 on).
constexpr uint8_t kAttributeCodes[kAttributeKinds] = {
    SO_ATTR_BOLD,        SO_ATTR_ITALIC,      SO_ATTR_UNDERLINE, SO_ATTR_5,
    SO_ATTR_STRIKE,      SO_ATTR_SUPERSCRIPT, SO_ATTR_SUBSCRIPT, SO_ATTR_INSERTED,
    SO_ATTR_DELETED,     SO_ATTR_15,
};

// The layout values the host receives (So slot 99 code 0x58).
constexpr uint32_t kLayoutValueNormal = 0x21C;
constexpr uint32_t kLayoutValuePreformatted = 0x492;

// Level numbers are 16-bit signed: a pool position above this cannot be
// named by a stack entry, so the pool stops growing there.
constexpr uint16_t kMaxLevels = INT16_MAX;

constexpr int32_t kIndentStep = 540;      // twips per indent step or list level
constexpr int32_t kHangingIndent = 280;   // first line of a list item
constexpr int32_t kBlockquoteIndent = 720;

bool SameLevel(const FormatLevel &a, const FormatLevel &b) {
  return a.attributes == b.attributes && a.layout == b.layout && a.align == b.align &&
         a.colour == b.colour && a.size == b.size && a.modes == b.modes &&
         a.indent == b.indent && a.font == b.font;
}

// Only the attributes that differ are visited, lowest bit first.
void SendAttributes(uint32_t from, uint32_t to, Proc *proc) {
  constexpr uint32_t kAllOn = ((1u << kAttributeKinds) - 1) << kAttrOnShift;
  for (uint32_t changed = (from ^ to) & kAllOn; changed; changed &= changed - 1) {
    const int bit = __builtin_ctz(changed);
    SoValue(proc, SO_VALUE_ATTRIBUTE, kAttributeCodes[bit - kAttrOnShift], (to >> bit) & 1u, 0);
  }
}

int16_t AddIndent(int16_t indent, int16_t steps) {
  int32_t sum = int32_t(indent) + steps;
  return int16_t(sum > INT16_MAX ? INT16_MAX : sum);
}

// The level a new element's style is merged into; false when the top
// element has no level (the token is then left as it is).
bool BaseForNewLevel(Proc *proc, FormatLevel *base) {
  int16_t level = -1;
  if (PeekElement(nullptr, nullptr, &level, nullptr, proc) < 0) {
    *base = proc->styles[0];
    return true;
  }
  const FormatLevel *current = LevelRecord(level, proc);
  if (!current) return false;
  *base = *current;
  return true;
}

// Merges style into the base level and interns the result; false when the
// top element has no level. A level the pool cannot take (-1) leaves the
// element its parent's formatting, so the colour the merge gave TextColor is
// taken back: it would outlive the element, whose end restores nothing.
bool MergedLevel(const FormatLevel *style, Proc *proc, int16_t *level) {
  FormatLevel work;
  if (!BaseForNewLevel(proc, &work)) return false;
  const uint32_t textColor = proc->save.textColor;
  ApplyStyle(style, &work, proc);
  *level = InternLevel(&work, proc);
  if (*level < 0) proc->save.textColor = textColor;
  return true;
}

}  // namespace

namespace {

// A hash of exactly the fields that make two levels the same.
uint32_t LevelHash(const FormatLevel &l) {
  uint32_t h = 2166136261u;
  auto mix = [&h](uint32_t v) {
    h ^= v;
    h *= 16777619u;
    h ^= h >> 15;
  };
  mix(l.attributes);
  mix(uint32_t(l.layout) | uint32_t(l.align) << 8 | uint32_t(l.size) << 16 | uint32_t(l.font) << 24);
  mix(l.colour);
  mix(l.modes);
  mix(uint16_t(l.indent));
  return h;
}

void IndexInsert(LevelIndex *index, uint32_t hash, int16_t level) {
  const uint32_t mask = index->capacity - 1;
  uint32_t at = hash & mask;
  while (index->slots[at] >= 0) at = (at + 1) & mask;
  index->slots[at] = level;
}

// Below this many levels a search from the first record is as fast as any
// index, and small documents allocate nothing for it.
constexpr uint32_t kIndexFrom = 64;

// Rebuilds the index for the whole pool at twice its size. When the block
// cannot be had the index is dropped and the pool is searched from its first
// record: slower, never wrong, and nothing the host needs to hear about.
void RebuildIndex(Proc *proc) {
  const uint32_t count = proc->levelPool.count;
  uint32_t capacity = 256;
  while (count * 2 > capacity) capacity *= 2;
  auto *slots = static_cast<int16_t *>(MemAlloc(size_t(capacity) * sizeof(int16_t)));
  FreeLevelIndex(proc);
  if (!slots) return;
  LevelIndex *index = &proc->levelIndex;
  for (uint32_t i = 0; i < capacity; ++i) slots[i] = -1;
  index->slots = slots;
  index->capacity = capacity;
  for (uint32_t i = 0; i < count; ++i)
    IndexInsert(index, LevelHash(*static_cast<const FormatLevel *>(ArrayGet(&proc->levelPool, i))), int16_t(i));
}

int16_t FindLevel(const FormatLevel &record, uint32_t hash, Proc *proc) {
  const LevelIndex &index = proc->levelIndex;
  RecordArray *pool = &proc->levelPool;
  if (index.capacity) {
    const uint32_t mask = index.capacity - 1;
    for (uint32_t at = hash & mask; index.slots[at] >= 0; at = (at + 1) & mask) {
      // The index holds only positions of the pool.
      const auto *existing = static_cast<const FormatLevel *>(ArrayGet(pool, uint32_t(index.slots[at])));
      if (HF_ALWAYS(existing != nullptr) && SameLevel(*existing, record)) return index.slots[at];
    }
    return -1;
  }
  for (uint32_t i = 0; i < pool->count; ++i) {
    const auto *existing = static_cast<const FormatLevel *>(ArrayGet(pool, i));
    if (existing && SameLevel(*existing, record)) return int16_t(i);
  }
  return -1;
}

}  // namespace

void FreeLevelIndex(Proc *proc) {
  MemFree(proc->levelIndex.slots);
  proc->levelIndex.slots = nullptr;
  proc->levelIndex.capacity = 0;
}

// Every level is in the pool once, so the equal level the index finds is the
// first equal one of the pool, as a search from the first record would give.
// The index, when there is one, always covers the whole pool.
int16_t InternLevel(const FormatLevel *record, Proc *proc) {
  RecordArray *pool = &proc->levelPool;
  const uint32_t hash = LevelHash(*record);
  const int16_t found = FindLevel(*record, hash, proc);
  if (found >= 0) return found;
  // Level numbers are signed 16-bit. A pool holding every number there is
  // is not out of memory: the new element just keeps its parent's formatting
  // and the reading goes on.
  if (pool->count >= kMaxLevels) return -1;
  uint16_t position = 0;
  auto *added = static_cast<FormatLevel *>(ArrayAppend(proc, pool, &position));
  if (!added) return -1;
  *added = *record;
  LevelIndex *index = &proc->levelIndex;
  if (pool->count >= kIndexFrom && uint32_t(pool->count) * 2 > index->capacity)
    RebuildIndex(proc);  // covers the new level too
  else if (index->capacity)
    IndexInsert(index, hash, int16_t(position));
  return int16_t(position);
}

void ApplyStyle(const FormatLevel *style, FormatLevel *level, Proc *proc) {
  level->style = style->style;
  if (style->size) level->size = style->size;
  if (style->colour != kColourInherit) {
    level->colour = style->colour;
    proc->save.textColor = style->colour;
  }
  level->attributes &= ~kAttrOffMask;
  if (style->attributes) {
    for (int i = 0; i < kAttributeKinds; ++i) {
      uint32_t on = 1u << (kAttrOnShift + i);
      uint32_t off = 1u << i;
      if (style->attributes & on)
        level->attributes |= on;
      else if (style->attributes & off)
        level->attributes &= ~on;
    }
  }
  level->modes |= style->modes;
  level->indent = style->indent < 0 ? int16_t(0) : AddIndent(level->indent, style->indent);
  if (style->align) {
    if (style->align & kAlignFromAttribute)
      level->align = uint8_t(ParseAlign(proc));
    else if (style->align & kAlignRight)
      level->align = kAlignRight;
    else if (style->align & kAlignCenter)
      level->align = kAlignCenter;
    else if (style->align & kAlignJustify)
      level->align = kAlignJustify;
    else
      level->align = kAlignLeft;
  }
  if (style->layout & kLayoutNormal)
    level->layout = uint8_t((level->layout | kLayoutNormal) & ~kLayoutPreformatted);
  else if (style->layout & kLayoutPreformatted)
    level->layout = uint8_t((level->layout | kLayoutPreformatted) & ~kLayoutNormal);
  if (style->font) level->font = style->font;
}

void ForgetLevelMemo(Proc *proc) {
  for (LevelMemo &m : proc->levelMemo) m = {0, -1, 0};
}

void MakeTagLevel(TokenRecord *token, Proc *proc) {
  if (token->style == kStyleExplicit) return;  // already carries a custom level
  if (token->style == 0 || token->style >= kStyleCount) {
    token->level = -1;
    return;
  }
  const FormatLevel *style = &proc->styles[token->style];
  // The merge depends on the enclosing level, the style row and, for a
  // style that takes the alignment from the tag, on its align attribute:
  // without one, the same level comes out every time.
  int16_t base = -1;
  const int16_t top = PeekElement(nullptr, nullptr, &base, nullptr, proc);
  if (top < 0) base = kMemoEmptyStack;
  const bool memoized =
      (base == kMemoEmptyStack || (base >= 0 && base < proc->levelPool.count)) &&
      (!(style->align & kAlignFromAttribute) || !HasAttribute(kAttrAlign, proc));
  LevelMemo *m = &proc->levelMemo[(uint32_t(uint16_t(base)) * 8u + token->style) % kLevelMemoSize];
  if (memoized && m->level >= 0 && m->base == base && m->style == token->style) {
    // What the merge does besides: a colour of the style is the text colour.
    if (style->colour != kColourInherit) proc->save.textColor = style->colour;
    token->level = m->level;
    return;
  }
  int16_t level = -1;
  if (MergedLevel(style, proc, &level)) {
    token->level = level;
    if (memoized && level >= 0) *m = {base, level, token->style};
  }
}

bool MakeCustomLevel(TokenRecord *token, const FormatLevel *style, Proc *proc) {
  if (!style) return true;
  int16_t level = -1;
  if (!MergedLevel(style, proc, &level)) return true;
  token->level = level;
  token->style = kStyleExplicit;
  return level >= 0;
}

void TransitionFormatting(int16_t from, int16_t to, uint32_t options, Proc *proc) {
  const FormatLevel *toRecord = LevelRecord(to, proc);
  if (!toRecord) return;
  // Both records are read in place: nothing called below adds to the level
  // pool before the last look at them (the paragraph break and the indents
  // come last, and read the pool afresh).
  const FormatLevel &next = *toRecord;
  const FormatLevel *fromRecord = (options & kTransitionFromNone) ? nullptr : LevelRecord(from, proc);
  const bool full = fromRecord == nullptr;
  static constexpr FormatLevel kNoLevel{};
  const FormatLevel &prev = full ? kNoLevel : *fromRecord;

  SendAttributes(prev.attributes, next.attributes, proc);
  if (full || prev.size != next.size) SoEmitSize(proc, next.size);
  if (full || prev.align != next.align) EmitAlignment(next.align, proc);
  if (full || ((prev.layout ^ next.layout) & kLayoutMask))
    SoValue(proc, SO_VALUE_LAYOUT, (next.layout & kLayoutPreformatted) ? kLayoutValuePreformatted : kLayoutValueNormal,
            0, 0);
  if (full || prev.font != next.font) EmitFont(next.font, proc);
  if (full || prev.colour != next.colour) {
    proc->save.textColor = next.colour;
    SoTextColor(proc, 0, next.colour & kColourRgbMask);
  }
  if (full) {
    // Bits that no level carries (table, link, head ...) stay as they are.
    proc->save.modeFlags |= next.modes;
  } else if (prev.modes != next.modes) {
    proc->save.modeFlags &= ~(prev.modes & ~next.modes);
    proc->save.modeFlags |= next.modes & ~prev.modes;
  }
  if (full || prev.indent != next.indent) {
    if (proc->save.paraFlags & (kParaOpen | kParaText)) ParagraphBreak(proc);
    UpdateIndents(proc);
  }
}

void ReassertFormatting(Proc *proc) {
  int16_t level = -1;
  PeekElement(nullptr, nullptr, &level, nullptr, proc);
  TransitionFormatting(0, level, kTransitionFromNone, proc);
}

void EmitAlignment(uint8_t alignment, Proc *proc) {
  uint32_t code;
  if (alignment & kAlignLeft)
    code = 1;
  else if (alignment & kAlignRight)
    code = 2;
  else if (alignment & kAlignCenter)
    code = 3;
  else if (alignment & kAlignJustify)
    code = 4;
  else
    return;
  SoValue(proc, SO_VALUE_ALIGN, code, 0, 0);
  SoValue(proc, SO_VALUE_ALIGNEND, 0, 0, 2);
}

void SendIndents(Proc *proc) {
  const FormatLevel *level = CurrentLevel(proc);
  if (!level) return;
  const SaveData &s = proc->save;
  const int32_t listLevel = s.listLevel;
  int32_t left = 0, right = 0, first = 0;
  if (s.modeFlags & kModeNoIndents) {
    // Literal text keeps its own spacing: no indents.
  } else if (s.modeFlags & kModeIndented) {
    left = kIndentStep * level->indent;
    if (listLevel >= 0) left += kIndentStep * (listLevel + 1);
    right = kIndentStep;
    first = left;
  } else if (listLevel >= 0) {
    const bool definition =
        listLevel < kListLevels && (s.lists[listLevel].kind & kListDefinition) != 0;
    if (definition) {
      left = first = kIndentStep * (level->indent + listLevel);
    } else {
      left = kIndentStep * (listLevel + 1);
      first = left;
      if (s.paraFlags & kParaHanging) first = left > kHangingIndent ? left - kHangingIndent : 0;
    }
  }
  const int32_t quote = kBlockquoteIndent * int32_t(s.blockquoteDepth);
  left += quote;
  right += quote;
  first += quote;
  if (left == proc->indents[0] && right == proc->indents[1] && first == proc->indents[2]) return;
  proc->indents[0] = left;
  proc->indents[1] = right;
  proc->indents[2] = first;
  SoValue(proc, SO_VALUE_INDENTS, uint32_t(left), uint32_t(right), uint32_t(first));
}

}  // namespace hf
