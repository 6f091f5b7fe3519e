/*
 * Keeps the reader's fonts, packets and styles in append-only lists and finds entries through side
 * indexes. Font lookups go through one map per key kind, which is rebuilt on the first search
 * after it was marked stale and extended in place while it is current. Packets and styles use a
 * position table addressed by their index number, where the newest entry replaces the older one.
 * The font choosers at the end build on these lookups, falling back from the initial-font packet
 * to font number 0 and then to the first font.
 */
#include "reader/fonts.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <vector>

namespace pvx::wp6 {
namespace {

// Compares each position with the lowercase pattern, lowering the name's bytes as it goes. The
// leading blank is part of the match, so "Times Regular" gives 5 and a name that starts with
// "Regular" does not match there.
std::string::size_type FindRegular(const std::string& name) {
    static constexpr char kRegular[] = " regular";
    constexpr size_t kLength = sizeof kRegular - 1;
    for (size_t i = 0; i + kLength <= name.size(); ++i) {
        bool match = true;
        for (size_t k = 0; k < kLength && match; ++k) {
            match = std::tolower(static_cast<unsigned char>(name[i + k])) == kRegular[k];
        }
        if (match) return i;
    }
    return std::string::npos;
}

// The first font whose packet ID is id, all 32 bits compared (the initial-font packet's
// descriptor; -1 finds a font that came from no descriptor).
int FindFontOfPacket(const Wp6Reader& r, int32_t id) {
    // FindWp6Font keeps only the low 16 bits of a packet ID, so 0x10005 would find packet 5. Wider
    // values are turned away here.
    if (id < -1 || id > 0xFFFF) return -1;
    // The map cannot answer for -1: the mask would make the key 0xFFFF, while such fonts are
    // stored under -1. The list is scanned instead.
    if (id == -1) {
        for (size_t i = 0; i < r.fonts.size(); ++i)
            if (r.fonts[i].packet_id == -1) return static_cast<int>(i);
        return -1;
    }
    return FindWp6Font(r, id, kFindByPacketId);
}

}  // namespace

namespace {

int32_t KeyOf(const Wp6FontEntry& f, int mode) {
    if (mode == kFindByNumber) return f.number;
    if (mode == kFindByPacketId) return f.packet_id;
    return f.alternate_key;
}

// Gives null for a mode that has no map, such as kFindByName; callers with an arbitrary mode have
// to test for it. The map can be changed even though the reader is const, which lets a search
// rebuild it.
FontMap* MapOf(const Wp6Reader& r, int mode) {
    FontLookup& l = r.font_lookup;
    if (mode == kFindByNumber) return &l.by_number;
    if (mode == kFindByPacketId) return &l.by_packet;
    if (mode == kFindByAlternateKey) return &l.by_key;
    return nullptr;
}

}  // namespace

// Only marks the map as stale; the next FindWp6Font in that mode pays for the rebuild.
void FontsChanged(Wp6Reader& r, int mode) {
    if (FontMap* map = MapOf(r, mode)) map->current = false;
}

int FindWp6Font(const Wp6Reader& r, int32_t key, int mode) {
    FontMap* map = MapOf(r, mode);
    if (map == nullptr) return -1;
    if (!map->current) {
        map->at.clear();
        // emplace does not replace an existing key, so walking the list from the front leaves the
        // first font with a given key in the map.
        for (size_t i = 0; i < r.fonts.size(); ++i)
            map->at.emplace(KeyOf(r.fonts[i], mode), static_cast<int>(i));
        map->current = true;
    }
    if (mode != kFindByNumber) key &= 0xFFFF;
    auto it = map->at.find(key);
    return it == map->at.end() ? -1 : it->second;
}

// An empty key matches the first font of the list, since a comparison of zero bytes is equal.
int FindWp6FontByName(const Wp6Reader& r, const std::string& key) {
    for (size_t i = 0; i < r.fonts.size(); ++i) {
        if (r.fonts[i].name.compare(0, key.size(), key) == 0) return static_cast<int>(i);
    }
    return -1;
}

int AddWp6Font(Wp6Reader& r, const Wp6FontEntry& from, int mask) {
    // Fields the mask leaves out keep the defaults of Wp6FontEntry rather than the template's
    // values.
    Wp6FontEntry f;
    if ((mask & kCopyNumber) != 0) f.number = from.number;
    if ((mask & kCopyPacketId) != 0) f.packet_id = from.packet_id;
    if ((mask & kCopyAlternateKey) != 0) f.alternate_key = from.alternate_key;
    if ((mask & kCopyFlag08) != 0) f.flag08 = from.flag08;
    if ((mask & kCopyFlag10) != 0) f.flag10 = from.flag10;
    if ((mask & kCopyName) != 0) {
        f.name = from.name;
        if (auto at = FindRegular(f.name); at != std::string::npos) f.name.resize(at);
    }
    r.fonts.push_back(std::move(f));
    const int at = static_cast<int>(r.fonts.size() - 1);
    // Behind every font of the list: it is found by a value only where no earlier font has it.
    for (int mode : {kFindByNumber, kFindByPacketId, kFindByAlternateKey}) {
        // A current map must learn of the new font at once, because nothing marks it stale here. A
        // stale map is skipped, as its rebuild will include the font.
        FontMap* map = MapOf(r, mode);
        if (map->current) map->at.emplace(KeyOf(r.fonts.back(), mode), at);
    }
    return at;
}

std::string CleanFontName(const std::string& name) {
    std::string out = name;
    auto digit = std::find_if(out.begin(), out.end(),
                              [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    // The erase stops at the blank and leaves it, so "Courier 10cpi" becomes "Courier " and the
    // trimming below takes the last blank. Blanks between remaining words are not merged.
    if (digit != out.end()) out.erase(digit, std::find(digit, out.end(), ' '));
    auto not_blank = [](char c) { return c != ' '; };
    out.erase(std::find_if(out.rbegin(), out.rend(), not_blank).base(), out.end());
    out.erase(out.begin(), std::find_if(out.begin(), out.end(), not_blank));
    return out;
}

namespace {

// Records position as the newest entry of index in the table.
void Remember(std::vector<int32_t>& at, uint16_t index, size_t position) {
    // Gaps are filled with -1, meaning no entry: index 5 in an empty table makes six slots, of
    // which the first five stay -1.
    if (at.size() <= index) at.resize(size_t{index} + 1, -1);
    at[index] = static_cast<int32_t>(position);
}

// An index outside the table gives the same -1 as an unused slot, so callers have one case to
// test.
int32_t Recalled(const std::vector<int32_t>& at, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= at.size()) return -1;
    return at[static_cast<size_t>(index)];
}

}  // namespace

void AddQueuedPacket(Wp6Reader& r, const Wp6QueuedPacket& p) {
    r.packets.push_back(p);
    Remember(r.packet_at, p.index, r.packets.size() - 1);
}

const Wp6QueuedPacket* FindQueuedPacket(const Wp6Reader& r, int32_t index) {
    const int32_t at = Recalled(r.packet_at, index);
    return at == -1 ? nullptr : &r.packets[static_cast<size_t>(at)];
}

void AddWp6Style(Wp6Reader& r, Wp6StyleEntry style) {
    if (style.name.size() > kStyleNameBytes) style.name.resize(kStyleNameBytes);
    // The index is taken before the style is moved into the list, as it is still needed for the
    // position table.
    const uint16_t index = style.index;
    r.styles.push_back(std::move(style));
    Remember(r.style_at, index, r.styles.size() - 1);
}

const Wp6StyleEntry* FindWp6Style(const Wp6Reader& r, int32_t index) {
    const int32_t at = Recalled(r.style_at, index);
    return at == -1 ? nullptr : &r.styles[static_cast<size_t>(at)];
}

void ResetDocumentState(DocumentState& s) {
    // Starts from a state of defaults and copies over what must survive. A field added to
    // DocumentState is therefore reset unless it is copied here too.
    DocumentState d;
    d.left_indent = s.left_indent;
    d.right_indent = s.right_indent;
    d.temporary_indent = s.temporary_indent;
    d.first_line_indent = s.first_line_indent;
    d.relative_size_flags = s.relative_size_flags;
    d.alignment_kind = s.alignment_kind;
    d.columns_on = s.columns_on;
    d.column_count = s.column_count;
    std::copy(std::begin(s.column_widths), std::end(s.column_widths), d.column_widths);
    std::copy(std::begin(s.column_width_fixed), std::end(s.column_width_fixed),
              d.column_width_fixed);
    std::copy(std::begin(s.gutter_widths), std::end(s.gutter_widths), d.gutter_widths);
    std::copy(std::begin(s.gutter_fixed), std::end(s.gutter_fixed), d.gutter_fixed);
    d.current_column = s.current_column;
    for (int i = 0; i < kDefaultTabsFilled; ++i) {
        // Stops stand 720 apart starting at -1440, so entry 2 is at 0 and entry 3 at 720.
        d.tab_positions[i] = -1440 + 720 * i;
        d.tab_kinds[i] = 'L';
    }
    s = d;
}

void SelectInitialFont(Wp6Reader& r, DocumentState& s, DocumentState* kept) {
    int font = FindFontOfPacket(r, s.initial_font_packet);
    if (font == -1) {
        font = FindWp6Font(r, 0, kFindByNumber);
        // Font number 0 takes over the packet ID if it has none of its own. The ID changes in
        // place, so the packet map has to be marked stale.
        if (font != -1 && r.fonts[static_cast<size_t>(font)].packet_id == -1) {
            r.fonts[static_cast<size_t>(font)].packet_id = s.initial_font_packet;
            FontsChanged(r, kFindByPacketId);
        }
    }
    // With an empty list the font stays -1, and that value is stored as the current font.
    if (font == -1 && !r.fonts.empty()) font = 0;
    if (s.initial_font_size == 0) s.initial_font_size = kDefaultFontSize;
    s.current_font = font;
    if (kept != nullptr) kept->current_font = font;
    s.font_size = s.initial_font_size;
    s.size_depth = 0;
}

// Follows the same order of choice as SelectInitialFont, but the reader is const, so font 0 does
// not take over the packet ID. A missing initial size is replaced for font_size only and is not
// stored back. Columns are switched off as well.
void ResetCharacterState(const Wp6Reader& r, DocumentState& s) {
    int font = FindFontOfPacket(r, s.initial_font_packet);
    if (font == -1) font = FindWp6Font(r, 0, kFindByNumber);
    if (font == -1 && !r.fonts.empty()) font = 0;
    s.current_font = font;
    s.font_size = s.initial_font_size == 0 ? kDefaultFontSize : s.initial_font_size;
    s.size_depth = 0;
    s.columns_on = 0;
}

}  // namespace pvx::wp6
