#include "writer/font_table.h"

#include <string>
#include <vector>

#include "pvx/codepage.h"
#include "pvx/stream.h"
#include "shared/rtf_keywords.h"
#include "writer/characters.h"
#include "writer/rtf_output.h"

namespace pvx {

namespace {

struct Rename {
    const char* pattern;
    const char* name;
};

// Each list is searched in order and the first name found in the font's name replaces it.
constexpr Rename kMacFirst[] = {
    {"Arial", "Helvetica"},
    {"Courier New", "Courier"},
    {"Times New Roman", "Times Roman"},
};
constexpr Rename kMacSecond[] = {
    {"New Century", "New Century Schlbk"}, {"Times", "Times"},
    {"Avant Garde", "Avant Garde"},        {"AvantGarde", "Avant Garde"},
    {"ZapfChancery", "Zapf Chancery"},     {"Zapf Chancery", "Zapf Chancery"},
    {"Dingbats", "Zapf Dingbats"},         {"Helvetica Narrow", "Helvetica-Narrow"},
};
constexpr Rename kOther[] = {
    {"New Century", "NewCenturySchlbk"},
    {"ZapfChancery", "ZapfChancery"},
    {"Zapf Chancery", "ZapfChancery"},
    {"Zapf Dingbats", "ZapfDingbats"},
    {"Helvetica Narrow", "Helvetica-Narrow"},
    {"Avant Garde", "AvantGarde"},
    {"AvantGarde", "AvantGarde"},
};

struct FamilyHint {
    const char* pattern;
    const char* family;
};
constexpr FamilyHint kFamilies[] = {
    {"Symbol", "decor"},  {"helv", "swiss"},    {"AvantGarde", "swiss"}, {"Courier", "modern"},
    {"Bookman", "roman"}, {"Modern", "modern"}, {"NewCentury", "roman"}, {"Palatino", "roman"},
    {"Script", "script"}, {"Zapf", "decor"},
};

using FaceName = std::vector<TextChar>;

// A name of code page 437 (a font-map file's, a name of the writer's own) in the output set.
FaceName FaceOf437(const char* name) {
    FaceName face;
    for (; *name != '\0'; ++name) {
        const auto c = static_cast<unsigned char>(*name);
        face.push_back(c < 128 ? TextChar{c, 0} : OutputCharOf(kCodePage437, c));
    }
    return face;
}

// The bytes the name shows in the output set, for the searches by name.
std::string FaceBytes(const FaceName& face) {
    std::string bytes;
    for (const TextChar& t : face)
        bytes += static_cast<char>(t.byte == 0 ? '_' : t.byte);
    return bytes;
}

template <size_t N>
void RenameByList(FaceName& face, const Rename (&list)[N]) {
    const std::string bytes = FaceBytes(face);
    for (const Rename& r : list) {
        if (StrFindNoCase(bytes.c_str(), r.pattern) != nullptr) {
            face = FaceOf437(r.name);
            return;
        }
    }
}

// Bytes that would end the entry or the table early, or start a control word, cannot stand in
// a font name: a name from the document must not be able to change the RTF around it. A
// character named by its Unicode number stays; only its stand-in is such a byte.
FaceName CleanName(std::span<const TextChar> name) {
    FaceName clean;
    for (TextChar t : name) {
        const int c = t.byte;
        if (c < 32 || c == ';' || c == '{' || c == '}' || c == '\\') {
            if (t.unicode == 0) continue;
            t.byte = 0;
        }
        clean.push_back(t);
    }
    return clean;
}

// A family word is letters only; anything else would be read as more RTF.
std::string CleanFamily(const char* family) {
    std::string clean;
    for (; *family != '\0'; ++family) {
        char c = *family;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) clean += c;
    }
    return clean.empty() ? std::string("nil") : clean;
}

// The entry is no text: the text position and the last text character stay where they were.
void WriteFaceName(const FaceName& face) {
    RtfWriterState& w = Writer();
    const int last_character = w.doc.writer_last_character;
    WriteTextChars(face);
    w.doc.writer_last_character = last_character;
}

}  // namespace

int PrefixEqualNoCase(const char* text, const char* prefix) {
    auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (*text == '\0') return -1;
        if (upper(static_cast<unsigned char>(*text)) != upper(static_cast<unsigned char>(*prefix)))
            return -1;
    }
    return 0;
}

int WriteFontEntry(int number, std::span<const TextChar> name, const char* family) {
    FaceName face = CleanName(name);
    std::string kind = CleanFamily(family);
    const std::string bytes = FaceBytes(face);
    if (PrefixEqualNoCase(bytes.c_str(), "HELV") == 0 ||
        PrefixEqualNoCase(bytes.c_str(), "SWISS") == 0) {
        kind = "swiss";
    }
    if (Writer().char_set == kRtfMac) {
        RenameByList(face, kMacFirst);
        RenameByList(face, kMacSecond);
    } else {
        RenameByList(face, kOther);
    }
    const std::string renamed = FaceBytes(face);
    for (const FamilyHint& hint : kFamilies) {
        if (StrFindNoCase(renamed.c_str(), hint.pattern) != nullptr) {
            kind = hint.family;
            break;
        }
    }
    OutRtfByte('{');
    WriteKeyword(kw::kF, number);
    OutUnbyte();
    OutRtfByte('\\');
    OutRtfByte('f');
    OutRtfString(kind.c_str());
    OutRtfByte(' ');
    WriteFaceName(face);
    OutRtfByte(';');
    OutRtfByte('}');
    if (number % 5 == 0) WriteCrLf();
    return 0;
}

int AddRtfFont(RtfFontRange range, const char* name, const char* family) {
    return AddRtfFont(range, FaceOf437(name), family);
}

int AddRtfFont(RtfFontRange range, std::span<const TextChar> name, const char* family) {
    RtfWriterState& w = Writer();
    if (w.font_count >= kFontMapRows) return -1;
    int number = w.font_count;
    WriteFontEntry(number, name, family);
    w.font_map[number] = range;
    ++w.font_count;
    return number;
}

int RtfFontForNumber(int number) {
    const RtfWriterState& w = Writer();
    for (int i = 0; i < w.font_count; ++i) {
        if (number >= w.font_map[i].first && number <= w.font_map[i].last) {
            return i == w.line_draw_font || i == w.symbol_font ? 0 : i;
        }
    }
    return 0;
}

}  // namespace pvx
