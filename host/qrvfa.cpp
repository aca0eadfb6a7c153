// The stand-in host's filter-access library: FASwitchFilterContext hands the
// filter the instance behind a direct-parse record by asking the factory the
// host library registered. The library keeps nothing else.
#include "qrvfa.h"

namespace {

QrvfaContextFactory g_factory = nullptr;
void *g_context = nullptr;

}  // namespace

extern "C" {

VW_HOST_EXPORT QrvfaContextFactory QrvfaSetContextFactory(QrvfaContextFactory factory, void *context) {
  QrvfaContextFactory previous = g_factory;
  g_factory = factory;
  g_context = context;
  return previous;
}

VW_HOST_EXPORT Proc *VW_CALL FASwitchFilterContext(void *block, VwRoutine *routines) {
  if (!g_factory) return nullptr;
  return g_factory(block, routines, g_context);
}

}  // extern "C"
