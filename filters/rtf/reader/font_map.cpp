#include "reader/font_map.h"

#include <algorithm>
#include <string>

#include "pvx/files.h"
#include "pvx/siblings.h"
#include "reader/tokenizer.h"

namespace pvx::rtf {
namespace {

// The directory of a path with its separator, or "" when it has none.
std::string DirectoryOf(const std::string& path) {
    size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string BaseName(const std::string& path) {
    size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

int ReadFrom(const std::string& path, FontMap& map) {
    if (FileMissing(path.c_str()) != 0) return -1;
    int64_t size = FileSizeByName(path.c_str());
    FileHandle file = FileOpenMode(path.c_str(), 1);
    if (file == kNoFile) return -1;
    auto want = static_cast<int32_t>(std::clamp<int64_t>(size, 0, kFontMapText));
    int32_t got = want > 0 ? FileRead(file, map.text, want) : 0;
    FileClose(file);
    got = std::clamp<int32_t>(got, 0, want);
    map.text[got] = '\0';
    return got;
}

int LetterNumber(int c) {
    return (c | 0x20) - 'a' + 1;
}

}  // namespace

// The map is looked for beside the filter library, then beside the document; never in the
// working directory of the process, from where a file could change every document converted
// there (a document given without a folder stands in it, and so does its map).
int ReadFontMap(const RtfReader& r, FontMap& map) {
    std::string name = BaseName(r.font_map_name);
    if (name.empty()) return -1;
    if (std::string filter = FilterDirectory(); !filter.empty()) {
        if (int got = ReadFrom(filter + name, map); got >= 0) return got;
    }
    return ReadFrom(DirectoryOf(r.source_path) + name, map);
}

int ParseFontMapLines(FontMap& map, int length) {
    length = std::clamp(length, 0, kFontMapText);
    char* text = map.text;
    text[length] = '\0';
    map.count = 0;
    enum Phase { kBeforeName, kInName, kAfterSemicolon } phase = kBeforeName;
    const char* name = nullptr;
    int32_t value = 0;
    for (int i = 0; i < length; ++i) {
        int c = static_cast<unsigned char>(text[i]);
        if (c == '#') {
            // A comment runs to its line end, and the line end does not close an entry.
            while (i < length && !IsLineEnd(static_cast<unsigned char>(text[i])))
                ++i;
            while (i + 1 < length && IsLineEnd(static_cast<unsigned char>(text[i + 1])))
                ++i;
            continue;
        }
        if (IsLineEnd(c)) {
            if (phase == kAfterSemicolon && map.count < kFontEntries) {
                text[i] = '\0';
                map.entries[map.count++] = FontMapEntry{value, name};
            }
            phase = kBeforeName;
            value = 0;
            continue;
        }
        switch (phase) {
            case kBeforeName:
                if (c != ';') {
                    name = text + i;
                    phase = kInName;
                }
                break;
            case kInName:
                if (c == ';') {
                    text[i] = '\0';
                    phase = kAfterSemicolon;
                }
                break;
            case kAfterSemicolon:
                if (c == ';') {
                    text[i] = '\0';  // ends a replacement name where it stands
                } else if (value == -1) {
                    // inside a replacement name: its text, not a value
                } else if (IsDigit(c)) {
                    value = std::min<int32_t>(value * 10 + (c - '0'), 0x7FFF);
                } else if (IsLetter(c) && value == 0) {
                    int next = i + 1 < length ? static_cast<unsigned char>(text[i + 1]) : 0;
                    if (IsLetter(next)) {
                        name = text + i;
                        value = -1;
                    } else {
                        value = LetterNumber(c);
                    }
                }
                break;
        }
    }
    return map.count;
}

}  // namespace pvx::rtf
