/*
 * Recognises picture and document data by its first bytes and works out a picture's size in twips.
 * GraphicsFormat and DocumentFormat try signatures in a fixed order and return a filter number;
 * MeasurePicture takes such a number and picks the size reader for it. Each size reader takes
 * width and height from the header, scales them and passes them through Sized, which turns a zero
 * or negative side into no size. The integer helpers give 0 past the end of the data, so a
 * truncated header reads as zeros. No state is kept between calls.
 */
#include "formats.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace standin {
namespace {

constexpr int kTwipsPerInch = 1440;
constexpr int kScreenDpi = 96;
constexpr size_t kPlaceableHeader = 22;
// A Macintosh picture file has 512 bytes ahead of the picture proper.
constexpr size_t kPictPreamble = 512;

uint16_t Le16(std::span<const uint8_t> d, size_t at) {
    return at + 2 <= d.size() ? static_cast<uint16_t>(d[at] | d[at + 1] << 8) : 0;
}
int16_t SLe16(std::span<const uint8_t> d, size_t at) {
    return static_cast<int16_t>(Le16(d, at));
}
uint32_t Le32(std::span<const uint8_t> d, size_t at) {
    return at + 4 <= d.size() ? uint32_t{Le16(d, at)} | uint32_t{Le16(d, at + 2)} << 16 : 0;
}
uint16_t Be16(std::span<const uint8_t> d, size_t at) {
    return at + 2 <= d.size() ? static_cast<uint16_t>(d[at] << 8 | d[at + 1]) : 0;
}
int16_t SBe16(std::span<const uint8_t> d, size_t at) {
    return static_cast<int16_t>(Be16(d, at));
}
uint32_t Be32(std::span<const uint8_t> d, size_t at) {
    return at + 4 <= d.size() ? uint32_t{Be16(d, at)} << 16 | Be16(d, at + 2) : 0;
}

// A literal turned into a string_view ends at its first zero byte, so a signature containing one
// must be passed with its length.
bool Has(std::span<const uint8_t> d, std::string_view bytes, size_t at = 0) {
    return d.size() >= at + bytes.size() &&
           std::memcmp(d.data() + at, bytes.data(), bytes.size()) == 0;
}

bool IsPlaceable(std::span<const uint8_t> d) {
    return Has(d, "\xD7\xCD\xC6\x9A");
}

// A metafile header: type 1 (memory) or 2 (disk), nine words, version 1 or 3.
bool IsMetafileHeader(std::span<const uint8_t> d, size_t at) {
    // Data too short reads as type 0 and is refused, so the size test can follow the reads.
    uint16_t type = Le16(d, at);
    uint16_t version = Le16(d, at + 4);
    return d.size() >= at + 18 && (type == 1 || type == 2) && Le16(d, at + 2) == 9 &&
           (version == 0x0100 || version == 0x0300);
}

bool IsPictAt(std::span<const uint8_t> d, size_t at) {
    // The version mark follows a two-byte size and an eight-byte frame: 11 01 for version 1, 00 11
    // 02 FF for version 2.
    return Has(d, "\x11\x01", at + 10) || Has(d, std::string_view("\x00\x11\x02\xFF", 4), at + 10);
}

// A bitmap without its file header: a plausible information header.
bool IsDib(std::span<const uint8_t> d) {
    // The header begins with its own size, which also places the plane count: at byte 8 in the
    // 12-byte form, at byte 12 in the longer ones. That count must be 1.
    uint32_t size = Le32(d, 0);
    if (size == 12) return Le16(d, 8) == 1;
    return (size == 40 || size == 108 || size == 124) && Le16(d, 12) == 1;
}

int32_t ToTwips(int64_t units, int64_t per_inch) {
    if (per_inch <= 0) return 0;
    // 192 pixels at 96 per inch give 192 * 1440 / 96 = 2880 twips. Multiplying first keeps the
    // fraction of an inch, and the absolute value admits mirrored pictures.
    int64_t twips = std::llabs(units) * kTwipsPerInch / per_inch;
    return static_cast<int32_t>(std::min<int64_t>(twips, INT32_MAX));
}

std::optional<PictureSize> Sized(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return std::nullopt;
    return PictureSize{width, height};
}

std::optional<PictureSize> MetafileSize(std::span<const uint8_t> d) {
    if (!IsPlaceable(d)) return std::nullopt;  // only the placeable header knows the inch
    // The bounds are signed: left -100 and right 1340 make a width of 1440 units. An inch of 0
    // gives 0 twips and so no size.
    int64_t width = int64_t{SLe16(d, 10)} - SLe16(d, 6);
    int64_t height = int64_t{SLe16(d, 12)} - SLe16(d, 8);
    uint16_t inch = Le16(d, 14);
    return Sized(ToTwips(width, inch), ToTwips(height, inch));
}

std::optional<PictureSize> BitmapSize(std::span<const uint8_t> d) {
    // The information header follows a 14-byte file header, or starts the data when there is none.
    size_t info = Has(d, "BM") ? 14 : 0;
    uint32_t header = Le32(d, info);
    if (header == 12) {
        return Sized(ToTwips(Le16(d, info + 4), kScreenDpi),
                     ToTwips(Le16(d, info + 6), kScreenDpi));
    }
    auto width = static_cast<int32_t>(Le32(d, info + 4));
    // A negative height marks rows stored top down; ToTwips drops the sign.
    auto height = static_cast<int32_t>(Le32(d, info + 8));
    auto dpi = [](uint32_t per_metre) {
        // Pixels per metre to dots per inch, rounded: 3780 gives (960120 + 5000) / 10000 = 96. An
        // unset value of 0 falls back to the screen's resolution.
        int64_t v = (int64_t{per_metre} * 254 + 5000) / 10000;
        return v > 0 ? v : kScreenDpi;
    };
    return Sized(ToTwips(width, dpi(Le32(d, info + 24))), ToTwips(height, dpi(Le32(d, info + 28))));
}

std::optional<PictureSize> PngSize(std::span<const uint8_t> d) {
    // The header chunk comes first: 8 bytes of signature, then 8 of length and type, then width
    // and height.
    uint32_t width = Be32(d, 16);
    uint32_t height = Be32(d, 20);
    int64_t dpi_x = kScreenDpi;
    int64_t dpi_y = kScreenDpi;
    // The chunks before the image data, for a physical size.
    for (size_t at = 8; at + 12 <= d.size();) {
        uint32_t length = Be32(d, at);
        // A chunk has 12 bytes besides its data (length, type, checksum). The loop condition
        // guarantees them, so the subtraction cannot wrap.
        if (Has(d, "IDAT", at + 4) || length > d.size() - at - 12) break;
        // Unit 1 is the metre; otherwise the values give only the pixels' proportions and the
        // default resolution stays.
        if (Has(d, "pHYs", at + 4) && length >= 9 && d[at + 16] == 1) {
            dpi_x = (int64_t{Be32(d, at + 8)} * 254 + 5000) / 10000;
            dpi_y = (int64_t{Be32(d, at + 12)} * 254 + 5000) / 10000;
        }
        at += 12 + size_t{length};
    }
    if (dpi_x <= 0) dpi_x = kScreenDpi;
    if (dpi_y <= 0) dpi_y = kScreenDpi;
    return Sized(ToTwips(width, dpi_x), ToTwips(height, dpi_y));
}

std::optional<PictureSize> JpegSize(std::span<const uint8_t> d) {
    int64_t dpi_x = kScreenDpi;
    int64_t dpi_y = kScreenDpi;
    for (size_t at = 2; at + 4 <= d.size();) {
        if (d[at] != 0xFF) return std::nullopt;
        uint8_t marker = d[at + 1];
        // Extra FF bytes may pad the space before a marker, so move on by one and look again.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        uint16_t length = Be16(d, at + 2);
        // The length counts its own two bytes, so a smaller value cannot be right.
        if (length < 2) return std::nullopt;
        if (marker == 0xE0 && Has(d, std::string_view("JFIF\0", 5), at + 4) && length >= 14) {
            uint8_t units = at + 11 < d.size() ? d[at + 11] : 0;
            uint16_t x = Be16(d, at + 12);
            uint16_t y = Be16(d, at + 14);
            if (units == 1 && x > 0 && y > 0) {
                dpi_x = x;
                dpi_y = y;
            } else if (units == 2 && x > 0 && y > 0) {
                // Dots per centimetre to dots per inch, rounded: 38 gives (9652 + 50) / 100 = 97.
                dpi_x = (x * 254 + 50) / 100;
                dpi_y = (y * 254 + 50) / 100;
            }
        }
        // C4, C8 and CC lie in the range of the frame markers but do not start a frame.
        bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // After the length come one byte of sample precision, then the height, and only then
            // the width.
            return Sized(ToTwips(Be16(d, at + 7), dpi_x), ToTwips(Be16(d, at + 5), dpi_y));
        }
        at += 2 + size_t{length};
    }
    return std::nullopt;
}

std::optional<PictureSize> PictSize(std::span<const uint8_t> d) {
    size_t at = IsPictAt(d, kPictPreamble) ? kPictPreamble : 0;
    // The frame is stored as top, left, bottom, right. A point is 20 twips, so a height of 100
    // gives 2000.
    int32_t height = int32_t{SBe16(d, at + 6)} - SBe16(d, at + 2);
    int32_t width = int32_t{SBe16(d, at + 8)} - SBe16(d, at + 4);
    return Sized(width * 20, height * 20);  // points
}

// The start record of a WordPerfect graphic: its image size in 1/1200 inch.
std::optional<PictureSize> WpgSize(std::span<const uint8_t> d) {
    constexpr size_t kRecord = 16;
    // A length byte of FF announces a longer length field, which would shift the size fields, so
    // such a record gives no size.
    if (d.size() < kRecord + 8 || d[kRecord] != 0x0F || d[kRecord + 1] == 0xFF) return std::nullopt;
    return Sized(ToTwips(Le16(d, kRecord + 4), 1200), ToTwips(Le16(d, kRecord + 6), 1200));
}

}  // namespace

int GraphicsFormat(std::span<const uint8_t> d) {
    if (IsPlaceable(d) || IsMetafileHeader(d, 0)) return kMetafile;
    if (Has(d, "\x89PNG\r\n\x1A\n")) return kPng;
    if (Has(d, "\xFF\xD8\xFF")) return kJpeg;
    // Plain text can begin with "BM" too, so a plausible information header must follow. The min
    // keeps subspan within short data.
    if (Has(d, "BM") && IsDib(d.subspan(std::min<size_t>(14, d.size())))) return kBitmap;
    if (IsDib(d)) return kBitmap;
    if (Has(d, "\xFFWPC") && d.size() >= 16 && d[8] == 1 && d[9] == 0x16) {
        if (d[10] == 1) return kWordPerfectGraphic;
        if (d[10] == 2) return kWordPerfectGraphic2;
        return kNotKnown;
    }
    // Tried last, since a few bytes this far into the data are a weaker sign than an opening
    // signature.
    if (IsPictAt(d, kPictPreamble) || IsPictAt(d, 0)) return kMacPicture;
    return kNotKnown;
}

int DocumentFormat(std::span<const uint8_t> d) {
    if (Has(d, "{\\rtf")) return kRtf;
    // WordPerfect graphics share this opening; byte 9 tells the document (0A) from the graphic
    // (16).
    if (Has(d, "\xFFWPC") && d.size() >= 16 && d[8] == 1 && d[9] == 0x0A && d[10] == 2) {
        return kWordPerfect6;
    }
    // The openings the Tarnly Pro reader accepts, and its encrypted form (which it refuses
    // itself, with its own result).
    for (std::string_view opening : {"[ver]\r\n\t4\r\n", "[ver]\r\r\n\t4\r\r\n", "[ver]\n\t4\n",
                                     "[ver]\r\n\t3\r\n", "[encrypt]"}) {
        if (Has(d, opening)) return kTarnly;
    }
    if (Has(d, "[ver]\r\n\t4\r\n", 4)) return kTarnly;
    // A BIFF2 to BIFF5 worksheet or workbook: its BOF record.
    if (d.size() >= 8 && d[0] == 9 && (d[1] == 0 || d[1] == 2 || d[1] == 4 || d[1] == 8) &&
        (d[2] == 4 || d[2] == 6 || d[2] == 8) && d[3] == 0) {
        return kExcel;
    }
    return kNotKnown;
}

std::optional<PictureSize> MeasurePicture(int format, std::span<const uint8_t> d) {
    switch (format) {
        case kMetafile:
            return MetafileSize(d);
        case kBitmap:
            return BitmapSize(d);
        case kPng:
            return PngSize(d);
        case kJpeg:
            return JpegSize(d);
        case kMacPicture:
            return PictSize(d);
        case kWordPerfectGraphic:
            return WpgSize(d);
        default:
            return std::nullopt;
    }
}

std::span<const uint8_t> PictureBody(int format, std::span<const uint8_t> d) {
    if (format == kMetafile && IsPlaceable(d) && d.size() >= kPlaceableHeader) {
        return d.subspan(kPlaceableHeader);
    }
    return d;
}

}  // namespace standin
