// The character group (0xD4): underline mode, colour, shading, fonts, language and the tab
// leader character.
#include "pvx/catalogue.h"
#include "pvx/records.h"
#include "reader/emitters.h"
#include "reader/fonts.h"
#include "reader/function_record.h"
#include "reader/handlers.h"
#include "reader/language_table.h"
#include "shared/wp6_file.h"

namespace pvx::wp6 {
namespace {

// Offsets from the code byte of a font function with its one prefix ID.
constexpr int kFontPrefixId = 6;
constexpr int kFontAlternateKey = 12;
constexpr int kFontChangeSize = 16;
constexpr int kFontSizeSize = 10;

// An absent size and one that converts to zero or less both give kDefaultFontSize, so a size
// stored through here is always positive.
int32_t SizeOf(std::optional<int32_t> units) {
    const int32_t size = units ? FontUnitsToTwips(*units) : 0;
    return size > 0 ? size : kDefaultFontSize;
}

}  // namespace

int HandleUnderlineMode(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    // An unreadable record ends the handler before any state changes or output, and the function
    // is simply skipped; the other handlers here do the same.
    if (!f) return 0;
    std::optional<int32_t> mode = f->Byte(0);
    if (!mode) return 0;
    // Only mode 1 maps to 2; every other mode is written as 0.
    DecRecord(codes::UnderlineMode, {0, *mode == 1 ? 2 : 0});
    return 0;
}

int HandleColour(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    std::optional<int32_t> red = f->Byte(0);
    std::optional<int32_t> green = f->Byte(1);
    std::optional<int32_t> blue = f->Byte(2);
    // All three components must be present before any is stored, so a short function leaves the
    // previous colour whole.
    if (!red || !green || !blue) return 0;
    DocumentState& s = r.state;
    s.colour[0] = *red;
    s.colour[1] = *green;
    s.colour[2] = *blue;
    EmitColor(s.colour[0], s.colour[1], s.colour[2]);
    return 0;
}

int HandleShading(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    std::optional<int32_t> percent = f->Byte(0);
    if (!percent) return 0;
    CodeBegin(codes::Shading);
    ParamDecWord(0);
    ParamDecWord(*percent);
    ParamHexByteUs(0);
    CodeEnd();
    return 0;
}

int HandleFontChange(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    int font = -1;
    if (f->prefix_count() > 0) {
        if (std::optional<int32_t> id = f->U16At(kFontPrefixId))
            font = FindWp6Font(r, *id, kFindByPacketId);
    }
    // The alternate key is the fallback both for a function without prefix IDs and for a packet ID
    // that matched no font.
    if (font == -1) {
        if (std::optional<int32_t> key = f->U16At(kFontAlternateKey))
            font = FindWp6Font(r, *key, kFindByAlternateKey);
    }
    // Without a matching font the size is not applied either, so font and size change together or
    // not at all.
    if (font == -1) return 0;
    r.state.current_font = font;
    // A missing size here resets to the default rather than keeping the previous size. Font and
    // size must both be stored before EmitFontChange, which reads them from the state.
    r.state.font_size = SizeOf(f->U16At(kFontChangeSize));
    EmitFontChange(r);
    return 0;
}

int HandleFontSize(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    std::optional<int32_t> units = f->U16At(kFontSizeSize);
    // Unlike in a font change, a missing size keeps the current one; a size that is present but
    // not positive still becomes the default.
    if (!units) return 0;
    r.state.font_size = SizeOf(units);
    EmitFontChange(r);
    return 0;
}

int HandleLanguage(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    std::optional<int32_t> first = f->Byte(0);
    std::optional<int32_t> second = f->Byte(1);
    if (!first || !second) return 0;
    DecRecord(codes::Language, {static_cast<int32_t>(LanguageIdOf(*first, *second))});
    return 0;
}

int HandleTabLeader(Wp6Reader& r) {
    std::optional<FunctionRecord> f = ReadWp6FunctionRecord(r);
    if (!f) return 0;
    std::optional<int32_t> number = f->Byte(0);
    std::optional<int32_t> set = f->Byte(1);
    if (!number || !set) return 0;
    // One leader serves the whole tab set, so the set is written again for the new character to
    // reach the stops flagged for a leader. Without stops nothing is written, but the leader stays
    // in the state for a later set.
    r.state.leader_number = *number;
    r.state.leader_set = *set;
    EmitTabSet(r);
    return 0;
}

}  // namespace pvx::wp6
