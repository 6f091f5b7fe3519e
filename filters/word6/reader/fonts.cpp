// The font table (68-byte records in a table cache, indexed by font number) and the
// associated strings of the document summary.
#include <algorithm>
#include <cstring>
#include <vector>

#include "le_bytes.h"
#include "pvx/run.h"
#include "reader_state.h"
#include "table_cache.h"
#include "tables.h"

namespace word6::reader {
namespace {

constexpr int kRecord = 68;
constexpr int kNameArea = kRecord - 2;
constexpr int kShortName = 65;
constexpr uint8_t kSymbolCharset = 2;

struct Fonts {
    TableCache cache;
    std::vector<uint8_t> charsets;  // each font's character-set byte
    uint8_t record[kRecord + 1] = {};
    std::vector<uint8_t> assoc;
};
pvx::PerRun<Fonts> g_fonts;

void Append(Fonts& t, uint8_t length, uint8_t family, uint8_t charset, const uint8_t* name,
            size_t n) {
    t.charsets.push_back(charset);
    uint8_t r[kRecord] = {};
    r[0] = length;
    r[1] = family;
    std::memcpy(r + 2, name, std::min<size_t>(n, kNameArea));
    // A name without its NUL ends within the record.
    if (std::memchr(r + 2, 0, kNameArea) == nullptr) r[2 + kShortName] = 0;
    r[kRecord - 1] = 0;
    t.cache.Append(r, kRecord);
}

const uint8_t* Record(int font) {
    Fonts& t = g_fonts.Get();
    if (font < 0 || font >= FontCount()) font = 0;
    std::memset(t.record, 0, sizeof t.record);
    t.cache.ReadAt(kRecord * font, t.record, kRecord);
    return t.record;
}

}  // namespace

void LoadFontTable(uint32_t offset, uint32_t length) {
    Fonts& t = g_fonts.Get();
    t.cache.Open(2048);
    const int64_t size = Doc().stream_size;
    int64_t wanted = std::min<int64_t>(length, std::max<int64_t>(0, size - offset));
    std::vector<uint8_t> table(static_cast<size_t>(wanted));
    int64_t got = ReadStreamAt(offset, table.data(), wanted);
    if (length > 0) {
        if (got < 2 || U16(table.data()) != length) Word6Abort(pvx::kExitWrongFormat);
        int64_t at = 2, left = static_cast<int64_t>(length) - 2;
        while (left > 6 && at + 6 <= got) {
            uint8_t record_length = table[at];
            uint8_t family = (table[at + 1] >> 4) & 7;
            // Records shorter than their own head still name a font: their name is empty.
            int64_t rest = std::max<int64_t>(0, record_length - 5);
            rest = std::min<int64_t>(rest, got - (at + 6));
            Append(t, record_length, family, table[at + 4], &table[at + 6],
                   static_cast<size_t>(rest));
            int64_t used = record_length + 1;
            left = used > left ? 0 : left - used;
            at += used;
        }
    }
    if (!FontExists("Wingdings"))
        Append(t, 15, 0, kSymbolCharset, reinterpret_cast<const uint8_t*>("Wingdings"), 10);
}

void CloseFontTable() {
    g_fonts.Get().cache.Close();
    g_fonts.Get().charsets.clear();
}

int FontCharset(int font) {
    const std::vector<uint8_t>& sets = g_fonts.Get().charsets;
    if (font < 0 || font >= static_cast<int>(sets.size())) font = 0;
    return sets.empty() ? 0 : sets[static_cast<size_t>(font)];
}

int FindFontByName(const char* name) {
    for (int i = 0; i < FontCount(); ++i)
        if (std::strcmp(GetFontEntry(i), name) == 0) return i;
    return 0;
}

int FontCount() {
    return g_fonts.Get().cache.Size() / kRecord;
}

const char* GetFontEntry(int font) {
    return reinterpret_cast<const char*>(Record(font) + 2);
}

int FontIsRomanOrSwiss(int font) {
    int family = Record(font)[1];
    return family == 1 || family == 2 ? 1 : 0;
}

int FontIsRomanOrModern(int font) {
    int family = Record(font)[1];
    return family == 1 || family == 3 ? 1 : 0;
}

bool FontExists(const char* name) {
    for (int i = 0; i < FontCount(); ++i)
        if (std::strcmp(GetFontEntry(i), name) == 0) return true;
    return false;
}

void LoadAssocStrings(uint32_t offset, uint32_t length) {
    Fonts& t = g_fonts.Get();
    t.assoc.clear();
    if (length == 0) return;
    const int64_t size = Doc().stream_size;
    int64_t wanted = std::min<int64_t>(length, std::max<int64_t>(0, size - offset));
    t.assoc.assign(static_cast<size_t>(wanted), 0);
    ReadStreamAt(offset, t.assoc.data(), wanted);
}

void FreeAssocStrings() {
    Fonts& t = g_fonts.Get();
    t.assoc.clear();
    t.assoc.shrink_to_fit();
}

const uint8_t* GetAssocString(int n) {
    static const uint8_t kEmpty[1] = {0};
    const std::vector<uint8_t>& a = g_fonts.Get().assoc;
    size_t at = 2;
    for (int i = 0; i < n; ++i) {
        if (at >= a.size()) return kEmpty;
        at += 1 + a[at];
    }
    if (at >= a.size() || at + 1 + a[at] > a.size()) return kEmpty;
    return &a[at];
}

}  // namespace word6::reader
