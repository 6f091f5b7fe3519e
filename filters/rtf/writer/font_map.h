// The font-map file: a fixed list of RTF fonts that replaces the document's own, each naming
// the intermediate font numbers it stands for.
//
// One entry a line: a number, optionally "-" and a second number, ";", the font name and
// optionally "," and an RTF family word. A letter in the numbers stands for its place in the
// alphabet; "#" before the ";" starts a comment; a line counts only when its line end is read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "writer/writer_state.h"

namespace pvx {

inline constexpr int kFontMapFileSize = 3000;

struct FontMapEntry {
    RtfFontRange range;
    std::string name;
    std::string family;  // empty: none given
};

// The entries of a font-map text, at most 74.
std::vector<FontMapEntry> ParseFontMapText(std::string_view text);

// Reads the run's font-map file whole (up to 3000 bytes) into text: 0, or -1 when it cannot
// be read.
int LoadFontMapFile(std::string& text);
// -1 when status is -1 or the text holds no entry; otherwise writes every entry into the
// font table (numbered from 0, ranges into RtfFontMap), sets the font count and returns 0.
int ParseFontMap(int status, std::string_view text);

}  // namespace pvx
