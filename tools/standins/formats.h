// What the stand-ins know of the file formats: the numbers of the filters that read them,
// their signatures, and the size of a picture.
//
// These libraries stand in for the graphics filters and recognition libraries of other
// products, which the filters call but which are not part of this system. They are built
// beside the filters under the names the filters search for, so that pictures and embedded
// objects take the same road as in an installed product.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace standin {

// Filter numbers: the document filters of this system, and the graphics formats.
enum FormatNumber : int {
    kNotKnown = 0,
    kRtf = 19,
    kExcel = 21,
    kTarnly = 33,
    kWordPerfect6 = 48,
    kWord6 = 49,
    kBitmap = 513,
    kMacPicture = 602,
    kWordPerfectGraphic = 606,
    kMetafile = 610,
    kWordPerfectGraphic2 = 615,
    kPng = 620,
    kJpeg = 621,
};

// The graphics format of picture data by its first bytes, or kNotKnown.
int GraphicsFormat(std::span<const uint8_t> data);
// A document format of this system by its first bytes (compound files aside), or kNotKnown.
int DocumentFormat(std::span<const uint8_t> data);

// A picture's size in twips, when its data tells it.
struct PictureSize {
    int32_t width = 0;
    int32_t height = 0;
};
std::optional<PictureSize> MeasurePicture(int format, std::span<const uint8_t> data);

// The bytes a graphics filter hands on for data of its format: a Windows metafile without
// its placeable header (what a target that embeds metafiles stores), anything else as it is.
std::span<const uint8_t> PictureBody(int format, std::span<const uint8_t> data);

}  // namespace standin
