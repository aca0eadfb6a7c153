/*
 * texthost.h - the two pieces every host of the filter needs, shared by the
 * examples: a host stream over a document held in memory, and output
 * routines that turn the filter's calls into plain UTF-8 text.
 *
 * The filter describes a document as calls on routines the host installs by
 * slot number (SO_* in htmlfilter.h). A text host needs only a few:
 *   SO_EMITCHAR     one 16-bit character unit
 *   SO_CHARSET      the character set of the units that follow
 *   SO_EMITCONTROL  a tab or a line break
 *   SO_EMITBREAK    the end of a paragraph, of a table row or cell, of the document
 *   SO_RANGEBEGIN / SO_RANGEEND  regions such as the title or a comment,
 *                   whose text is not part of the body
 *   SO_VALUE        code 0x58 says whether the text is preformatted
 * Every other slot keeps the filter's empty routine.
 */
#ifndef TEXTHOST_H
#define TEXTHOST_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <htmlfilter.h>

/* ------------------------------------------------------------------------ */
/* The host stream: the filter reads the document only through it            */
/* ------------------------------------------------------------------------ */

typedef struct MemoryStream {
  HostStream routines; /* first, so that the object is a HostStream to the filter */
  const unsigned char *data;
  uint32_t size;
  uint32_t pos;
} MemoryStream;

/* The 2nd routine: at most count bytes (the filter asks for 2048); 0 bytes
 * read means the end of the document. */
static int32_t VW_CALL MemoryRead(HostStream *self, void *buffer, uint32_t count, uint32_t *got) {
  MemoryStream *s = (MemoryStream *)self;
  uint32_t n = s->size - s->pos;
  if (n > count) n = count;
  memcpy(buffer, s->data + s->pos, n);
  s->pos += n;
  *got = n;
  return 0;
}

/* The 4th routine: origin 0 counts from the beginning, 2 from the end. */
static int32_t VW_CALL MemorySeek(HostStream *self, int32_t origin, int32_t offset) {
  MemoryStream *s = (MemoryStream *)self;
  int64_t target = (origin == VW_SEEK_END ? (int64_t)s->size : 0) + offset;
  if ((origin != VW_SEEK_SET && origin != VW_SEEK_END) || target < 0 || target > (int64_t)s->size)
    return -1;
  s->pos = (uint32_t)target;
  return 0;
}

/* The 5th routine: the current byte position. */
static int32_t VW_CALL MemoryTell(HostStream *self, uint32_t *pos) {
  *pos = ((MemoryStream *)self)->pos;
  return 0;
}

/* Reads a whole file into a MemoryStream. Returns 0, or -1 with a message. */
static int OpenMemoryStream(MemoryStream *s, const char *path) {
  FILE *f = fopen(path, "rb");
  unsigned char *data = NULL;
  size_t size = 0, cap = 0, n;
  if (!f) {
    perror(path);
    return -1;
  }
  do {
    if (size == cap) {
      unsigned char *grown = (unsigned char *)realloc(data, cap = cap ? 2 * cap : 65536);
      if (!grown) break;
      data = grown;
    }
    n = fread(data + size, 1, cap - size, f);
    size += n;
  } while (n > 0);
  if (ferror(f) || size == cap || size > 0x7FFFFFFF) {
    /* (size == cap: the buffer could not grow; positions are 32-bit) */
    fprintf(stderr, "%s: cannot read the whole file\n", path);
    fclose(f);
    free(data);
    return -1;
  }
  fclose(f);
  memset(s, 0, sizeof *s);
  s->routines.Read = MemoryRead;
  s->routines.Seek = MemorySeek;
  s->routines.Tell = MemoryTell;
  s->data = data;
  s->size = (uint32_t)size;
  return 0;
}

static void CloseMemoryStream(MemoryStream *s) { free((void *)s->data); }

/* ------------------------------------------------------------------------ */
/* The text host: output routines writing UTF-8                               */
/* ------------------------------------------------------------------------ */

/* Host character-set codes announced with SO_CHARSET that this host reads
 * exactly. Under Unicode the units are UTF-16 code units; under ISO 8859-1
 * each unit is a byte that equals its code point. Any other set (code pages,
 * double-byte sets: a unit is then lead and trail byte) would need a real
 * conversion, for instance with iconv; this small host prints ASCII from
 * them and U+FFFD for everything else. */
#define HOST_CHARSET_UNICODE VW_HOST_CHARSET_UNICODE /* 0x14B00000 */
#define HOST_CHARSET_LATIN1 0x00080101u

/* Everything the text host knows about the document it is printing. A host
 * that jumps back in the document saves this together with the filter's
 * save record, since the filter restores only its own state. */
typedef struct TextState {
  uint32_t charset;     /* set of the coming units (SO_CHARSET); re-sent by every read call */
  uint32_t hidden;      /* open ranges whose text is not body text */
  uint16_t highSurrogate; /* the first half of a pair, waiting for the second */
  uint8_t preformatted; /* line layout 0x492: a paragraph break ends only the line */
  uint8_t started;      /* some text has been printed */
  uint8_t pendingSpace; /* a space, printed only if more text follows on the line */
  uint8_t pendingBreak; /* 0 none, 1 end of line, 2 end of paragraph (blank line) */
  uint8_t ended;        /* the end-of-document break has come */
} TextState;

typedef struct TextHost {
  TextState state;
  FILE *out; /* where the text goes; null: only into the preview below */
  size_t written;   /* bytes put out */
  char preview[64]; /* the first bytes of the text, with line ends as spaces */
  size_t previewLength;
} TextHost;

/* Output routines get the host's two 32-bit user values last (VwSetUser).
 * They carry the TextHost pointer: its low half in user 1, its high half in
 * user 2 (0 on a 32-bit host). */
static void SetTextHost(TextHost *host, VwSetUserFn setUser, Proc *proc) {
  uint64_t address = (uint64_t)(uintptr_t)host;
  setUser((uint32_t)address, (uint32_t)(address >> 32), proc);
}

static TextHost *GetTextHost(uint32_t user1, uint32_t user2) {
  return (TextHost *)(uintptr_t)(((uint64_t)user2 << 32) | user1);
}

static void PutBytes(TextHost *h, const char *bytes, size_t n) {
  size_t i;
  if (h->out) fwrite(bytes, 1, n, h->out);
  h->written += n;
  for (i = 0; i < n && h->previewLength < sizeof h->preview - 1; ++i) {
    if (bytes[i] == '\n' && h->previewLength == 0) continue; /* the break before the text */
    h->preview[h->previewLength++] = bytes[i] == '\n' ? ' ' : bytes[i];
  }
  h->preview[h->previewLength] = 0;
}

/* Puts out what is pending before the next visible character. */
static void FlushPending(TextHost *h) {
  TextState *s = &h->state;
  if (s->pendingBreak && s->started) PutBytes(h, "\n\n", s->pendingBreak);
  else if (s->pendingSpace) PutBytes(h, " ", 1);
  s->pendingBreak = 0;
  s->pendingSpace = 0;
  s->started = 1;
}

static void PutCodePoint(TextHost *h, uint32_t c) {
  char b[4];
  size_t n;
  if (c == ' ' && !h->state.preformatted) {
    h->state.pendingSpace = h->state.started && !h->state.pendingBreak;
    return;
  }
  FlushPending(h);
  if (c < 0x80) {
    b[0] = (char)c;
    n = 1;
  } else if (c < 0x800) {
    b[0] = (char)(0xC0 | c >> 6);
    b[1] = (char)(0x80 | (c & 0x3F));
    n = 2;
  } else if (c < 0x10000) {
    b[0] = (char)(0xE0 | c >> 12);
    b[1] = (char)(0x80 | (c >> 6 & 0x3F));
    b[2] = (char)(0x80 | (c & 0x3F));
    n = 3;
  } else {
    b[0] = (char)(0xF0 | c >> 18);
    b[1] = (char)(0x80 | (c >> 12 & 0x3F));
    b[2] = (char)(0x80 | (c >> 6 & 0x3F));
    b[3] = (char)(0x80 | (c & 0x3F));
    n = 4;
  }
  PutBytes(h, b, n);
}

/* Ends the line (1) or the paragraph (2); nothing is printed until text
 * follows, so empty paragraphs leave no trace. */
static void EndLine(TextHost *h, uint8_t kind) {
  TextState *s = &h->state;
  s->pendingSpace = 0;
  if (s->pendingBreak < kind) s->pendingBreak = kind;
}

/* A half of a surrogate pair left alone is not a character. */
static void DropLoneSurrogate(TextHost *h) {
  if (h->state.highSurrogate) PutCodePoint(h, 0xFFFD);
  h->state.highSurrogate = 0;
}

static int32_t VW_CALL TextEmitChar(uint32_t unit, uint32_t u1, uint32_t u2) {
  TextHost *h = GetTextHost(u1, u2);
  TextState *s = &h->state;
  if (s->hidden) return 0;
  if (s->charset == HOST_CHARSET_UNICODE) {
    /* UTF-16 units arrive as they are: a character beyond U+FFFF is two. */
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      DropLoneSurrogate(h);
      s->highSurrogate = (uint16_t)unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (s->highSurrogate)
        PutCodePoint(h, 0x10000 + ((uint32_t)(s->highSurrogate - 0xD800) << 10) + (unit - 0xDC00));
      else
        PutCodePoint(h, 0xFFFD);
      s->highSurrogate = 0;
    } else {
      DropLoneSurrogate(h);
      PutCodePoint(h, unit);
    }
  } else if (s->charset == HOST_CHARSET_LATIN1 && unit < 0x100) {
    PutCodePoint(h, unit);
  } else {
    PutCodePoint(h, unit < 0x80 ? unit : 0xFFFD);
  }
  return 0;
}

static int32_t VW_CALL TextCharset(uint32_t code, uint32_t u1, uint32_t u2) {
  TextHost *h = GetTextHost(u1, u2);
  h->state.charset = code;
  return 0;
}

static int32_t VW_CALL TextEmitControl(uint32_t code, uint32_t u1, uint32_t u2) {
  TextHost *h = GetTextHost(u1, u2);
  if (h->state.hidden) return 0;
  DropLoneSurrogate(h);
  if (code == SO_CONTROL_TAB) {
    FlushPending(h);
    PutBytes(h, "\t", 1);
  } else if (code == SO_CONTROL_LINEBREAK) {
    EndLine(h, 1);
  }
  return 0;
}

/* The result of a paragraph break tells the filter whether to end the read
 * call there; this host reads on (0). jumpback.c installs its own. */
static int32_t VW_CALL TextEmitBreak(uint32_t type, uint32_t value, uint32_t u1, uint32_t u2) {
  TextHost *h = GetTextHost(u1, u2);
  (void)value;
  DropLoneSurrogate(h);
  if (h->state.hidden && type != SO_BREAK_DOCUMENT) return 0;
  switch (type) {
    case SO_BREAK_PARAGRAPH: EndLine(h, h->state.preformatted ? 1 : 2); break;
    case SO_BREAK_ROW: EndLine(h, 1); break;
    case SO_BREAK_CELL: h->state.pendingSpace = h->state.started && !h->state.pendingBreak; break;
    case SO_BREAK_DOCUMENT:
      if (h->state.started) PutBytes(h, "\n", 1);
      h->state.ended = 1;
      break;
    default: break;
  }
  return 0;
}

/* Document properties (the title, meta values) and hidden regions (comments,
 * noframes, footnote bodies) come as ranges; their text is left out here. A
 * hidden region is closed with the number 0xFFFFFFFF rather than its own,
 * so the host counts open ranges by code. */
static int IsAsideRange(uint32_t code) { return code == SO_RANGE_PROPERTY || code == SO_RANGE_HIDDEN; }

static int32_t VW_CALL TextRangeBegin(uint32_t code, uint32_t number, const void *record, uint32_t u1, uint32_t u2) {
  TextHost *h = GetTextHost(u1, u2);
  (void)number;
  (void)record;
  if (IsAsideRange(code)) h->state.hidden++;
  return 0;
}

static int32_t VW_CALL TextRangeEnd(uint32_t code, uint32_t number, uint32_t u1, uint32_t u2) {
  TextHost *h = GetTextHost(u1, u2);
  (void)number;
  if (IsAsideRange(code) && h->state.hidden > 0) h->state.hidden--;
  return 0;
}

static int32_t VW_CALL TextValue(uint32_t code, uint32_t a, uint32_t b, uint32_t c, uint32_t u1, uint32_t u2) {
  TextHost *h = GetTextHost(u1, u2);
  (void)b;
  (void)c;
  if (code == SO_VALUE_LAYOUT) h->state.preformatted = a == 0x492;
  return 0;
}

static void InitTextHost(TextHost *h, FILE *out) {
  memset(h, 0, sizeof *h);
  h->state.charset = HOST_CHARSET_UNICODE;
  h->out = out;
}

/* Installs the text routines; call after VwLocalUp, which resets every slot
 * to the empty routine. */
static void InstallTextRoutines(VwSetSoRtnFn setSoRtn, Proc *proc) {
  setSoRtn(SO_EMITCHAR, (VwRoutine)TextEmitChar, proc);
  setSoRtn(SO_CHARSET, (VwRoutine)TextCharset, proc);
  setSoRtn(SO_EMITCONTROL, (VwRoutine)TextEmitControl, proc);
  setSoRtn(SO_EMITBREAK, (VwRoutine)TextEmitBreak, proc);
  setSoRtn(SO_RANGEBEGIN, (VwRoutine)TextRangeBegin, proc);
  setSoRtn(SO_RANGEEND, (VwRoutine)TextRangeEnd, proc);
  setSoRtn(SO_VALUE, (VwRoutine)TextValue, proc);
}

/* Takes a file type such as 0x456 or 1110; returns 0 for a bad one. */
static uint16_t ParseFileType(const char *text) {
  char *end;
  unsigned long v = strtoul(text, &end, 0);
  return *text && !*end && v > 0 && v <= 0xFFFF ? (uint16_t)v : 0;
}

#endif /* TEXTHOST_H */
