// The image announcement that tag handlers outside the image tags call: a
// source already registered with the host, shown at the current position.
#pragma once
#include <stdint.h>

#include "frame/proc.h"

namespace hf {

// Announces the image whose source text has the host string id `stringId`,
// with an alternative-text id (-1 none), a border and a size (0 = none).
void AnnounceGraphicById(int32_t stringId, int32_t altId, int32_t border, int32_t width, int32_t height,
                         Proc *proc);

}  // namespace hf
