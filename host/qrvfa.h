/*
 * qrvfa.h - the stand-in filter-access library (libqrvfa.so).
 *
 * The filter imports one function of the host's filter-access library,
 * FASwitchFilterContext, through which the direct parse interface finds the
 * instance behind a parse record. This stand-in gives one instance per parse
 * record: the host prepares the record (which filter, which stream, which
 * file type, which user values), the first FASwitchFilterContext for the
 * record makes the instance, later ones give the same instance, and the
 * host releases it after IODestroyHtml. The records are told apart by the
 * address of their Context block. The library is safe to use from several
 * threads, one record per thread.
 */
#ifndef QRVFA_H
#define QRVFA_H

#include "htmlfilter.h"

#ifdef __cplusplus
extern "C" {
#endif

/* How the instance of one parse record is made. */
typedef struct QrvfaContextSetup {
  const VwRoutine *Filter; /* the filter's routine table as VwGetRtns filled it */
  HostStream *Host;        /* the host stream the record reads */
  uint16_t FileType;       /* given to VwStreamOpen */
  uint32_t User1, User2;   /* given to VwSetUser */
  /* Null for an instance of the record's own; or the Context block of a
   * record prepared earlier, whose instance this record then uses too (with
   * a buffered stream record of its own over Host). The records' readings
   * stay apart, since every call loads its record's save record; the record
   * arrays are shared, so such records should not both hold tables, and
   * IODestroyHtml of any of them closes the shared stream, so it comes after
   * all of their readings. Release the sharing records before the one they
   * share with. */
  void *ShareWith;
} QrvfaContextSetup;

/* Prepares the parse record whose Context block is `block` (the setup is
 * copied). Returns 0, or -1 when the record is prepared already, an argument
 * is missing, or ShareWith names no prepared record. */
VW_HOST_EXPORT int32_t QrvfaPrepareContext(void *block, const QrvfaContextSetup *setup);

/* The first call for a prepared record makes its instance: VwAllocProc,
 * VwLocalUp over the host stream (the buffered stream record goes into the
 * record's Stream), VwSetUser and VwStreamOpen; no output routine is
 * installed (the filter takes them from the record). Later calls give the
 * same instance. Null for a record not prepared, or when the instance cannot
 * be made. */
VW_HOST_EXPORT Proc *VW_CALL FASwitchFilterContext(void *block, VwRoutine *routines);

/* Frees the record's buffered stream (VwLocalDown) and, unless it shares
 * another record's instance, its instance (VwFreeProc; the stream must have
 * been closed, as IODestroyHtml does), and forgets the record, which may
 * then be prepared again. */
VW_HOST_EXPORT void FAReleaseFilterContext(void *block);

#ifdef __cplusplus
}
#endif

#endif /* QRVFA_H */
