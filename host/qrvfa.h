// The stand-in filter-access library (libqrvfa.so): the one function the
// filter imports, FASwitchFilterContext, and the hook through which the host
// tells it how to find the instance behind a direct-parse record.
#pragma once
#include "htmlfilter.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Makes or finds the instance that belongs to the parse record whose block at
 * byte 552 is `block`; `routines` is the 121-slot table at byte 1060 of it. */
typedef Proc *(*QrvfaContextFactory)(void *block, VwRoutine *routines, void *context);

/* Installs the factory that FASwitchFilterContext calls (null removes it) and
 * returns the one it replaces. Without a factory FASwitchFilterContext
 * returns null. */
VW_HOST_EXPORT QrvfaContextFactory QrvfaSetContextFactory(QrvfaContextFactory factory, void *context);

#ifdef __cplusplus
}
#endif
