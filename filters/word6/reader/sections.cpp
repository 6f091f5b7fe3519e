// The section table: each section's start and end and its modifiers, in two table caches.
#include <algorithm>
#include <vector>

#include "le_bytes.h"
#include "modifiers.h"
#include "pvx/warnings.h"
#include "reader_state.h"
#include "table_cache.h"
#include "tables.h"

namespace word6::reader {
namespace {

// Loads the section table into two caches and answers which section properties hold at a text
// position. LoadSectionTable writes one 12-byte entry per section to positions (start, end, offset
// into modifiers) and a 16-bit count with the modifier bytes to modifiers. GetSepAt finds the
// entry, applies its modifiers to the defaults and keeps the result for the next question.
// Modifiers of the text piece are laid over a copy on each call. SectionStartsAfter uses a
// separate sorted list of starts.
constexpr int kEntry = 12;
constexpr char kSectionsCut[] = "the section table runs past the end of the document";

struct Sections {
    TableCache positions, modifiers;
    // When kept is set, start, end, index and record describe the section found last; record holds
    // its properties before any piece modifiers.
    bool kept = false;
    int32_t start = 0, end = 0;
    int index = 0;
    SectionProperties record;
    // Every section's start, sorted, for the question whether one begins at a position.
    std::vector<int32_t> starts;
};
pvx::PerRun<Sections> g_sections;

int Count() {
    return g_sections.Get().positions.Size() / kEntry;
}

}  // namespace

void LoadSectionTable(uint32_t offset, uint32_t length) {
    Sections& t = g_sections.Get();
    // Both caches are opened before the length is tested, so a document without a section table
    // still has empty ones to search.
    t.positions.Open(1200);
    t.modifiers.Open(2400);
    if (length < 4) return;
    const int64_t size = Doc().stream_size;
    // Never more than the stream holds.
    int64_t wanted = std::min<int64_t>(length, std::max<int64_t>(0, size - offset));
    std::vector<uint8_t> table(static_cast<size_t>(wanted));
    int64_t got = ReadStreamAt(offset, table.data(), wanted);
    if (got < static_cast<int64_t>(length)) pvx::Warn(pvx::kExitWarningDamaged, kSectionsCut);
    // The table holds n + 1 positions of 4 bytes and n descriptors of 12, so 36 bytes make (36 -
    // 4) / 16 = 2 sections.
    int64_t n = (static_cast<int64_t>(length) - 4) / 16;
    // Only the sections whose entries were read: 4 (n + 1) + 12 n bytes at most `got`.
    n = std::min<int64_t>(n, got >= 4 ? (got - 4) / 16 : 0);
    const int32_t fcMin = Doc().fcMin;
    t.starts.reserve(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        // Stored positions count from the start of the text; adding fcMin makes them comparable
        // with the positions the walk uses.
        int32_t start = static_cast<int32_t>(U32(&table[4 * i])) + fcMin;
        int32_t end = static_cast<int32_t>(U32(&table[4 * (i + 1)])) + fcMin;
        t.positions.Append32(static_cast<uint32_t>(start));
        t.starts.push_back(start);
        t.positions.Append32(static_cast<uint32_t>(end));
        // The size before appending is the offset where this section's list will begin, so this
        // must come before the appends to modifiers.
        t.positions.Append32(static_cast<uint32_t>(t.modifiers.Size()));
        uint32_t sepx = U32(&table[4 * (n + 1) + 12 * i + 2]);
        // This value means the section has no modifiers; a count of 0 leaves it with the defaults.
        if (sepx == 0xFFFFFFFF) {
            t.modifiers.Append16(0);
            continue;
        }
        // The count is the whole 16-bit word: modifier lists longer than 255 bytes exist.
        uint8_t head[2] = {};
        uint16_t count = 0;
        if (ReadStreamAt(sepx, head, 2) == 2) count = U16(head);
        // The buffer is limited to what the stream still holds, whatever the count claims.
        std::vector<uint8_t> bytes(std::min<int64_t>(count, std::max<int64_t>(0, size - sepx - 2)));
        int64_t read = ReadStreamAt(static_cast<int64_t>(sepx) + 2, bytes.data(),
                                    static_cast<int64_t>(bytes.size()));
        // A list cut short keeps the bytes that were read, and the stored count is lowered to
        // match them.
        if (read < count) {
            pvx::Warn(pvx::kExitWarningDamaged, kSectionsCut);
            count = static_cast<uint16_t>(std::max<int64_t>(read, 0));
        }
        t.modifiers.Append16(count);
        t.modifiers.Append(bytes.data(), count);
    }
    // The binary search in SectionStartsAfter needs ascending order, which a damaged table may not
    // have.
    std::sort(t.starts.begin(), t.starts.end());
}

void CloseSectionTable() {
    Sections& t = g_sections.Get();
    t.starts.clear();
    t.positions.Close();
    t.modifiers.Close();
}

int GetSepAt(int32_t p, SectionProperties& s) {
    Sections& t = g_sections.Get();
    // The end is exclusive: a position equal to it belongs to the next section.
    if (t.kept && t.start <= p && p < t.end) {
        if (InSepPieceRange(p)) {
            CopyPieceSep(s);
        } else {
            s = t.record;
            // The piece modifiers go onto the copy, so they cannot leak into other positions of
            // the section.
            ApplyPiecePrmToSep(p, s);
        }
        return 0;
    }
    InitSep(s);
    int n = Count();
    int found = -1;
    int32_t start = 0, end = 0;
    auto entry = [&](int i) {
        start = static_cast<int32_t>(t.positions.Read32At(kEntry * i));
        end = static_cast<int32_t>(t.positions.Read32At(kEntry * i + 4));
        return start <= p && p < end;
    };
    // The search starts at the section found last and goes towards p, so a walk through the text
    // normally tests few entries. An index out of range falls back to the whole table.
    if (t.kept && p < t.start) {
        for (int i = (t.index >= 0 && t.index < n) ? t.index : n - 1; i >= 0; --i)
            if (entry(i)) {
                found = i;
                break;
            }
    } else {
        for (int i = (t.index >= 0 && t.index < n) ? t.index : 0; i < n; ++i)
            if (entry(i)) {
                found = i;
                break;
            }
    }
    if (found < 0) {
        // Outside every section the caller gets the defaults with the piece modifiers and -1; the
        // kept section stays as it was.
        ApplyPiecePrmToSep(p, s);
        return -1;
    }
    t.kept = true;
    t.start = start;
    t.end = end;
    t.index = found;
    int32_t at = static_cast<int32_t>(t.positions.Read32At(kEntry * found + 8));
    uint8_t head[2] = {};
    t.modifiers.ReadAt(at, head, 2);
    std::vector<uint8_t> bytes(U16(head));
    int32_t got = t.modifiers.ReadAt(at + 2, bytes.data(), static_cast<int32_t>(bytes.size()));
    ApplySectionModifiers(bytes.data(), static_cast<size_t>(got), s);
    // The record must be kept before the piece modifiers are applied, since those hold only for
    // this piece.
    t.record = s;
    ApplyPiecePrmToSep(p, s);
    return 0;
}

int SectionStartsAfter(int32_t p) {
    if (p == Doc().fcMin) return 1;
    const std::vector<int32_t>& starts = g_sections.Get().starts;
    // This guards p + 1 below against overflow. With a section starting at 5000, p = 4999 gives 1.
    if (p == INT32_MAX) return 0;
    return std::binary_search(starts.begin(), starts.end(), p + 1) ? 1 : 0;
}

}  // namespace word6::reader
