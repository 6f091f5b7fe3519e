#include "reader/font_table.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "pvx/catalogue.h"
#include "pvx/codepage.h"
#include "pvx/stream.h"
#include "reader/characters.h"
#include "reader/double_byte.h"
#include "reader/font_map.h"
#include "reader/skip_group.h"
#include "reader/tokenizer.h"
#include "reader/unconverted.h"
#include "reader/unicode.h"
#include "shared/rtf_keywords.h"

namespace pvx::rtf {
namespace {

constexpr char kLineDrawFace[] = "MS LineDraw";

// The document's list as the group gives it, before it becomes the table.
struct DocumentFonts {
    int32_t numbers[kFontEntries] = {};
    int32_t names[kFontEntries] = {};
    int32_t charsets[kFontEntries] = {};
    int listed = 0;
    char pool[kFontNamePool] = {};
    int pool_length = 0;
};

struct FontTableWork {
    DocumentFonts document;
    FontMap map;
};

// The entry being read: its slot, charset, and what its name lost.
struct FontEntryState {
    int slot = -1;       // the slot the entry's \f filled
    int name_start = 0;  // where the name being read begins in the pool
    int32_t charset = -1;
    bool dropped = false;     // a character of the name could not be carried
    std::string alternative;  // the \falt name
};

void NameByte(DocumentFonts& fonts, int c) {
    // The mark of a carried character is never a byte of the document's own.
    if (c == kCarriedMark) return;
    if (fonts.pool_length < kFontNamePool - 1)
        fonts.pool[fonts.pool_length++] = static_cast<char>(c);
}

// The code page of a face name's bytes. Writers of a two-byte document code page spell every
// name in it, whatever the font's own charset ("@\'82\'6c\'82\'72 Western" in charset 0).
int EntryCodePage(const RtfReader& r, const FontEntryState& e) {
    if (IsDoubleByteCodePage(r.ansi_code_page)) return r.ansi_code_page;
    return e.charset >= 0 && e.charset != 1 ? FontCharsetCodePage(e.charset) : r.ansi_code_page;
}

// A byte of a face name, from \'hh or as it stands: dropped when it begins a two-byte
// character, and from 128 on decoded in the name's code page.
void NamePageByte(RtfReader& r, DocumentFonts& fonts, FontEntryState& e, int byte) {
    const int code_page = EntryCodePage(r, e);
    if (DropDoubleByteCharacter(r, code_page, byte)) {
        e.dropped = true;
    } else if (byte >= 128) {
        if (!AppendTextByte(r, code_page, byte, fonts.pool, fonts.pool_length, kFontNamePool))
            e.dropped = true;
    } else if (byte >= 32) {
        NameByte(fonts, byte);
    }
}

void NameEscape(RtfReader& r, DocumentFonts& fonts, FontEntryState& e) {
    int high = HexDigitValue(NextRtfByte());
    int low = HexDigitValue(NextRtfByte());
    if (high < 0 || low < 0) return;
    NamePageByte(r, fonts, e, high * 16 + low);
}

void NameUnicode(RtfReader& r, DocumentFonts& fonts, FontEntryState& e) {
    int page = 0;
    int byte = 0;
    UnicodeResult result = ReadUnicodeKeyword(r, page, byte);
    if (result == UnicodeResult::kDropped) e.dropped = true;
    if (result != UnicodeResult::kCarried) return;
    if (page == kCodePageWindows && byte >= 32 && byte < 127) {
        NameByte(fonts, byte);
    } else {
        AppendCarried(fonts.pool, fonts.pool_length, kFontNamePool, page, byte);
    }
}

// The text of a {\*\falt ...} group up to its closing brace (consumed): its plain
// characters at its own level.
std::string ReadAlternativeName() {
    std::string name;
    ControlWordArea word;
    int depth = 1;
    for (int c = NextRtfByte(); c != -1; c = NextRtfByte()) {
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0) break;
        } else if (c == '\\') {
            int next = NextRtfByte();
            if (next == -1) break;
            if (IsLetter(next)) {
                UnreadByte(next);
                ReadWordLetters(word, NextRtfByte);
                int after = DropParameterDigits();
                if (after != kBlank && after != -1) UnreadByte(after);
            }
        } else if (depth == 1 && c >= 32 && c < 127 && (c != ' ' || !name.empty()) &&
                   name.size() < static_cast<size_t>(kFontMapNameCompare)) {
            name.push_back(static_cast<char>(c));
        }
    }
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// A nested group of an entry: {\*\falt name} keeps the name, for a face whose own name does
// not survive; any other group (panose numbers and the like) is skipped.
void EntryGroup(FontEntryState& e) {
    static constexpr char kAlternative[] = "\\*\\falt";
    int matched = 0;
    while (kAlternative[matched] != '\0') {
        int c = NextRtfByte();
        if (c != static_cast<unsigned char>(kAlternative[matched])) {
            if (c != -1) UnreadByte(c);
            break;
        }
        ++matched;
    }
    if (kAlternative[matched] == '\0') {
        e.alternative = ReadAlternativeName();
        return;
    }
    for (int i = matched; i > 0; --i)
        UnreadByte(static_cast<unsigned char>(kAlternative[i - 1]));
    SkipGroupContent();
    NextRtfByte();
}

// The name ends at ';'. One whose characters were all dropped takes the \falt name.
void EndName(RtfReader& r, DocumentFonts& fonts, FontEntryState& e) {
    fonts.pool[fonts.pool_length] = '\0';
    const char* name = fonts.pool + e.name_start;
    bool blank = std::strspn(name, " ") == std::strlen(name);
    if (e.dropped && blank && !e.alternative.empty()) {
        fonts.pool_length = e.name_start;
        for (char c : e.alternative)
            NameByte(fonts, static_cast<unsigned char>(c));
        fonts.pool[fonts.pool_length] = '\0';
    }
    if (e.slot >= 0 && std::strcmp(fonts.pool + e.name_start, kLineDrawFace) == 0) {
        r.fonts.line_draw_font = fonts.numbers[e.slot];
    }
    if (e.slot >= 0) fonts.charsets[e.slot] = e.charset;
    if (fonts.pool_length < kFontNamePool - 1) ++fonts.pool_length;
    e.name_start = fonts.pool_length;
    fonts.pool[e.name_start] = '\0';
    e.charset = -1;
    e.dropped = false;
    e.alternative.clear();
}

// A control word or symbol of an entry, its backslash read.
void EntryControl(RtfReader& r, DocumentFonts& fonts, FontEntryState& e) {
    int c = NextRtfByte();
    if (c == -1) return;
    if (c == '\'') {
        NameEscape(r, fonts, e);
        return;
    }
    if (c == '\\' || c == '{' || c == '}') {
        NameByte(fonts, c);
        return;
    }
    UnreadByte(c);
    int id = ReadKeywordId(r);
    std::string_view letters(r.word.letters, static_cast<size_t>(r.word.length));
    if (id == kw::kF) {
        int32_t number = ReadRtfNumber();
        e.slot = fonts.listed;  // past 149 fonts the uncounted slot is reused
        fonts.numbers[e.slot] = number;
        fonts.names[e.slot] = e.name_start;
        fonts.charsets[e.slot] = e.charset;
        if (fonts.listed < kMaxDocumentFonts) ++fonts.listed;
    } else if (id < 0 && letters == "fcharset") {
        e.charset = ReadRtfNumber();
    } else if (id < 0 && letters == "u") {
        NameUnicode(r, fonts, e);
    } else if (id < 0 && letters == "uc") {
        SetUnicodeSkip(r);
    } else {
        int next = DropParameterDigits();
        if (next == '{' || next == '}' || next == '\\') UnreadByte(next);
    }
}

// Reads the entries up to the brace that ends the table (consumed) or the end of the input.
void ReadDocumentFonts(RtfReader& r, DocumentFonts& fonts) {
    bool unbraced = false;
    bool in_entry = false;
    FontEntryState e;
    int32_t unicode_skip = r.chars.unicode_skip;
    for (;;) {
        int c = NextRtfByte();
        if (c == -1) break;
        if (!in_entry) {
            if (c == '}') break;
            if (c == '{' || c == '\\') {
                if (c == '\\') {
                    UnreadByte(c);
                    unbraced = true;
                }
                in_entry = true;
                e.charset = -1;
                r.chars.unicode_skip = unicode_skip;
            }
            continue;
        }
        switch (c) {
            case '{':
                EntryGroup(e);
                r.input_level = std::max(r.input_level, 2);
                break;
            case '}':
                if (unbraced) {
                    r.chars.unicode_skip = unicode_skip;
                    return;
                }
                in_entry = false;
                break;
            case '\\':
                EntryControl(r, fonts, e);
                break;
            case ';':
                EndName(r, fonts, e);
                break;
            default:
                if (c >= 128) {
                    NamePageByte(r, fonts, e, c);
                } else {
                    NameByte(fonts, c);
                }
                break;
        }
    }
    r.chars.unicode_skip = unicode_skip;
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
            e.charset = work.document.charsets[i];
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
        e.charset = -1;
        for (int d = 0; d < work.document.listed; ++d) {
            if (work.document.numbers[d] == e.rtf_number) {
                e.charset = work.document.charsets[d];
                break;
            }
        }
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
        WriteNameParameter(r.charset, table.name_pool + e.name);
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
