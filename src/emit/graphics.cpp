// IMAGES PENDING: the image announcement does nothing until the image tags
// exist; headings, notes and list bullets already call it at the right
// places. The image tags' implementation replaces this file.
#include "emit/emit.h"

namespace hf {

void AnnounceGraphicById(int32_t, int32_t, int32_t, int32_t, int32_t, Proc *) {}

}  // namespace hf
