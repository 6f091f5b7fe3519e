#include "reader/font_table.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "pvx/catalogue.h"
#include "pvx/stream.h"
#include "reader/font_map.h"
#include "reader/skip_group.h"
#include "reader/tokenizer.h"
#include "reader/unconverted.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

constexpr char kLineDrawFace[] = "MS LineDraw";

// The document's list as the group gives it, before it becomes the table.
struct DocumentFonts {
    int32_t numbers[kFontEntries] = {};
    int32_t names[kFontEntries] = {};
    int listed = 0;
    char pool[kFontNamePool] = {};
    int pool_length = 0;
};

struct FontTableWork {
    DocumentFonts document;
    FontMap map;
};

// Reads the entries up to the brace that ends the table (consumed) or the end of the input.
void ReadDocumentFonts(RtfReader& r, DocumentFonts& fonts) {
    bool unbraced = false;
    bool in_entry = false;
    int slot = -1;       // the slot the entry's \f filled
    int name_start = 0;  // where the name being read begins in the pool
    for (;;) {
        int c = NextRtfByte();
        if (c == -1) return;
        if (!in_entry) {
            if (c == '}') return;
            if (c == '{' || c == '\\') {
                if (c == '\\') {
                    UnreadByte(c);
                    unbraced = true;
                }
                in_entry = true;
            }
            continue;
        }
        switch (c) {
            case '{':  // an alternative name, panose numbers and the like
                SkipGroupContent();
                NextRtfByte();
                r.input_level = std::max(r.input_level, 2);
                break;
            case '}':
                if (unbraced) return;
                in_entry = false;
                break;
            case '\\':
                if (ReadKeywordId(r) == kw::kF) {
                    int32_t number = ReadRtfNumber();
                    slot = fonts.listed;  // past 149 fonts the uncounted slot is reused
                    fonts.numbers[slot] = number;
                    fonts.names[slot] = name_start;
                    if (fonts.listed < kMaxDocumentFonts) ++fonts.listed;
                } else {
                    int next = DropParameterDigits();
                    if (next == '{' || next == '}' || next == '\\') UnreadByte(next);
                }
                break;
            case ';':
                fonts.pool[fonts.pool_length] = '\0';
                if (slot >= 0 && std::strcmp(fonts.pool + name_start, kLineDrawFace) == 0) {
                    r.fonts.line_draw_font = fonts.numbers[slot];
                }
                if (fonts.pool_length < kFontNamePool - 1) ++fonts.pool_length;
                name_start = fonts.pool_length;
                fonts.pool[name_start] = '\0';
                break;
            default:
                if (fonts.pool_length < kFontNamePool - 1) fonts.pool[fonts.pool_length++] = c;
                break;
        }
    }
}

// Copies a name into the table's pool. The pool holds every name a table can have; should
// one not fit, the entry gets the empty name at the pool's last byte, which is never written.
int32_t KeepName(RtfFontTable& table, int& used, const char* name) {
    size_t length = strnlen(name, kFontNamePool);
    if (used + length + 1 > kFontNamePool - 1) return kFontNamePool - 1;
    int32_t at = used;
    std::memcpy(table.name_pool + at, name, length);
    table.name_pool[at + length] = '\0';
    used += static_cast<int>(length) + 1;
    return at;
}

void UpperCopy(const char* name, char* out) {
    int n = 0;
    for (; name[n] != '\0' && n < kFontMapNameCompare; ++n) {
        char c = name[n];
        out[n] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    out[n] = '\0';
}

// The RTF number of the document font a map line names: the first whose name equals it, else
// the last whose name occurs inside it; -1 when none does.
int32_t MatchDocumentFont(const DocumentFonts& fonts, const char* map_name) {
    char wanted[kFontMapNameCompare + 1];
    char candidate[kFontMapNameCompare + 1];
    UpperCopy(map_name, wanted);
    int32_t inside = -1;
    for (int i = 0; i < fonts.listed; ++i) {
        UpperCopy(fonts.pool + fonts.names[i], candidate);
        if (std::strcmp(candidate, wanted) == 0) return fonts.numbers[i];
        if (std::strstr(wanted, candidate) != nullptr) inside = fonts.numbers[i];
    }
    return inside;
}

void BuildTable(RtfReader& r, const FontTableWork& work) {
    RtfFontTable& table = r.fonts;
    int used = 0;
    if (work.map.count == 0) {
        for (int i = 0; i < work.document.listed; ++i) {
            RtfFontEntry& e = table.entries[i];
            e.rtf_number = work.document.numbers[i];
            e.mapped_number = -1;
            e.name = KeepName(table, used, work.document.pool + work.document.names[i]);
        }
        table.count = work.document.listed;
        return;
    }
    for (int i = 0; i < work.map.count; ++i) {
        const FontMapEntry& m = work.map.entries[i];
        RtfFontEntry& e = table.entries[i];
        e.mapped_number = m.value;
        e.name = KeepName(table, used, m.name);
        e.rtf_number = MatchDocumentFont(work.document, m.name);
    }
    table.count = work.map.count;
    table.map_entry_count = work.map.count;
}

void WriteFontTableRecord(const RtfReader& r) {
    const RtfFontTable& table = r.fonts;
    bool mapped = FontMapInUse(r);
    CodeBegin(codes::FontTable);
    ParamDecWord(table.count);
    ParamDecWord(3);
    ParamHexByteUs(0);
    for (int i = 0; i < table.count; ++i) {
        const RtfFontEntry& e = table.entries[i];
        ParamDecWord(mapped ? e.mapped_number : e.rtf_number);
        ParamText(table.name_pool + e.name);
        ParamHexByteUs(0);
    }
    CodeEnd();
}

}  // namespace

int ReadFontTable(RtfReader& r, int id, int) {
    RtfFontTable& table = r.fonts;
    table.count = 0;
    table.map_entry_count = 0;
    table.line_draw_font = -1;
    std::unique_ptr<FontTableWork> work(new (std::nothrow) FontTableWork);
    if (!work) {
        SkipDestination(r, id);
        return 0;
    }
    ReadDocumentFonts(r, work->document);
    int length = ReadFontMap(r, work->map);
    if (length > 0) ParseFontMapLines(work->map, length);
    BuildTable(r, *work);
    WriteFontTableRecord(r);
    r.chars.mapped_font = FontNumberToIndex(r, r.chars.default_font);
    r.font_table_just_read = true;
    UnreadByte('}');
    return 0;
}

bool FontMapInUse(const RtfReader& r) {
    return r.fonts.map_entry_count > 0;
}

int32_t FontNumberToIndex(const RtfReader& r, int32_t rtf_number) {
    const RtfFontTable& table = r.fonts;
    for (int i = 0; i < table.count; ++i) {
        if (table.entries[i].rtf_number != rtf_number) continue;
        return FontMapInUse(r) ? table.entries[i].mapped_number : i;
    }
    return 0;
}

const char* FontIndexName(const RtfReader& r, int32_t index) {
    if (FontMapInUse(r)) return nullptr;
    if (index < 0 || index >= r.fonts.count) return kFallbackFace;
    return r.fonts.name_pool + r.fonts.entries[index].name;
}

const char* FontFaceName(const RtfReader& r, int32_t number) {
    if (!FontMapInUse(r)) return FontIndexName(r, number);
    const RtfFontTable& table = r.fonts;
    for (int i = 0; i < table.count; ++i) {
        if (table.entries[i].mapped_number == number)
            return table.name_pool + table.entries[i].name;
    }
    return nullptr;
}

void FreeFontTable(RtfReader& r) {
    r.fonts.count = 0;
    r.fonts.map_entry_count = 0;
}

}  // namespace pvx::rtf
