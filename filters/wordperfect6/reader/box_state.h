// What one box function collects before it writes its frame.
#pragma once

#include <cstdint>
#include <string>

namespace pvx::wp6 {

// A box names its packets by up to 16 prefix IDs; further IDs are not kept.
inline constexpr int kBoxPrefixSlots = 16;
// The longest picture file name a box keeps.
inline constexpr size_t kPictureNameMax = 511;

// Frame kinds.
inline constexpr uint8_t kFrameKindFlag = 0x80;  // bit 7 of the content byte
inline constexpr uint8_t kFrameImage = 0x02;     // content type 3
inline constexpr uint8_t kFrameType4 = 0x01;     // content type 4

struct BoxState {
    uint8_t frame_kind = 0;
    int32_t anchor = 0;  // 2 in the text, 0 the paragraph, 1 the page
    int32_t vertical_alignment = 0;
    int32_t horizontal_alignment = 0;
    int32_t horizontal_reference = 0;
    int32_t vertical_reference = 0;
    int32_t wrap = 0;
    int32_t width = 0;  // 0 when automatic
    int32_t height = 0;
    int32_t horizontal_position = 0;  // absolute
    int32_t vertical_position = 0;
    int32_t horizontal_offset = 0;  // signed
    int32_t vertical_offset = 0;
    int32_t border_widths[4] = {};
    uint16_t border_word = 0x1111;
    int32_t fill_percent = 0;
    int32_t inner_spacings[4] = {};  // negative: automatic
    int32_t prefix_ids[kBoxPrefixSlots] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                           -1, -1, -1, -1, -1, -1, -1, -1};
    std::string picture_name;
    int content_queue = -1;  // finished picture records from the box's graphics list
};

}  // namespace pvx::wp6
