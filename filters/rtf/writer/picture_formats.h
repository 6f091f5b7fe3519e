// The picture formats a "\pict" group holds as they are, and how each is told by its first
// bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace pvx {

struct RtfPictureFormat {
    int filter;         // the graphics filter number of the format; 0 when it has none
    const char* words;  // the control words after "\pict " that name the format
    int32_t skip;       // leading bytes RTF does not keep: a file header in front of the data
    bool points;        // the group gives its sizes in points rather than twips
};

// A picture's first bytes go this far for its format to be told (the version marker of a
// Macintosh picture behind its 512-byte preamble).
inline constexpr size_t kPictureHeadBytes = 524;

// The format of picture data by its first bytes, or none.
std::optional<RtfPictureFormat> PictureFormatOfData(std::span<const uint8_t> head);
// The format of a graphics filter number, or none; its skip is 0.
std::optional<RtfPictureFormat> PictureFormatOfFilter(int filter);

}  // namespace pvx
