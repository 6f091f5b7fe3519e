#include "writer/fonts.h"

#include <cstring>
#include <string>

#include "pvx/records.h"
#include "pvx/stream.h"
#include "pvx/warnings.h"
#include "word6_shared.h"
#include "writer/document_stream.h"
#include "writer/writer_state.h"

namespace word6::writer {
namespace {

constexpr size_t kLongestFace = 65;
constexpr int kFaceBuffer = 66;
// The table's 16-bit total length, and what each font adds to it beyond its name.
constexpr int32_t kTableMost = 0xFFFF;
constexpr int32_t kFontOverhead = 7;
constexpr char kTooManyFonts[] =
    "the document names more fonts than a Word 6 font table holds; the rest use the first font";

int32_t TableSize() {
    int32_t total = 2;
    for (const FontRecord& f : W().fonts)
        total += static_cast<int32_t>(f.name.size()) + kFontOverhead;
    return total;
}

void SetFamily(uint8_t& family, int family_flag, int pitch_flag) {
    auto f = static_cast<uint8_t>(family_flag);
    auto p = static_cast<uint8_t>(pitch_flag);
    if (f == 1 && p == 1)
        family = 1;
    else if (f == 1 && p == 0)
        family = 2;
    else if (f == 0 && p == 1)
        family = 3;
    else if (f == 0 && p == 0)
        family = 0;
}

// Reads bytes up to the US that ends a parameter; an RS, or the end of the input, ends the
// record's parameters (the RS is given back). false when the parameters have ended.
bool SkipParameter() {
    for (;;) {
        int b = pvx::InByte();
        if (b == -1) return false;
        if (b == pvx::kUs) return true;
        if (b == pvx::kRs) {
            pvx::UnreadByte(b);
            return false;
        }
    }
}

}  // namespace

int FontIndex(const char* face, int family_flag, int pitch_flag) {
    WriterState& w = W();
    std::string name(face, strnlen(face, kLongestFace));
    if (auto it = w.font_numbers.find(name); it != w.font_numbers.end()) {
        SetFamily(w.fonts[static_cast<size_t>(it->second)].family, family_flag, pitch_flag);
        return it->second;
    }
    if (TableSize() + static_cast<int32_t>(name.size()) + kFontOverhead > kTableMost) {
        if (!w.fonts_full) pvx::Warn(12, kTooManyFonts);
        w.fonts_full = true;
        return 0;
    }
    FontRecord font{name, 0};
    SetFamily(font.family, family_flag, pitch_flag);
    int number = static_cast<int>(w.fonts.size());
    w.fonts.push_back(std::move(font));
    w.font_numbers.emplace(std::move(name), number);
    return number;
}

void HandleFontTable() {
    pvx::ParamDecRead();  // the count: fonts are numbered as their names come
    int per_font = pvx::ParamDecRead();
    const bool rest_unknown = per_font < 0;
    if (per_font < 2) per_font = 2;
    pvx::ParamDecRead();  // flags
    for (;;) {
        if (pvx::ParamDecRead() < 0) return;  // no further font
        char face[kFaceBuffer] = {};
        ReadIrText(face, sizeof face);
        FontIndex(face[0] != '\0' ? face : kDefaultFace, 0, 0);
        if (rest_unknown) return;
        for (int i = 0; i < per_font - 2; ++i) {
            if (!SkipParameter()) return;
        }
    }
}

void WriteFontTable() {
    WriterState& w = W();
    // Text with no font change still refers to font 0.
    if (w.fonts.empty()) FontIndex(kDefaultFace, 0, 0);
    w.fib.fc_sttbfffn = StreamTell();
    w.fib.lcb_sttbfffn = TableSize();
    StreamWrite16(w.fib.lcb_sttbfffn);
    for (const FontRecord& f : w.fonts) {
        const uint8_t head[6] = {static_cast<uint8_t>(f.name.size() + 6),
                                 static_cast<uint8_t>((f.family & 3) << 4),
                                 0,
                                 0,
                                 0,
                                 0};
        StreamWrite(head, sizeof head);
        StreamWrite(f.name.c_str(), static_cast<int32_t>(f.name.size() + 1));
    }
}

}  // namespace word6::writer
