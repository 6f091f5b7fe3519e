// The font-map file: lines of a font name, ";" and a value that replace the document's font
// list. The file is the filter's own, found beside the filter library or else beside the
// document; a document never names it.
#pragma once

#include <cstdint>

#include "reader/reader_state.h"

namespace pvx::rtf {

// At most this much of the file is read.
inline constexpr int kFontMapText = 3000;
// Names are compared on their first 79 characters.
inline constexpr int kFontMapNameCompare = 79;

struct FontMapEntry {
    int32_t value = 0;           // a font number, or -1 for a replacement face name
    const char* name = nullptr;  // into the map text
};

struct FontMap {
    char text[kFontMapText + 1] = {};
    FontMapEntry entries[kFontEntries];
    int count = 0;
};

// The map's text into map.text; the number of bytes read, or -1 when no file can be opened.
int ReadFontMap(const RtfReader& r, FontMap& map);
// Parses the first `length` bytes of map.text in place into entries; the number of entries.
int ParseFontMapLines(FontMap& map, int length);

}  // namespace pvx::rtf
