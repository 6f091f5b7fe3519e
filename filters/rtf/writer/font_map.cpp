/*
 * Replaces the document's fonts with a list read from a text file. LoadFontMapFile fetches the
 * text and returns a status, ParseFontMap takes both and stops on -1, and ParseFontMapText splits
 * the text into entries that are then added to the font table in file order. A missing file and a
 * text without entries both end in -1.
 */
#include "writer/font_map.h"

#include "pvx/files.h"
#include "pvx/siblings.h"
#include "writer/font_table.h"

namespace pvx {

namespace {

bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}

}  // namespace

// Walks the text one character at a time, with field saying which part of the line it is in.
// "3-7;Text,swiss" and a line end give the range 3 to 7, the name "Text" and the family "swiss".
std::vector<FontMapEntry> ParseFontMapText(std::string_view text) {
    enum class Field { Range, Comment, Name, Family };
    std::vector<FontMapEntry> entries;
    Field field = Field::Range;
    int64_t first = 0;
    int64_t second = 0;
    bool has_second = false;
    bool on_second = false;
    std::string name;
    std::string family;
    auto reset = [&] {
        field = Field::Range;
        first = second = 0;
        has_second = on_second = false;
        name.clear();
        family.clear();
    };
    for (size_t i = 0; i < text.size() && entries.size() < kMaxMapFileFonts; ++i) {
        char c = text[i];
        if (IsLineEnd(c)) {
            // Runs of line ends count as one.
            while (i + 1 < text.size() && IsLineEnd(text[i + 1]))
                ++i;
            if (field == Field::Comment) {
                field = Field::Range;
                continue;
            }
            // Only a line that got past its ";" makes an entry.
            if (field == Field::Name || field == Field::Family) {
                FontMapEntry e;
                e.range.first = static_cast<int32_t>(first);
                // A single number stands for a range of one.
                e.range.last = static_cast<int32_t>(has_second ? second : first);
                e.name = name;
                e.family = family;
                entries.push_back(std::move(e));
            }
            reset();
            continue;
        }
        switch (field) {
            case Field::Range: {
                int64_t& value = on_second ? second : first;
                // The largest value this can reach is 999999999, which still fits the int32_t
                // casts above.
                if (c >= '0' && c <= '9') {
                    // Numbers past any font number the intermediate format can carry stop
                    // growing.
                    if (value < 100000000) value = value * 10 + (c - '0');
                } else if (c >= 'A' && c <= 'Z') {
                    // A letter replaces what was read so far: "C" is 3, and so is "1C".
                    value = c - 'A' + 1;
                } else if (c >= 'a' && c <= 'z') {
                    value = c - 'a' + 1;
                } else if (c == '-') {
                    on_second = has_second = true;
                } else if (c == '#') {
                    field = Field::Comment;
                } else if (c == ';') {
                    field = Field::Name;
                }
                break;
            }
            case Field::Comment:
                break;
            case Field::Name:
                if (c == ';') {
                    name.clear();  // the name follows the last ";" of the line
                } else if (c == ',') {
                    field = Field::Family;
                } else {
                    name += c;
                }
                break;
            case Field::Family:
                family += c;
                break;
        }
    }
    // A last line without a line end has not been added.
    return entries;
}

// The map belongs to the installation: it is read from beside the filter library only, by its
// own name, and never from the working directory of the process, from where a file could
// rename the fonts of every document converted there.
int LoadFontMapFile(std::string& text) {
    const std::string& given = Writer().font_map_name;
    text.clear();
    // Only the part after the last separator is kept, so "maps/a.map" becomes "a.map". A name that
    // ends in a separator leaves nothing and fails below.
    const size_t cut = given.find_last_of("/\\:");
    const std::string name = cut == std::string::npos ? given : given.substr(cut + 1);
    const std::string directory = FilterDirectory();
    if (name.empty() || directory.empty()) return -1;
    // No separator is put between the two, so this relies on the directory ending in one.
    const std::string path = directory + name;
    FileHandle file = FileOpenMode(path.c_str(), 1);
    if (file == kNoFile) return -1;
    // Sized for the read and cut to the bytes received afterwards. A line cut off at the limit has
    // no line end and so yields no entry.
    text.resize(kFontMapFileSize);
    int32_t n = FileRead(file, text.data(), kFontMapFileSize);
    FileClose(file);
    if (n < 0) {
        text.clear();
        return -1;
    }
    text.resize(static_cast<size_t>(n));
    return 0;
}

int ParseFontMap(int status, std::string_view text) {
    if (status == -1) return -1;
    std::vector<FontMapEntry> entries = ParseFontMapText(text);
    if (entries.empty()) return -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        const FontMapEntry& e = entries[i];
        // Without a family word the first entry gets "nil" and later ones "roman".
        const char* family = !e.family.empty() ? e.family.c_str() : i == 0 ? "nil" : "roman";
        AddRtfFont(e.range, e.name.c_str(), family);
    }
    return 0;
}

}  // namespace pvx
