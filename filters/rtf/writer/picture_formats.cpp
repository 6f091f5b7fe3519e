/*
 * Matches picture data or a graphics filter number to the RTF control words for its format.
 * PictureFormatOfFilter searches the table; PictureFormatOfData tests the leading bytes against
 * one signature after another and, through WithSkip, returns a copy of the table row with the
 * number of header bytes to leave out. The table itself is constant, and its rows have a skip of
 * 0.
 */
#include "writer/picture_formats.h"

#include <cstring>
#include <string_view>

#include "pvx/pictures.h"
#include "shared/rtf_pictures.h"

namespace pvx {
namespace {

// The last row has filter 0, so looking up 0 finds the enhanced metafile, not nothing; a caller
// for whom 0 means "no filter" must test for it first.
constexpr RtfPictureFormat kFormats[] = {
    {kMetafileFilter, "\\wmetafile8 ", 0, false}, {kMacintoshFilter, "\\macpict ", 0, true},
    {kPngFilter, "\\pngblip ", 0, false},         {kJpegFilter, "\\jpegblip ", 0, false},
    {kBitmapFilter, "\\dibitmap0 ", 0, false},    {0, "\\emfblip ", 0, false},
};

constexpr size_t kPlaceableHeader = 22;
constexpr size_t kBitmapFileHeader = 14;
constexpr size_t kPictPreamble = 512;

// Reading past the end gives 0, a value no signature test here accepts, so short data fails to
// match.
uint32_t Le16(std::span<const uint8_t> d, size_t at) {
    return at + 2 <= d.size() ? uint32_t{d[at]} | uint32_t{d[at + 1]} << 8 : 0;
}
uint32_t Le32(std::span<const uint8_t> d, size_t at) {
    return Le16(d, at) | Le16(d, at + 2) << 16;
}
// A literal passed as bytes ends at its first NUL; a signature that holds one needs an explicit
// length, as in IsMacPictureAt.
bool Has(std::span<const uint8_t> d, std::string_view bytes, size_t at = 0) {
    return d.size() >= at + bytes.size() &&
           std::memcmp(d.data() + at, bytes.data(), bytes.size()) == 0;
}

// A Windows metafile header: memory or disk metafile, nine words, version 1 or 3.
bool IsMetafile(std::span<const uint8_t> d, size_t at) {
    uint32_t version = Le16(d, at + 4);
    // The 18 bytes are the nine words of the header.
    return d.size() >= at + 18 && (Le16(d, at) == 1 || Le16(d, at) == 2) && Le16(d, at + 2) == 9 &&
           (version == 0x0100 || version == 0x0300);
}

// A bitmap information header (core, version 3, 4 or 5) with its one plane.
bool IsBitmapInfo(std::span<const uint8_t> d, size_t at) {
    uint32_t size = Le32(d, at);
    // The core header has 16-bit width and height, which puts its plane count at offset 8; the
    // longer headers have 32-bit ones, hence 12.
    if (size == 12) return Le16(d, at + 8) == 1;
    return (size == 40 || size == 108 || size == 124) && Le16(d, at + 12) == 1;
}

// A picture opens with a 2-byte size and an 8-byte frame, so its version marker starts at offset
// 10.
bool IsMacPictureAt(std::span<const uint8_t> d, size_t at) {
    return Has(d, "\x11\x01", at + 10) || Has(d, std::string_view("\x00\x11\x02\xFF", 4), at + 10);
}

// The filter must have a row in kFormats, as the lookup is dereferenced untested.
RtfPictureFormat WithSkip(int filter, size_t skip) {
    RtfPictureFormat f = *PictureFormatOfFilter(filter);
    f.skip = static_cast<int32_t>(skip);
    return f;
}

}  // namespace

std::optional<RtfPictureFormat> PictureFormatOfFilter(int filter) {
    for (const RtfPictureFormat& f : kFormats) {
        if (f.filter == filter) return f;
    }
    return std::nullopt;
}

std::optional<RtfPictureFormat> PictureFormatOfData(std::span<const uint8_t> d) {
    if (Has(d, "\xD7\xCD\xC6\x9A") && IsMetafile(d, kPlaceableHeader)) {
        return WithSkip(kMetafileFilter, kPlaceableHeader);
    }
    if (IsMetafile(d, 0)) return WithSkip(kMetafileFilter, 0);
    if (Has(d, "\x89PNG\r\n\x1A\n")) return WithSkip(kPngFilter, 0);
    if (Has(d, "\xFF\xD8\xFF")) return WithSkip(kJpegFilter, 0);
    if (Le32(d, 0) == 1 && Has(d, " EMF", 40)) return WithSkip(0, 0);
    // The group holds the bitmap from its information header on, so the 14 bytes of file header
    // are skipped.
    if (Has(d, "BM") && IsBitmapInfo(d, kBitmapFileHeader)) {
        return WithSkip(kBitmapFilter, kBitmapFileHeader);
    }
    if (IsBitmapInfo(d, 0)) return WithSkip(kBitmapFilter, 0);
    // Tried after the other formats because the marker can be as short as two bytes and sits
    // behind ten unchecked ones.
    if (IsMacPictureAt(d, 0)) return WithSkip(kMacintoshFilter, 0);
    if (IsMacPictureAt(d, kPictPreamble)) return WithSkip(kMacintoshFilter, kPictPreamble);
    return std::nullopt;
}

}  // namespace pvx
