// The reader's state for pictures and embedded objects.
#pragma once

#include <cstdint>

namespace pvx::rtf {

struct PictureState {
    // A \bin in the picture header: the data is that many raw bytes, this many still to come.
    bool binary = false;
    int32_t binary_left = 0;
    // \objw and \objh in twips, kept from one object to the next; \objscalex and
    // \objscaley in percent, back to 100 after every object's data.
    int32_t object_width = 0;
    int32_t object_height = 0;
    int32_t object_scale_x = 100;
    int32_t object_scale_y = 100;
};

}  // namespace pvx::rtf
