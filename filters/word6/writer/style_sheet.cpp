#include "writer/style_sheet.h"

#include <cctype>
#include <cstring>
#include <string>

#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "pvx/stream.h"
#include "word6_shared.h"
#include "writer/characters.h"
#include "writer/disk_pages.h"
#include "writer/dispatch.h"
#include "writer/document_stream.h"
#include "writer/input.h"
#include "writer/paragraphs.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

namespace c = pvx::codes;

constexpr int kFixedSlots = 16;
constexpr int kStdBase = 8;  // the fixed part of a style definition
constexpr int kBaseNone = 4095;
constexpr int kUserStyle = 4094;
constexpr int kInvalidHeight = 0x2000;
constexpr int kParagraphStyle = 1, kCharacterStyle = 2;
constexpr int kStyleNameBuffer = 66;  // 65 characters and the terminator
// Style numbers are 12 bits in a definition's base and next fields; the own styles end below
// the "no style" value.
constexpr int kMostOwnStyles = kUserStyle - kFirstOwnStyle;
constexpr char kNormalName[] = "Normal";
constexpr char kDefaultFontName[] = "Default Paragraph Font";

// The stretch of input up to and including the record of code given back twice, so that it
// is read twice in a row. When the code never comes the input is given back as it was, once,
// and false returned.
bool DuplicateInputUpToCode(int code) {
    std::string copy;
    int window[5] = {};
    int held = 0;  // bytes in the window
    const int letters[3] = {pvx::CodeLetter(code, 0), pvx::CodeLetter(code, 1),
                            pvx::CodeLetter(code, 2)};
    auto window_is_code = [&] {
        return held == 5 && window[0] == pvx::kEsc && window[1] == pvx::kGs &&
               window[2] == letters[0] && window[3] == letters[1] && window[4] == letters[2];
    };
    bool found = false;
    for (;;) {
        const int b = pvx::InByte();
        if (b == -1) break;
        if (held == 5) {
            copy += static_cast<char>(window[0]);
            std::memmove(window, window + 1, 4 * sizeof window[0]);
            --held;
        }
        window[held++] = b;
        if (window_is_code()) {
            found = true;
            break;
        }
    }
    for (int i = 0; i < held; ++i)
        copy += static_cast<char>(window[i]);
    if (found) {
        for (int depth = 1; depth > 0;) {
            const int b = pvx::InByte();
            if (b == -1) break;
            copy += static_cast<char>(b);
            if (b == pvx::kEsc) ++depth;
            if (b == pvx::kRs) --depth;
        }
    }
    PushBack(copy);
    if (found) PushBack(copy);
    return found;
}

std::string ListOf(const uint8_t* bytes, int n) {
    return {reinterpret_cast<const char*>(bytes), static_cast<size_t>(n)};
}

// Reads a style's codes into the two records. A definition's codes end at
// NamedFormatOffCodes or at the end of the definition record itself; the codes of a style
// made from the text end at NamedFormatCodesEnd (or NamedFormatOffCodes). Every loop ends at
// the end of the input.
void ReadStyleCodes(StyleEntry& entry, ParagraphProperties& pap, SectionProperties& sep,
                    bool from_text) {
    for (;;) {
        const int b = pvx::InByte();
        if (b == -1) return;
        if (!from_text && b == pvx::kRs) {
            // The definition ends here without NamedFormatOffCodes: what follows is the text's.
            pvx::UnreadByte(b);
            return;
        }
        if (b != pvx::kEsc) continue;
        pvx::InByte();  // GS
        const int x = pvx::InByte();
        const int y = pvx::InByte();
        const int z = pvx::InByte();
        if (z == -1) return;
        const int code = pvx::CodePack(x, y, z);
        if (code == c::NamedFormatType) {
            entry.character = pvx::ParamDecRead() == 1;
            pvx::CodeSkip();
            continue;
        }
        if (from_text && (code == c::NamedFormatCodesEnd || code == c::NamedFormatOffCodes)) {
            pvx::CodeSkip();
            return;
        }
        if (DispatchStyleCode(code, entry.chp, pap, sep)) {
            if (!from_text) pvx::UnreadByte(pvx::kRs);  // the definition's own end, given back
            return;
        }
    }
}

// Builds a style from the codes that follow and stores it under its name; its index.
int StoreStyle(const std::string& name, SectionProperties& sep, bool from_text, bool read_codes) {
    WriterState& w = W();
    StyleEntry entry;
    entry.name = name;
    ResetCharacterProperties(entry.chp);
    ParagraphProperties pap;
    ResetParagraphProperties(pap);
    if (read_codes) ReadStyleCodes(entry, pap, sep, from_text);
    uint8_t para[kParaListMax];
    uint8_t chars[kCharListMax];
    entry.char_list = ListOf(chars, EncodeCharacterSprms(chars, entry.chp));
    entry.para_list = ListOf(para, EncodeParagraphSprms(para, pap));
    entry.held = HeldValuesOf(pap);
    w.indents_computed = 0;
    if (name == kNormalName) {
        w.normal_style = std::move(entry);
        w.normal_defined = true;
        return kNormalStyle;
    }
    if (name == kDefaultFontName) {
        w.default_font_style = std::move(entry);
        w.default_font_defined = true;
        return kDefaultParagraphFont;
    }
    if (static_cast<int>(w.styles.size()) >= kMostOwnStyles) return kNormalStyle;
    const int index = kFirstOwnStyle + static_cast<int>(w.styles.size());
    w.styles.push_back(std::move(entry));
    w.style_numbers.emplace(name, index);
    return index;
}

const StyleEntry* EntryOf(int index) {
    const WriterState& w = W();
    if (index == kNormalStyle) return w.normal_defined ? &w.normal_style : nullptr;
    if (index == kDefaultParagraphFont)
        return w.default_font_defined ? &w.default_font_style : nullptr;
    const int own = index - kFirstOwnStyle;
    if (own < 0 || own >= static_cast<int>(w.styles.size())) return nullptr;
    return &w.styles[static_cast<size_t>(own)];
}

int Even(int n) {
    return (n + 1) & ~1;
}

void PadToEven() {
    if (StreamTell() % 2 != 0) StreamWrite("\0", 1);
}

struct Definition {
    const char* name;
    int identifier;
    int kind;
    int base;
    int next;
    const std::string* char_list;
    const std::string* para_list;  // null for a character style
    int index;                     // written over the paragraph list's style index
};

void WriteDefinition(const Definition& d) {
    const int name_length = static_cast<int>(std::strlen(d.name));
    const int char_length = static_cast<int>(d.char_list->size());
    const bool paragraph = d.kind == kParagraphStyle;
    const int para_length = paragraph ? static_cast<int>(d.para_list->size()) : 0;
    const int length =
        Even(name_length + 10) + Even(char_length + 2) + (paragraph ? Even(para_length + 2) : 0);
    StreamWrite16(length);
    StreamWrite16(d.identifier | kInvalidHeight);
    StreamWrite16(d.kind | d.base << 4);
    StreamWrite16((paragraph ? 2 : 1) | d.next << 4);
    StreamWrite16(length);
    const uint8_t size = static_cast<uint8_t>(name_length);
    StreamWrite(&size, 1);
    StreamWrite(d.name, name_length + 1);
    PadToEven();
    if (paragraph) {
        StreamWrite16(para_length);
        if (para_length >= 2) {
            StreamWrite16(d.index);
            StreamWrite(d.para_list->data() + 2, para_length - 2);
        } else {
            StreamWrite(d.para_list->data(), para_length);
        }
        PadToEven();
    }
    StreamWrite16(char_length);
    StreamWrite(d.char_list->data(), char_length);
    PadToEven();
}

}  // namespace

void DefineNamedStyle(SectionProperties& sep) {
    char name[kStyleNameBuffer] = {};
    ReadIrText(name, sizeof name);
    if (StyleIndexByName(name) >= 0) return;  // the first definition of a name holds
    pvx::ParamDecRead();                      // the style number: styles go by their order
    StoreStyle(name, sep, false, true);
}

int ResolveStyleName(const char* name, SectionProperties& sep) {
    const int index = StyleIndexByName(name);
    if (index >= 0) return index;
    // Without the end of its codes the style has none of its own; the text keeps them.
    const bool codes = DuplicateInputUpToCode(c::NamedFormatCodesEnd);
    return StoreStyle(name, sep, true, codes);
}

int StyleIndexByName(const char* name) {
    const WriterState& w = W();
    const std::string key(name);
    if (key == kNormalName) return w.normal_defined ? kNormalStyle : -1;
    if (key == kDefaultFontName) return w.default_font_defined ? kDefaultParagraphFont : -1;
    auto it = w.style_numbers.find(key);
    return it == w.style_numbers.end() ? -1 : it->second;
}

bool IsCharacterStyle(int index) {
    const StyleEntry* entry = EntryOf(index);
    return entry != nullptr && entry->character;
}

bool IsHeadingStyle(int index) {
    const StyleEntry* entry = EntryOf(index);
    if (entry == nullptr || entry->character) return false;
    const std::string& name = entry->name;
    static constexpr char kHeading[] = "heading ";
    if (name.size() < 9) return false;
    for (size_t i = 0; i < 8; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != kHeading[i]) return false;
    const bool digit_after = name.size() > 9 && name[9] >= '0' && name[9] <= '9';
    return name[8] >= '1' && name[8] <= '9' && !digit_after;
}

const HeldValues* StyleHeldValues(int index) {
    const StyleEntry* entry = EntryOf(index);
    return entry == nullptr ? nullptr : &entry->held;
}

bool StyleCharacterProperties(int index, CharacterProperties& out) {
    const StyleEntry* entry = EntryOf(index);
    if (entry == nullptr) {
        ResetCharacterProperties(out);
        return false;
    }
    out = entry->chp;
    return true;
}

bool DispatchStyleCode(int code, CharacterProperties& chp, ParagraphProperties& pap,
                       SectionProperties& sep) {
    const bool numbering = code == c::NumberingDefinition && FirstParameterStarts("1", 1);
    const bool flush_right = code == c::FlushRightBegin && FirstParameterStarts("10", 2);
    const bool paragraph = IsParagraphCode(code) && code != c::NamedFormatBegin &&
                           code != c::NamedFormatEnd && code != c::NamedFormatCodesEnd;
    if (numbering || flush_right || paragraph) {
        HandleParagraphCode(code, pap, sep, false);
    } else if (IsCharacterCode(code) || code == c::HiddenText) {
        HandleCharCode(code, chp);
    } else if (code == c::NamedFormatOffCodes) {
        pvx::CodeSkip();
        pvx::CodeSkip();  // the rest of the definition
        return true;
    }
    pvx::CodeSkip();
    return false;
}

void WriteStyleSheet() {
    WriterState& w = W();
    const int32_t start = StreamTell();
    const int own = static_cast<int>(w.styles.size());
    StreamWrite16(14);                                              // the header that follows
    StreamWrite16(own == 0 ? kFixedSlots - 1 : kFixedSlots + own);  // cstd
    StreamWrite16(kStdBase);
    StreamWrite16(1);  // the built-in styles' names are written
    StreamWrite16(0);
    StreamWrite16(kFixedSlots - 1);
    StreamWrite16(0);
    StreamWrite16(0);  // standard font
    const std::string empty;
    for (int slot = 0; slot < kFixedSlots; ++slot) {
        if (slot == kNormalStyle) {
            const StyleEntry* e = w.normal_defined ? &w.normal_style : nullptr;
            WriteDefinition({kNormalName, 0, kParagraphStyle, kBaseNone, kNormalStyle,
                             e != nullptr ? &e->char_list : &empty,
                             e != nullptr ? &e->para_list : &empty, kNormalStyle});
        } else if (slot == kDefaultParagraphFont) {
            const StyleEntry* e = w.default_font_defined ? &w.default_font_style : nullptr;
            WriteDefinition({kDefaultFontName, 65, kCharacterStyle, kBaseNone,
                             kDefaultParagraphFont, e != nullptr ? &e->char_list : &empty, nullptr,
                             kDefaultParagraphFont});
        } else {
            StreamWrite16(0);  // an empty slot
        }
    }
    for (int n = 0; n < own; ++n) {
        const StyleEntry& e = w.styles[static_cast<size_t>(n)];
        const int index = kFirstOwnStyle + n;
        WriteDefinition({e.name.c_str(), kUserStyle,
                         e.character ? kCharacterStyle : kParagraphStyle, kNormalStyle, index,
                         &e.char_list, &e.para_list, index});
    }
    w.fib.fc_stshf = start;
    w.fib.lcb_stshf = StreamTell() - start;
}

}  // namespace word6::writer
