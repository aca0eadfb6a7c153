/*
 * jumpback - reads a document once, keeping a reading point at every
 * paragraph, then jumps back to the paragraphs asked for and prints them.
 *
 *   usage: jumpback [-t FILE-TYPE] FILE            lists the paragraphs that print anything
 *          jumpback [-t FILE-TYPE] FILE N [N...]   prints paragraph N (any order)
 *
 * The filter reads forward only, but its whole reading state is one 552-byte
 * record without pointers. After a read call the host copies it out
 * (VwGetData) together with the stream position (VwStreamTell); later it
 * copies both back (VwSetData, VwStreamSeek) and reads on from there.
 *
 * Like a host engine, this program loads the library at run time and knows
 * it only through the routine table of VwGetRtns, so it needs the header
 * alone to build:
 *   cc jumpback.c $(pkg-config --cflags htmlfilter) -ldl -o jumpback
 * It loads HTMLFILTER_LIBRARY, by default the soname (HTMLFILTER_SONAME),
 * which the dynamic loader looks up as usual (LD_LIBRARY_PATH, the system
 * folders); the CMake build compiles in the full path of the library found.
 */
#include <dlfcn.h>

#include "texthost.h"

#ifndef HTMLFILTER_LIBRARY
#define HTMLFILTER_LIBRARY HTMLFILTER_SONAME
#endif

/* The entry points this host calls, taken from the routine table. */
typedef struct Filter {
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
} Filter;

static int LoadFilter(Filter *f) {
  VwRoutine table[VW_RTN_TABLE_SIZE] = {0};
  VwGetRtnsFn getRtns;
  void *library = dlopen(HTMLFILTER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "jumpback: %s\n", dlerror());
    return -1;
  }
  /* (The cast through a data pointer is how dlsym results are used.) */
  *(void **)&getRtns = dlsym(library, "VwGetRtns");
  if (!getRtns) {
    fprintf(stderr, "jumpback: %s exports no VwGetRtns\n", HTMLFILTER_LIBRARY);
    return -1;
  }
  /* The version says how much of the table the host has room for: 29 fills
   * all VW_RTN_TABLE_SIZE positions; positions 0 to 17 are always written. */
  getRtns(table, 29);
  f->open = (VwStreamOpenFn)table[VW_RTN_STREAMOPEN];
  f->section = (VwStreamSectionFn)table[VW_RTN_STREAMSECTION];
  f->read = (VwStreamReadFn)table[VW_RTN_STREAMREAD];
  f->tell = (VwStreamTellFn)table[VW_RTN_STREAMTELL];
  f->seek = (VwStreamSeekFn)table[VW_RTN_STREAMSEEK];
  f->getData = (VwGetDataFn)table[VW_RTN_GETDATA];
  f->setData = (VwSetDataFn)table[VW_RTN_SETDATA];
  f->localUp = (VwLocalUpFn)table[VW_RTN_LOCALUP];
  f->localDown = (VwLocalDownFn)table[VW_RTN_LOCALDOWN];
  f->allocProc = (VwAllocProcFn)table[VW_RTN_ALLOCPROC];
  f->freeProc = (VwFreeProcFn)table[VW_RTN_FREEPROC];
  f->setUser = (VwSetUserFn)table[VW_RTN_SETUSER];
  f->setSoRtn = (VwSetSoRtnFn)table[VW_RTN_SETSORTN];
  f->close = (VwStreamCloseFn)table[VW_RTN_STREAMCLOSE];
  return 0;
}

/* A reading point: the filter's state, the stream position, and the host's
 * own state at that moment (the filter re-sends its formatting when a read
 * call starts, but the host's bookkeeping, such as which ranges are open, is
 * the host's to keep). */
typedef struct Point {
  unsigned char save[VW_SAVEDATA_SIZE];
  uint32_t position;
  TextState text;
} Point;

/* While reading, the host returns 1 from every paragraph break: the filter
 * then ends the read call right there (breaks inside tables and inside
 * property texts do not end it). */
static int stopAtParagraphs = 1;

static int32_t VW_CALL StopAtParagraphBreak(uint32_t type, uint32_t value, uint32_t u1, uint32_t u2) {
  TextEmitBreak(type, value, u1, u2);
  return type == SO_BREAK_PARAGRAPH && stopAtParagraphs;
}

int main(int argc, char **argv) {
  Filter f;
  MemoryStream stream;
  TextHost host;
  StreamRecord *record = NULL;
  HostStream *ours;
  VwFileInfo info;
  Proc *proc;
  Point *points = NULL;
  size_t count = 0, cap = 0, i;
  uint16_t fileType = VW_FILETYPE_HTML;
  int arg = 1, status = 0;

  if (argc > 2 && strcmp(argv[1], "-t") == 0) {
    if (!(fileType = ParseFileType(argv[2]))) argc = 0;
    arg = 3;
  }
  if (argc <= arg) {
    fprintf(stderr, "usage: %s [-t FILE-TYPE] FILE [PARAGRAPH...]\n", argv[0]);
    return 2;
  }
  if (LoadFilter(&f) != 0 || OpenMemoryStream(&stream, argv[arg]) != 0) return 1;
  InitTextHost(&host, NULL); /* the first reading prints nothing */

  proc = f.allocProc();
  if (!proc) return 1;
  f.localUp(&stream.routines, &record, proc);
  InstallTextRoutines(f.setSoRtn, proc);
  f.setSoRtn(SO_EMITBREAK, (VwRoutine)StopAtParagraphBreak, proc);
  SetTextHost(&host, f.setUser, proc);
  f.open(record, fileType, 0, &info, proc);
  f.section(record, proc);

  /* The first reading: a point before every read call. Point k is where
   * paragraph k + 1 begins; the first is kept right after the section start. */
  while (!host.state.ended) {
    Point *p;
    if (count == cap) {
      Point *grown = (Point *)realloc(points, (cap = cap ? 2 * cap : 64) * sizeof *points);
      if (!grown) return 1;
      points = grown;
    }
    p = &points[count++];
    f.getData(p->save, proc);
    f.tell(record, &p->position);
    p->text = host.state;
    host.written = host.previewLength = 0;
    host.preview[0] = 0;
    f.read(record, proc);
    /* (Only the last line end is printed without text before it.) */
    if (!argv[arg + 1] && host.written)
      printf("%4zu  %s\n", count, host.previewLength ? host.preview : "(the end of the document)");
    /* A careful host gives up when read calls stop advancing. */
    if (count > 2 && p->position == p[-1].position && p[-1].position == p[-2].position) {
      fputs("jumpback: the filter stopped advancing\n", stderr);
      return 1;
    }
  }

  /* Jumps: restore the filter's record, the position and the host's state,
   * then one read call gives exactly that paragraph. */
  host.out = stdout;
  for (i = arg + 1; i < (size_t)argc; ++i) {
    char *end;
    unsigned long n = strtoul(argv[i], &end, 10);
    if (*end || n < 1 || n > count) {
      fprintf(stderr, "jumpback: no paragraph %s (1 to %zu)\n", argv[i], count);
      status = 2;
      continue;
    }
    f.setData(points[n - 1].save, proc);
    if (f.seek(record, &points[n - 1].position) != 0) {
      fprintf(stderr, "jumpback: cannot seek to paragraph %lu\n", n);
      status = 1;
      continue;
    }
    host.state = points[n - 1].text;
    f.read(record, proc);
  }

  f.close(record, proc);
  f.localDown(record, &ours);
  f.freeProc(proc);
  CloseMemoryStream(&stream);
  free(points);
  return status;
}
