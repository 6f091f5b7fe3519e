// The RTF writer's state for pictures and embedded objects.
#pragma once

#include <cstdint>

#include "pvx/pictures.h"

namespace pvx {

struct RtfPictureState {
    // The last PictureHeader: its kind and its sizes (values 4 to 7), twips.
    int32_t kind = kPictureUnknown;
    int32_t width = 0;
    int32_t height = 0;
    int32_t goal_width = 0;
    int32_t goal_height = 0;
    // The size the embedded object being written is shown at, which the picture of its result
    // takes; -1 when no object has set one.
    int32_t object_width = -1;
    int32_t object_height = -1;
    // What the picture routines are handed for a conversion or an export.
    PictureInfo export_info;
};

}  // namespace pvx
