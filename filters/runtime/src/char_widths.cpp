// The width cache: fifteen fonts with their 256 widths, the least recently selected one
// replaced when a sixteenth is asked for.
//
// The cache lives across runs in static storage (run memory is freed at the end of each
// run); only the selection is per run.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "char_width_tables.h"
#include "pvx/char_widths.h"
#include "pvx/stream.h"
#include "tabs_internal.h"

namespace pvx {

namespace {

constexpr int kCacheEntries = 15;
constexpr int kWidthCodes = 256;
constexpr int kMaxPoints = 32767;

struct WidthEntry {
    bool used = false;
    std::string face;
    int32_t height = 0;  // twips
    int style = 0;
    uint32_t age = 0;  // selections of other entries since this one was selected
    int32_t widths[kWidthCodes] = {};
};

struct WidthCache {
    std::array<WidthEntry, kCacheEntries> entries;
    const int32_t* selected = nullptr;
};

WidthCache& Cache() {
    static WidthCache cache;
    return cache;
}

enum class Family { Sans, Serif, Fixed };

struct FamilyName {
    const char* name;
    Family family;
};

// Searched in this order; the first name found anywhere in the face decides.
constexpr FamilyName kFamilies[] = {
    {"Helv", Family::Sans},     {"Arial", Family::Sans},    {"Swiss", Family::Sans},
    {"Modern", Family::Fixed},  {"Courier", Family::Fixed}, {"Pica", Family::Fixed},
    {"MS Line", Family::Fixed},
};

Family FamilyOf(const char* face) {
    for (const FamilyName& f : kFamilies) {
        if (StrFindNoCase(face, f.name) != nullptr) return f.family;
    }
    return Family::Serif;
}

void FillFallback(const char* face, int32_t height, int32_t* widths) {
    const int32_t cell = 3 * height / 5;
    const Family family = FamilyOf(face);
    const uint8_t* table = family == Family::Sans ? detail::kSansWidths : detail::kSerifWidths;
    for (int c = 0; c < kWidthCodes; ++c) {
        widths[c] = family == Family::Fixed ? cell : table[c] * cell / 144;
    }
}

void Select(WidthCache& cache, WidthEntry& chosen) {
    for (WidthEntry& e : cache.entries) {
        if (e.used && &e != &chosen && e.age != UINT32_MAX) ++e.age;
    }
    chosen.age = 0;
    cache.selected = chosen.widths;
}

WidthEntry& EntryToFill(WidthCache& cache) {
    WidthEntry* oldest = nullptr;
    for (WidthEntry& e : cache.entries) {
        if (!e.used) return e;
        if (oldest == nullptr || e.age > oldest->age) oldest = &e;
    }
    return *oldest;
}

}  // namespace

int FontWidthsSelect(const char* face, int size, int style) {
    if (face == nullptr) face = "";
    WidthCache& cache = Cache();
    const int32_t height = std::clamp(size, 0, kMaxPoints) * 20;
    style &= kFontBold | kFontItalic;
    for (WidthEntry& e : cache.entries) {
        if (e.used && e.height == height && e.style == style && e.face == face) {
            Select(cache, e);
            return 0;
        }
    }
    WidthEntry& entry = EntryToFill(cache);
    if (FontWidthsQuery(face, height, style, entry.widths) != 0) {
        FillFallback(face, height, entry.widths);
    }
    entry.used = true;
    entry.face = face;
    entry.height = height;
    entry.style = style;
    Select(cache, entry);
    return 0;
}

int32_t CharWidth(int code) {
    const int32_t* widths = Cache().selected;
    return widths != nullptr ? widths[code & 0xFF] : kDefaultCharWidth;
}

int32_t StringWidth(const char* text, size_t length) {
    if (text == nullptr) return 0;
    int64_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum += CharWidth(static_cast<unsigned char>(text[i]));
    return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

int32_t StringWidth(const char* text) {
    return text == nullptr ? 0 : StringWidth(text, std::strlen(text));
}

namespace detail {

void ResetWidthSelection() {
    Cache().selected = nullptr;
}

}  // namespace detail

}  // namespace pvx
