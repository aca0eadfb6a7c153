/*
 * plaintext - prints the text of an HTML document, a blank line between
 * paragraphs: the smallest complete host of the filter.
 *
 *   usage: plaintext FILE [FILE-TYPE]      (FILE-TYPE: 0x44D unless given)
 *
 * It links the filter library and calls the entry points directly:
 *   cc plaintext.c $(pkg-config --cflags --libs htmlfilter) -o plaintext
 * or, with CMake: target_link_libraries(plaintext PRIVATE htmlfilter::htmlfilter).
 * (jumpback.c loads the library at run time instead, as a host engine does.)
 */
#include "texthost.h"

int main(int argc, char **argv) {
  MemoryStream stream;
  TextHost host;
  StreamRecord *record = NULL;
  HostStream *ours;
  VwFileInfo info;
  uint32_t before, after, stalled = 0;
  Proc *proc;
  uint16_t fileType = VW_FILETYPE_HTML;

  if (argc < 2 || argc > 3 || (argc == 3 && !(fileType = ParseFileType(argv[2])))) {
    fprintf(stderr, "usage: %s FILE [FILE-TYPE]\n", argv[0]);
    return 2;
  }
  if (OpenMemoryStream(&stream, argv[1]) != 0) return 1;
  InitTextHost(&host, stdout);

  /* One instance per document. VwLocalUp makes the filter's buffered stream
   * over ours and resets every output slot, so the routines come after it. */
  proc = VwAllocProc();
  if (!proc) {
    fputs("plaintext: out of memory\n", stderr);
    return 1;
  }
  VwLocalUp(&stream.routines, &record, proc);
  InstallTextRoutines(VwSetSoRtn, proc);
  SetTextHost(&host, VwSetUser, proc);

  VwStreamOpen(record, fileType, 0, &info, proc);
  VwStreamSection(record, proc);

  /* Each read call returns at a stop the host asked for, before a table, or
   * at the end of the document. The end shows as the break SO_BREAK_DOCUMENT
   * (VwStreamRead returns 0 either way); this host asks for no stops, so one
   * call normally reads the whole document, but a host must not rely on it.
   * A careful host also gives up when read calls stop advancing. */
  do {
    VwStreamTell(record, &before);
    VwStreamRead(record, proc);
    VwStreamTell(record, &after);
    stalled = after == before ? stalled + 1 : 0;
  } while (!host.state.ended && stalled < 3);

  VwStreamClose(record, proc);
  VwLocalDown(record, &ours);
  VwFreeProc(proc);
  CloseMemoryStream(&stream);
  if (!host.state.ended) {
    fputs("plaintext: the filter stopped advancing before the end of the document\n", stderr);
    return 1;
  }
  return 0;
}
