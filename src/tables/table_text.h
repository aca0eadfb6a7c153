// Running text inside the table passes, taken straight from the stream
// buffer instead of one token per character. The measuring reads its widths
// from it; the passes that look only at tags (the row description, the skip
// over a nested table) pass over it. A run holds exactly the characters that
// NextTableToken would return one by one as character tokens: it ends before
// "<" and "&" (markup and references are the token reader's), at the end of
// the buffer (whose refill is the token reader's too), and where decoding a
// character ends the reading.
#pragma once
#include <stdint.h>

#include "frame/proc.h"
#include "lexer/chars.h"
#include "tables/tables_int.h"

namespace hf {

// True when the run can be read from the buffer byte by byte: the reading
// goes on (a stop request does not end a table pass) and every ASCII byte is
// a character of its own. The table passes never switch the character set,
// so this holds for the whole run.
inline bool TableTextPossible(const Proc *proc) { return Reading(proc) && ByteDecoding(proc); }

// Passes over a run of text. Characters above 0x7F are decoded as the token
// reader decodes them (a lead byte takes its trail bytes, whatever they are).
inline void SkipTableText(Proc *proc) {
  if (!TableTextPossible(proc)) return;
  StreamRecord *s = proc->stream;
  if (s->remaining <= 0) return;
  // The cursor is kept in registers and the stream record brought up to
  // date before each decoding (which takes bytes itself) and at the end.
  const uint8_t *p = s->next;
  const uint8_t *end = p + s->remaining;
  while (p < end) {
    const uint8_t b = *p;
    if (EndsTextRun(b)) break;
    ++p;
    if (b >= 0x80) {
      s->remaining = int16_t(end - p);
      s->next = p;
      DecodeSlow(proc, b);
      // A refill for the trail bytes leaves the record as the token reader
      // would find it.
      if (!Reading(proc) || s->remaining <= 0) return;
      p = s->next;
      end = p + s->remaining;
    }
  }
  s->remaining = int16_t(end - p);
  s->next = p;
}

}  // namespace hf
