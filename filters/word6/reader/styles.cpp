// The style sheet: every style kept in two table caches, and a style's paragraph and
// character properties resolved through its chain of base styles.
#include <algorithm>
#include <cstring>
#include <vector>

#include "le_bytes.h"
#include "modifiers.h"
#include "pvx/warnings.h"
#include "reader_state.h"
#include "table_cache.h"
#include "tables.h"

namespace word6::reader {
namespace {

// Two 32-bit values a style: the offset of its record in the data cache, then the record's length.
constexpr int kIndexEntry = 8;
constexpr char kStylesCut[] = "the style sheet runs past the end of the document";

// The last styles resolved: paragraph ends look up the ended and the next paragraph's styles
// in turn, so a handful of entries spares resolving the same base chains again.
template <typename Record>
struct Resolved {
    static constexpr int kEntries = 8;
    int index[kEntries] = {-1, -1, -1, -1, -1, -1, -1, -1};
    Record record[kEntries];
    int next = 0;
    // Free entries hold -1, so without the i >= 0 test a lookup of -1 would match one and hand out
    // a record that was never kept.
    bool Find(int i, Record& out) const {
        for (int k = 0; k < kEntries; ++k)
            if (index[k] == i && i >= 0) {
                out = record[k];
                return true;
            }
        return false;
    }
    // Entries are replaced in turn: the ninth style kept overwrites the first. Callers try Find
    // beforehand, so a style is not normally kept twice.
    void Keep(int i, const Record& r) {
        index[next] = i;
        record[next] = r;
        next = (next + 1) % kEntries;
    }
    void Clear() {
        for (int& i : index)
            i = -1;
    }
};

// chp and char_chp are separate because one index resolves differently in each: GetStyleChp starts
// from a given size and font, GetCharStyleChp from the bare defaults.
struct Styles {
    TableCache index, data;
    Resolved<ParagraphProperties> pap;
    Resolved<CharacterProperties> chp, char_chp;
};
pvx::PerRun<Styles> g_styles;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A null style still gets an index entry, with length 0, so that later styles keep their numbers.
// A real one is stored as eight 32-bit values followed by name, paragraph bytes and character
// bytes.
void Store(Styles& t, const StyleEntry* e) {
    if (e == nullptr) {
        t.index.Append32(static_cast<uint32_t>(t.data.Size()));
        t.index.Append32(0);
        return;
    }
    std::vector<uint8_t> out;
    // This order is the layout GetStyleEntry reads back at offsets 0, 4, 8, 12 and 16; the three
    // part lengths follow at 20, 24 and 28.
    for (int32_t v : {e->id, e->kind, e->base, e->groups, e->next})
        Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(e->name.size()));
    Put32(out, static_cast<uint32_t>(e->pap.size()));
    Put32(out, static_cast<uint32_t>(e->chp.size()));
    out.insert(out.end(), e->name.begin(), e->name.end());
    out.insert(out.end(), e->pap.begin(), e->pap.end());
    out.insert(out.end(), e->chp.begin(), e->chp.end());
    // The index entry has to be written before the data is appended, while the data cache's size
    // is still the offset where this record will start.
    t.index.Append32(static_cast<uint32_t>(t.data.Size()));
    t.index.Append32(static_cast<uint32_t>(out.size()));
    t.data.Append(out.data(), static_cast<int32_t>(out.size()));
}

// One style description of `length` bytes at d (behind its length word); at is its offset
// from the style sheet's start, for the even alignment of its parts.
bool ParseStyle(const uint8_t* d, size_t length, size_t at, size_t fixed, StyleEntry& e) {
    if (length < fixed) return false;
    e.id = U16(d) & 0xFFF;
    e.kind = U16(d + 2) & 0xF;
    // The word holds the kind in its low four bits and the base in the upper twelve: 0x0021 is
    // kind 1 based on style 2.
    e.base = U16(d + 2) >> 4;
    e.groups = U16(d + 4) & 0xF;
    e.next = U16(d + 4) >> 4;
    size_t i = fixed;
    // Evenness is counted from the sheet's start, not from d: with at = 16 and i = 11 the sum 27
    // is odd, so i moves on to 12.
    auto even = [&] {
        if ((at + i) & 1) ++i;
    };
    even();
    if (i >= length) return false;
    size_t name_length = d[i++];
    size_t name_end = std::min(length, i + name_length);
    e.name.assign(d + i, d + name_end);
    e.name.push_back('\0');
    // Steps over one byte behind the name before the first group is aligned.
    i = name_end + 1;
    std::vector<uint8_t> group[2];
    // A paragraph style needs two groups, paragraph then character modifiers; a character style
    // needs one. Further groups are not read.
    int wanted = e.kind == 1 ? 2 : e.kind == 2 ? 1 : 0;
    int taken = 0;
    for (int g = 0; g < e.groups && taken < wanted; ++g) {
        even();
        if (i + 2 > length) break;
        size_t n = U16(d + i);
        i += 2;
        // A group that claims more than the description holds is cut to what is left.
        if (i + n > length) n = length - i;
        group[taken++].assign(d + i, d + i + n);
        i += n;
    }
    if (e.kind == 1) {
        if (taken < 2) Word6Abort(pvx::kExitWrongFormat);
        e.pap = std::move(group[0]);
        // The first word of the paragraph group is the style's number. It is blanked here, and
        // GetStylePap sets the number from the index after the chain has been applied.
        if (e.pap.size() >= 2) e.pap[0] = e.pap[1] = 0;
        e.chp = std::move(group[1]);
    } else if (e.kind == 2) {
        if (taken < 1) Word6Abort(pvx::kExitWrongFormat);
        e.chp = std::move(group[0]);
    }
    return true;
}

// The chain from the style out to its outermost base, held to as many steps as there are
// styles so a damaged sheet whose bases form a circle ends.
std::vector<int> Chain(int index) {
    std::vector<int> chain;
    int count = StyleCount();
    StyleEntry e;
    while (index != kNoStyle && index >= 0 && index < count &&
           static_cast<int>(chain.size()) <= count) {
        // The index is added before its entry is read, so an empty slot becomes the outermost
        // link; the resolvers meet it first and restart from the defaults.
        chain.push_back(index);
        if (!GetStyleEntry(index, e)) break;
        index = e.base;
    }
    return chain;
}

}  // namespace

// Has to run before any style is looked up. It does not empty the resolved styles, so
// CloseStyleCaches must come between two sheets.
void LoadStyleSheet(uint32_t offset, uint32_t length) {
    Styles& t = g_styles.Get();
    t.index.Open(2000);
    t.data.Open(5000);
    if (length == 0) Word6Abort(pvx::kExitWrongFormat);
    const int64_t size = Doc().stream_size;
    // The length is cut to what the stream holds behind the offset, and is 0 when the offset lies
    // past the end.
    int64_t wanted = std::min<int64_t>(length, std::max<int64_t>(0, size - offset));
    std::vector<uint8_t> sheet(static_cast<size_t>(wanted));
    size_t got = static_cast<size_t>(ReadStreamAt(offset, sheet.data(), wanted));
    if (got < length) pvx::Warn(pvx::kExitWarningDamaged, kStylesCut);
    // The order matters: the length word is read only once two bytes are known to be there. A
    // header of at least 14 bytes also covers the count and fixed size read next.
    if (got < 2 || U16(sheet.data()) < 14 || 2 + static_cast<size_t>(U16(sheet.data())) > got)
        Word6Abort(pvx::kExitWrongFormat);
    size_t header = U16(sheet.data());
    int count = U16(&sheet[2]);
    size_t fixed = U16(&sheet[4]);
    if (fixed < 8) Word6Abort(pvx::kExitWrongFormat);
    size_t at = 2 + header;
    for (int i = 0; i < count; ++i) {
        if (at & 1) ++at;
        if (at + 2 > got) {
            // Styles the sheet names but does not hold are empty slots.
            Store(t, nullptr);
            continue;
        }
        size_t n = U16(&sheet[at]);
        at += 2;
        if (n == 0) {
            Store(t, nullptr);
            continue;
        }
        // A last style that is cut short is parsed from the bytes there are, but at still moves on
        // by the full n. With 100 bytes read, at = 90 and n = 20, ten bytes are parsed, at becomes
        // 110, and the remaining styles become empty slots.
        size_t held = std::min(n, got - at);
        StyleEntry e;
        if (ParseStyle(&sheet[at], held, at, fixed, e))
            Store(t, &e);
        else
            Store(t, nullptr);
        at += n;
    }
}

void CloseStyleCaches() {
    Styles& t = g_styles.Get();
    t.index.Close();
    t.data.Close();
    t.pap.Clear();
    t.chp.Clear();
    t.char_chp.Clear();
}

// Empty slots count too, as each has its 8 bytes: 120 bytes of index make 15 styles. After
// CloseStyleCaches the result is 0.
int StyleCount() {
    return g_styles.Get().index.Size() / kIndexEntry;
}

bool GetStyleEntry(int index, StyleEntry& e) {
    Styles& t = g_styles.Get();
    if (index < 0 || index >= StyleCount()) Word6Abort(pvx::kExitWarningDamaged);
    uint32_t at = t.index.Read32At(kIndexEntry * index);
    uint32_t length = t.index.Read32At(kIndexEntry * index + 4);
    // The eight leading values take 32 bytes, so a shorter record, such as an empty slot's length
    // of 0, holds no style.
    if (length < 32) return false;
    std::vector<uint8_t> bytes(length);
    t.data.ReadAt(static_cast<int32_t>(at), bytes.data(), static_cast<int32_t>(length));
    const uint8_t* b = bytes.data();
    e.id = static_cast<int32_t>(U32(b));
    e.kind = static_cast<int32_t>(U32(b + 4));
    e.base = static_cast<int32_t>(U32(b + 8));
    e.groups = static_cast<int32_t>(U32(b + 12));
    e.next = static_cast<int32_t>(U32(b + 16));
    size_t name = U32(b + 20), pap = U32(b + 24), chp = U32(b + 28);
    if (32 + name + pap + chp > length) return false;
    e.name.assign(b + 32, b + 32 + name);
    e.pap.assign(b + 32 + name, b + 32 + name + pap);
    e.chp.assign(b + 32 + name + pap, b + 32 + name + pap + chp);
    return true;
}

// Starts from the defaults and applies the chain from the outermost base inwards. An unreadable
// link throws away what was gathered and starts again from the defaults.
void GetStylePap(int index, ParagraphProperties& p) {
    Styles& t = g_styles.Get();
    if (t.pap.Find(index, p)) return;
    InitPap(p);
    std::vector<int> chain = Chain(index);
    StyleEntry e;
    for (auto i = chain.rbegin(); i != chain.rend(); ++i) {
        if (!GetStyleEntry(*i, e)) {
            InitPap(p);
            continue;
        }
        ApplyParagraphModifierBytes(e.pap.data(), e.pap.size(), p);
    }
    // The style's own number, not the zero stored in place of it.
    p.istd.v = index;
    t.pap.Keep(index, p);
}

void GetStyleChp(int index, CharacterProperties& c) {
    Styles& t = g_styles.Get();
    if (t.chp.Find(index, c)) return;
    InitChp(c);
    std::vector<int> chain = Chain(index);
    // The chain's outer end is "no style": the defaults with size and font given.
    c.hps.Set(20);
    c.ftc.Set(0);
    StyleEntry e;
    for (auto i = chain.rbegin(); i != chain.rend(); ++i) {
        if (!GetStyleEntry(*i, e)) {
            InitChp(c);
            continue;
        }
        // A copy is needed because c changes while the bytes are applied, and the call is also
        // handed the values as they stood before this style.
        CharacterProperties base = c;
        ApplyCharacterModifierBytes(e.chp.data(), e.chp.size(), c, &base);
    }
    t.chp.Keep(index, c);
}

// With defaults false the chain is laid over what c already holds. That result depends on the
// caller's c, so it is neither looked up among the kept styles nor kept.
void GetCharStyleChp(int index, CharacterProperties& c, bool defaults) {
    Styles& t = g_styles.Get();
    if (defaults && t.char_chp.Find(index, c)) return;
    // A character style brings only what its chain sets: the paragraph's size stays under it.
    if (defaults) InitChp(c);
    std::vector<int> chain = Chain(index);
    StyleEntry e;
    for (auto i = chain.rbegin(); i != chain.rend(); ++i) {
        if (!GetStyleEntry(*i, e)) {
            InitChp(c);
            continue;
        }
        CharacterProperties base = c;
        ApplyCharacterModifierBytes(e.chp.data(), e.chp.size(), c, &base);
    }
    if (defaults) t.char_chp.Keep(index, c);
}

// Letter case is ignored and one digit from 1 to 9 must follow: "heading 3" and "Heading 3,h3"
// give 3, while "Heading 12" and "Heading 0" give 0.
int HeadingLevelOf(const char* name) {
    static constexpr char kHeading[] = "HEADING ";
    for (int i = 0; i < 8; ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c != kHeading[i]) return 0;
    }
    int level = name[8] - '0';
    bool digit_after = name[9] >= '0' && name[9] <= '9';
    return level >= 1 && level <= 9 && !digit_after ? level : 0;
}

}  // namespace word6::reader
